// The screen that the pixel benchmarks work over: mode 12h filled with a
// pattern of all 16 colours, so that no read meets a uniform byte.
#pragma once

#include <cstdint>

#include "display/display.hpp"

namespace bench {

inline uint8_t PatternColour(int x, int y) {
    return static_cast<uint8_t>((x * 7 + y * 3 + (x / 5) * (y / 3)) % 16);
}

inline void ShowTestPicture() {
    display::SetMode(true, 0x12);
    for (int y = 0; y <= display::MaxY; ++y) {
        for (int x = 0; x <= display::MaxX; ++x) {
            display::PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y),
                              PatternColour(x, y));
        }
    }
}

}  // namespace bench
