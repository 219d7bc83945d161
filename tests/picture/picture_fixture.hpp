// Shared pieces of the picture tests: a temporary directory that serves as
// the machine's current directory, PCX files built field by field, and the
// placement rule as an independent oracle (pixel by pixel, where the
// decoder works with masks).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "picture/picture.hpp"
#include "support/fake_host.hpp"
#include "support/planes.hpp"
#include "support/temp_dir.hpp"

namespace picture_test {

using Planes = machine::PlaneMemory;
using Bytes = std::vector<uint8_t>;

class TempDir : public test_support::TempDir {
  public:
    TempDir() : test_support::TempDir("affine-picture") {}
};

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A header as a 16-colour four-plane file would have it.
inline picture::PcxHeader MakeHeader(int xmin, int ymin, int xmax, int ymax, int bytes_per_line) {
    picture::PcxHeader h{};
    h.Manufacturer = 10;
    h.Version = 5;
    h.Encoding = 1;
    h.BitsPerPixel = 1;
    h.Xmin = static_cast<int16_t>(xmin);
    h.Ymin = static_cast<int16_t>(ymin);
    h.Xmax = static_cast<int16_t>(xmax);
    h.Ymax = static_cast<int16_t>(ymax);
    h.NPlanes = 4;
    h.BytesPerLine = static_cast<uint16_t>(bytes_per_line);
    h.PaletteInfo = 1;
    for (int i = 0; i < 48; ++i) {
        h.Colormap[i] = static_cast<uint8_t>(i * 5 + 3);
    }
    return h;
}

inline Bytes FileBytes(const picture::PcxHeader& h, const Bytes& data) {
    Bytes out(sizeof h + data.size());
    std::memcpy(out.data(), &h, sizeof h);
    if (!data.empty()) {
        std::memcpy(out.data() + sizeof h, data.data(), data.size());
    }
    return out;
}

// Literal bytes only (all below C0h), so the coded data is its own stream.
inline Bytes RandomLiterals(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(count);
    for (auto& b : out) {
        b = static_cast<uint8_t>(rng() % 0xC0);
    }
    return out;
}

// Where data pixel j (from 0) of a picture row lands, and whether it shows:
// the data is placed byte-aligned at 8 * FirstColumn, a plane row reaches
// the screen in its first VisibleBytes bytes, the first of them cut at the
// window's left edge and the last one at the window's right edge bit.
struct Landing {
    int X;
    bool Shown;
};
inline Landing DataPixel(int xmin, int xmax, int bytes_per_line, int j) {
    const int left = xmin + 24;
    const int right = std::min(xmax + 24, 639);
    const int first_column = left / 8;
    const int visible = std::min(right / 8 - first_column + 1, bytes_per_line);
    const int x = 8 * first_column + j;
    const int k = j / 8;
    return {x, k < visible && x >= left && (k < visible - 1 || x % 8 <= right % 8)};
}

// Display memory as it must look, pixel by pixel: picture row r from
// y = Ymin + 48, one row only when Ymax lies above Ymin, clipped at the
// screen's bottom; in each, BytesPerLine bytes of planes 0 to 3 in turn.
// The stream covers the whole window, unless decoding is expected to end
// early (cut short): then the rest of the window stays as it was.
enum class Stream { Whole, CutShort };
inline Planes ExpectedPlanes(const Planes& before, const Bytes& stream, int xmin, int ymin,
                             int xmax, int ymax, int bytes_per_line, Stream kind = Stream::Whole) {
    Planes out = before;
    const int top = ymin + 48;
    const int bottom = std::max(top, std::min(ymax + 48, 479));
    size_t index = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int p = 0; p < 4; ++p) {
            for (int k = 0; k < bytes_per_line; ++k, ++index) {
                if (index >= stream.size()) {
                    if (kind == Stream::Whole) {
                        ADD_FAILURE() << "stream too short for the window";
                    }
                    return out;
                }
                for (int b = 7; b >= 0; --b) {
                    const Landing at = DataPixel(xmin, xmax, bytes_per_line, 8 * k + 7 - b);
                    if (!at.Shown) {
                        continue;
                    }
                    uint8_t& byte = out[p][y * 80 + at.X / 8];
                    const uint8_t bit = static_cast<uint8_t>(0x80 >> (at.X % 8));
                    byte =
                        static_cast<uint8_t>((stream[index] >> b) & 1 ? byte | bit : byte & ~bit);
                }
            }
        }
    }
    return out;
}

// Where two plane sets differ first, for a readable failure.
inline std::string FirstDifference(const Planes& a, const Planes& b) {
    for (int p = 0; p < 4; ++p) {
        for (int o = 0; o < machine::kPlaneSize; ++o) {
            if (a[p][o] != b[p][o]) {
                return "plane " + std::to_string(p) + " offset " + std::to_string(o) + " (row " +
                       std::to_string(o / 80) + ", column " + std::to_string(o % 80) +
                       "): " + std::to_string(a[p][o]) + " vs " + std::to_string(b[p][o]);
            }
        }
    }
    return "none";
}

// A machine in mode 12h whose current directory is a fresh temporary one.
class PictureTest : public ::testing::Test {
  protected:
    testing_support::FakeHost host;
    TempDir dir;
    machine::Machine m{host, dir.Path()};

    void SetUp() override {
        picture::Reset();
        display::Reset();
        Run([] { display::SetMode(true, 0x12); });
    }
    void Run(const std::function<void()>& f) { ASSERT_EQ(machine::Run(m, f), 0); }
    void Show() {
        Run([] { picture::ShowPicture(); });
    }
    void WritePicture(const Bytes& bytes) { WriteFile(dir.Path() / "my.pcx", bytes); }
    // A different value in every plane and nearly every byte, so that a
    // store that takes stale latches or the wrong plane shows.
    void FillPlanes() {
        for (int p = 0; p < 4; ++p) {
            for (int o = 0; o < machine::kPlaneSize; ++o) {
                m.Video().Planes[p][o] = static_cast<uint8_t>(o * 7 + (o >> 8) * 13 + p * 0x35);
            }
        }
    }
    int PlaneColor(int x, int y) const {
        return testing_support::PlaneColour(m.Video().Planes, x, y);
    }
};

}  // namespace picture_test
