// GIF through giflib, from memory: the first frame, line by line, on its
// canvas. Whatever the frame leaves uncovered, and its transparent colour,
// show black, as transparency does everywhere on this screen.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "picture_import/readers/picture_builder.hpp"

namespace picture_import {

namespace {

struct GifSource {
    std::span<const std::uint8_t> Bytes;
    std::size_t Position = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t n =
        std::min(static_cast<std::size_t>(count), source->Bytes.size() - source->Position);
    std::memcpy(out, source->Bytes.data() + source->Position, n);
    source->Position += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

Result<Image> Bad(int error) {
    const char* why = GifErrorString(error);
    return Fail(std::string("bad GIF: ") + (why != nullptr ? why : "unknown error"));
}

}  // namespace

Result<Image> DecodeGif(std::span<const std::uint8_t> bytes, Extent extent) {
    GifSource source{bytes, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadFromMemory, &error));
    if (!gif) {
        return Bad(error);
    }
    PictureBuilder builder(extent);
    if (Result<void> begun = builder.Begin(gif->SWidth, gif->SHeight); !begun) {
        return Fail(begun.Error());
    }
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            return Bad(gif->Error);
        }
        if (record == TERMINATE_RECORD_TYPE) {
            return Fail("bad GIF: it holds no picture");
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* data = nullptr;
            if (DGifGetExtension(gif.get(), &code, &data) == GIF_ERROR) {
                return Bad(gif->Error);
            }
            GraphicsControlBlock control{};
            if (code == GRAPHICS_EXT_FUNC_CODE && data != nullptr &&
                DGifExtensionToGCB(data[0], data + 1, &control) == GIF_OK) {
                transparent = control.TransparentColor;
            }
            while (data != nullptr) {
                if (DGifGetExtensionNext(gif.get(), &data) == GIF_ERROR) {
                    return Bad(gif->Error);
                }
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) {
            continue;
        }
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            return Bad(gif->Error);
        }
        const GifImageDesc& frame = gif->Image;
        const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
        if (map == nullptr) {
            return Fail("bad GIF: the picture has no colour table");
        }
        if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) {
            return Fail("bad GIF: the first frame is empty");
        }
        // The frame has a size of its own, which the screen's does not
        // bound: held to the same cap before a line of it is decoded.
        if (static_cast<long long>(frame.Width) > kMaxPixels / frame.Height) {
            return Fail("the GIF's first frame is too large (" + std::to_string(frame.Width) + "x" +
                        std::to_string(frame.Height) + ")");
        }
        // A line of the frame, and as the builder takes it.
        if (Result<void> afforded = builder.Afford("GIF", 4LL * frame.Width, bytes.size());
            !afforded) {
            return Fail(afforded.Error());
        }
        // Interlaced frames come as every 8th line from 0, every 8th from 4,
        // every 4th from 2, every 2nd from 1. Lines below the screen show
        // nothing: decoding stops after the last line that lands on it
        // (the coded lines come in order, so those before it are decoded
        // all the same).
        constexpr int kStart[4] = {0, 4, 2, 1};
        constexpr int kStep[4] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        const int on_screen = std::min(frame.Height, std::max(0, gif->SHeight - frame.Top));
        int lines_left = 0;  // coded lines up to the last one on the screen
        for (int pass = 0, n = 0; pass < passes; ++pass) {
            const int start = frame.Interlace ? kStart[pass] : 0;
            const int step = frame.Interlace ? kStep[pass] : 1;
            for (int r = start; r < frame.Height; r += step) {
                ++n;
                if (r < on_screen) {
                    lines_left = n;
                }
            }
        }
        // Nor are the pixels right of it mapped.
        const int across = std::min(frame.Width, std::max(0, gif->SWidth - frame.Left));
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        std::vector<Rgb> row(line.size());
        for (int pass = 0; pass < passes && lines_left > 0; ++pass) {
            const int start = frame.Interlace ? kStart[pass] : 0;
            const int step = frame.Interlace ? kStep[pass] : 1;
            for (int r = start; r < frame.Height && lines_left > 0; r += step, --lines_left) {
                if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) {
                    return Bad(gif->Error);
                }
                for (int x = 0; x < across; ++x) {
                    const int index = line[x];
                    if (index == transparent || index >= map->ColorCount) {
                        row[x] = {};
                    } else {
                        const GifColorType& c = map->Colors[index];
                        row[x] = {c.Red, c.Green, c.Blue};
                    }
                }
                builder.Row(frame.Top + r, row.data(), across, frame.Left);
            }
        }
        return builder.Finish();
    }
}

}  // namespace picture_import
