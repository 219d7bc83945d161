// Colours read and written straight in the VGA model's planes, not through
// the program's pixel access, and the palette rule: what the tests check
// the program's work against.
#pragma once

#include <cstdint>

#include "machine/vga.hpp"

namespace testing_support {

// The colour number of pixel (x, y) of the 640-pixel-wide planar screen:
// bit p from plane p.
inline int PlaneColour(const machine::PlaneMemory& planes, int x, int y) {
    const int offset = y * 80 + x / 8;
    int colour = 0;
    for (int p = 0; p < 4; ++p) {
        colour |= ((planes[p][offset] >> (7 - x % 8)) & 1) << p;
    }
    return colour;
}

inline void SetPlaneColour(machine::PlaneMemory& planes, int x, int y, int colour) {
    const int offset = y * 80 + x / 8;
    const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
    for (int p = 0; p < 4; ++p) {
        if ((colour >> p) & 1) {
            planes[p][offset] |= bit;
        } else {
            planes[p][offset] &= static_cast<uint8_t>(~bit);
        }
    }
}

// The palette rule. A colour component is shown at one of four levels
// (0, 1/3, 2/3, full); a colour map byte gives the level of its two top
// bits, and the screen shows a level as 85 times it in 8 bits.
inline int Level(uint8_t map_component) {
    return map_component >> 6;
}
inline int ShownComponent(uint8_t map_component) {
    return Level(map_component) * 85;
}
// The palette register value (rgbRGB) of a colour of those levels: each
// level's high bit in the low three bits, its low bit in the upper three.
inline uint8_t PaletteRegister(int red, int green, int blue) {
    return static_cast<uint8_t>((red & 1) << 5 | (green & 1) << 4 | (blue & 1) << 3 |
                                (red >> 1) << 2 | (green >> 1) << 1 | blue >> 1);
}

}  // namespace testing_support
