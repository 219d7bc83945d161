// Four planes of one bit per pixel, run-length coded one plane row at a time.
#include <algorithm>
#include <span>

#include "picture_import/convert/convert.hpp"

namespace picture_import {

namespace {

constexpr int kHeaderSize = 128;
constexpr int kPlanes = 4;
constexpr int kMaxRun = 63;
constexpr std::uint8_t kRunFlag = 0xC0;

void PutWord(std::vector<std::uint8_t>& out, std::size_t offset, int value) {
    out[offset] = static_cast<std::uint8_t>(value & 0xFF);
    out[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// A byte with both top bits set would read as a run count, so it goes as a
// run of one.
void EncodeRow(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out) {
    std::size_t i = 0;
    while (i < row.size()) {
        const std::uint8_t value = row[i];
        std::size_t run = 1;
        while (i + run < row.size() && run < kMaxRun && row[i + run] == value) {
            ++run;
        }
        if (run == 1 && value < kRunFlag) {
            out.push_back(value);
        } else {
            out.push_back(static_cast<std::uint8_t>(kRunFlag | run));
            out.push_back(value);
        }
        i += run;
    }
}

}  // namespace

std::vector<std::uint8_t> EncodePcx(const IndexedImage& picture) {
    // The fewest bytes that hold a plane row, as netpbm writes it: readers
    // that take the planes of a row to lie side by side without padding
    // (Python's Pillow among them) then read the same as the rest.
    const int bytes_per_line = (picture.Width + 7) / 8;
    std::vector<std::uint8_t> out(kHeaderSize, 0);
    out[0] = 10;  // Manufacturer
    out[1] = 5;   // Version: with a colour map
    out[2] = 1;   // Encoding: run-length
    out[3] = 1;   // BitsPerPixel
    PutWord(out, 4, 0);
    PutWord(out, 6, 0);
    PutWord(out, 8, picture.Width - 1);
    PutWord(out, 10, picture.Height - 1);
    PutWord(out, 12, 96);  // HDpi
    PutWord(out, 14, 96);  // VDpi
    for (int i = 0; i < kPaletteSize; ++i) {
        const Rgb shown = ToRgb(picture.Colours[i]);
        out[16 + 3 * i] = shown.Red;
        out[17 + 3 * i] = shown.Green;
        out[18 + 3 * i] = shown.Blue;
    }
    out[65] = kPlanes;
    PutWord(out, 66, bytes_per_line);
    PutWord(out, 68, 1);    // PaletteInfo: colour
    PutWord(out, 70, 640);  // the screen it is meant for
    PutWord(out, 72, 480);

    std::vector<std::uint8_t> plane_row(static_cast<std::size_t>(bytes_per_line));
    for (int y = 0; y < picture.Height; ++y) {
        for (int plane = 0; plane < kPlanes; ++plane) {
            std::fill(plane_row.begin(), plane_row.end(), 0);
            for (int x = 0; x < picture.Width; ++x) {
                if ((picture.At(x, y) >> plane) & 1) {
                    plane_row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                }
            }
            EncodeRow(plane_row, out);
        }
    }
    return out;
}

}  // namespace picture_import
