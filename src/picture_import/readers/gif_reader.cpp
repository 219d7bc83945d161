// GIF through giflib, from memory: the first frame, line by line, on its
// canvas. Whatever the frame leaves uncovered, and its transparent colour,
// show black, as transparency does everywhere on this screen.
#include <gif_lib.h>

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
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        std::vector<Rgb> row(line.size());
        // Interlaced frames come as every 8th line from 0, every 8th from 4,
        // every 4th from 2, every 2nd from 1.
        constexpr int kStart[4] = {0, 4, 2, 1};
        constexpr int kStep[4] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = frame.Interlace ? kStart[pass] : 0;
            const int step = frame.Interlace ? kStep[pass] : 1;
            for (int r = start; r < frame.Height; r += step) {
                if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) {
                    return Bad(gif->Error);
                }
                for (std::size_t x = 0; x < line.size(); ++x) {
                    const int index = line[x];
                    if (index == transparent || index >= map->ColorCount) {
                        row[x] = {};
                    } else {
                        const GifColorType& c = map->Colors[index];
                        row[x] = {c.Red, c.Green, c.Blue};
                    }
                }
                builder.Row(frame.Top + r, row.data(), frame.Width, frame.Left);
            }
        }
        return builder.Finish();
    }
}

}  // namespace picture_import
