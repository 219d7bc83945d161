// Display modes and pixel access on the 16-colour planar display.
#pragma once

#include <cstdint>

#include "real/real.hpp"

namespace display {

// Limits and aspect of the current mode; only SetMode changes them.
extern int16_t MaxX;
extern int16_t MaxY;
extern real::Real AspectRatio;

inline constexpr int16_t MinX = 0;
inline constexpr int16_t MinY = 0;

// The fixed argument variables of PlotPixel and ReadPixel; they keep the
// values of the last call.
extern int16_t PixelX;
extern int16_t PixelY;
extern uint8_t PixelColor;

void SetMode(bool Clear, uint8_t Mode);
void PutPixel(int16_t X, int16_t Y, uint8_t Color);
uint8_t GetPixel(int16_t X, int16_t Y);
void PlotPixel();  // PixelX, PixelY, PixelColor
void ReadPixel();  // PixelX, PixelY -> PixelColor

// Back to the start state: all limits and pixel variables zero.
void Reset();

}  // namespace display
