// Test helpers over the display planes: colours read and written straight
// in the machine's VGA model (not through the program's pixel access), a
// test picture, and frames built from whole steps of the key loop's turn.
#pragma once

#include <cstdint>
#include <vector>

#include "control/control.hpp"
#include "machine/vga.hpp"
#include "real/real.hpp"
#include "shared/frames.hpp"
#include "support/frames.hpp"
#include "support/planes.hpp"

namespace transfer_test {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;

inline int ColourAt(const machine::Vga& vga, int x, int y) {
    return testing_support::PlaneColour(vga.Planes, x, y);
}

inline void SetColour(machine::Vga& vga, int x, int y, int colour) {
    testing_support::SetPlaneColour(vga.Planes, x, y, colour);
}

// Colours 0 to 14 scattered so that any offset error shows; 15 stays for
// the frame cursor.
inline int PictureColour(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<int>(h % 15);
}

// The whole screen, row by row.
class Screen {
  public:
    explicit Screen(const machine::Vga& vga) : colours_(kWidth * kHeight) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                colours_[y * kWidth + x] = static_cast<uint8_t>(ColourAt(vga, x, y));
            }
        }
    }
    int operator()(int x, int y) const { return colours_[y * kWidth + x]; }
    bool operator==(const Screen&) const = default;

  private:
    std::vector<uint8_t> colours_;
};

using testing_support::Frame;
using testing_support::Turn;

}  // namespace transfer_test
