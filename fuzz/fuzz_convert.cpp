// Pixels as the web page hands them to the converter (host::web::
// PictureConversion, in strips of rows, the library alone, with no reader):
// any size up to 800x600 from the first four bytes (mostly up to 255x255),
// strips of 1 to 64 rows from the fifth, RGBA pixels from the rest (repeated
// to fill the picture). What must hold: a picture of at least a pixel is
// always converted, to a file within the bytes the program's loader reads,
// of the picture fitted to the screen's part (padded to all of it), whose
// coded rows fill it exactly and whose colour map holds screen colours; the
// loader accepts it and shows exactly the file's colour numbers at (24, 48)
// on, with the colour map in the palette registers, and nothing outside. A
// size of 0, or one beyond the cap, is refused with a reason. Any failed
// check aborts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "host/null_host.hpp"
#include "host/web/picture.hpp"
#include "machine/machine.hpp"
#include "picture/picture.hpp"
#include "picture_import/convert/convert.hpp"
#include "result/result.hpp"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_convert: %s\n", what);
        std::abort();
    }
}

// The colour number of pixel (x, y) in the four planes.
int PlaneColour(const machine::PlaneMemory& planes, int x, int y) {
    const int offset = y * 80 + x / 8;
    const int bit = 7 - x % 8;
    int colour = 0;
    for (int p = 0; p < 4; ++p) {
        colour |= ((planes[p][offset] >> bit) & 1) << p;
    }
    return colour;
}

// The palette register value of a screen colour: rgbRGB, low bits first.
uint8_t RegisterValue(picture_import::EgaColour c) {
    auto bits = [](int level, int low, int high) {
        return ((level & 1) << low) | ((level >> 1) << high);
    };
    return static_cast<uint8_t>(bits(c.Red, 5, 2) | bits(c.Green, 4, 1) | bits(c.Blue, 3, 0));
}

// As the page converts a picture: its rows handed over strip by strip.
host::web::Conversion InStrips(const std::vector<uint8_t>& rgba, int width, int height, int strip) {
    host::web::PictureConversion conversion;
    if (result::Result<void> begun = conversion.Begin(width, height); !begun) {
        return result::Fail(begun.Error());
    }
    for (int y = 0; y < height; y += strip) {
        const int rows = std::min(strip, height - y);
        conversion.AddRows(rgba.data() + static_cast<size_t>(y) * width * 4, y, rows);
    }
    return conversion.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    // Most sizes small, so that runs are many; beyond the screen's part
    // too, where the picture is scaled down.
    const int width = data[1] % 4 == 0 ? (data[0] | data[1] << 8) % 801 : data[0];
    const int height = data[3] % 4 == 0 ? (data[2] | data[3] << 8) % 601 : data[2];
    const uint8_t* colours = data + 4;
    const size_t count = size - 4;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = count > 0 ? colours[i % count] : 0xFF;
    }
    const int strip = 1 + (count > 0 ? colours[0] : 0) % 64;
    const host::web::Conversion pcx = InStrips(rgba, width, height, strip);
    if (width == 0 || height == 0) {
        Check(!pcx && !pcx.Error().empty(), "an empty picture was converted");
        return 0;
    }
    // The page holds a browser's picture to the readers' cap for what is
    // held whole (in a fuzzing build a 256th of the real one).
    if (static_cast<long long>(width) * height > picture_import::kMaxWholePixels) {
        Check(!pcx && pcx.Error().find("too large") != std::string::npos,
              "a picture beyond the cap was converted");
        return 0;
    }
    Check(pcx.Ok(), "a picture was refused");
    Check(pcx->size() <= 128 + 20 * 50000, "a PCX file longer than the loader reads");

    // The file read on its own terms: the header's size and colour map,
    // then the run-length coded rows of four planes.
    const std::vector<uint8_t>& file = *pcx;
    Check(file.size() >= 128 && file[0] == 10 && file[2] == 1 && file[3] == 1 && file[65] == 4,
          "not a four-plane run-length PCX file");
    auto word = [&file](int at) { return file[at] | file[at + 1] << 8; };
    const int shown_width = word(8) - word(4) + 1;
    const int shown_height = word(10) - word(6) + 1;
    const int bytes_per_line = word(66);
    // Fitted to the screen's part, and padded to all of it when the
    // defaults pad.
    picture_import::Size fitted = picture_import::FitSize(width, height);
    if (picture_import::ConvertOptions{}.Pad) {
        fitted = {picture_import::kVisibleWidth, picture_import::kVisibleHeight};
    }
    Check(word(4) == 0 && word(6) == 0 && shown_width == fitted.Width &&
              shown_height == fitted.Height && bytes_per_line == (shown_width + 7) / 8,
          "the header does not give the picture fitted to the screen");
    std::vector<uint8_t> stream;
    for (size_t at = 128; at < file.size();) {
        const uint8_t byte = file[at++];
        if (byte < 0xC0) {
            stream.push_back(byte);
        } else {
            Check(at < file.size(), "a run without its value");
            stream.insert(stream.end(), byte & 0x3F, file[at++]);
        }
    }
    Check(stream.size() == static_cast<size_t>(shown_height) * 4 * bytes_per_line,
          "the data does not fill the picture");
    auto colour_at = [&](int x, int y) {
        int colour = 0;
        for (int p = 0; p < 4; ++p) {
            const uint8_t byte = stream[(static_cast<size_t>(y) * 4 + p) * bytes_per_line + x / 8];
            colour |= ((byte >> (7 - x % 8)) & 1) << p;
        }
        return colour;
    };

    host::NullHost null_host;
    machine::Machine m(null_host, "/nonexistent");
    m.Files().Serve("my.pcx", *pcx);
    picture::Reset();
    display::Reset();
    Check(machine::Run(m,
                       [] {
                           display::SetMode(true, 0x12);
                           picture::ShowPicture();
                       }) == 0,
          "the load ended the program");
    Check(m.OpenFileCount() == 0, "a file was left open");
    for (int k = 0; k < 16; ++k) {
        const picture_import::EgaColour level =
            picture_import::FromColourMap({file[16 + 3 * k], file[17 + 3 * k], file[18 + 3 * k]});
        Check(level == picture_import::FromColourMap(picture_import::ToRgb(level)) &&
                  m.Video().Attr.Palette[k] == RegisterValue(level),
              "a palette register is not the colour map's screen colour");
    }
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int px = x - 24, py = y - 48;
            const bool inside = px >= 0 && py >= 0 && px < shown_width && py < shown_height;
            Check(PlaneColour(m.Video().Planes, x, y) == (inside ? colour_at(px, py) : 0),
                  "the screen does not show the file's colour numbers");
        }
    }
    return 0;
}
