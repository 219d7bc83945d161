// Display modes and pixel access on the 16-colour planar display.
#pragma once

#include <cstdint>

#include "real/real.hpp"

namespace display {

// Limits and aspect of the mode that SetMode last set (a mode outside its
// table keeps the ones before). The program's start clears MaxX and MaxY
// before its title screen, and Reset all three.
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

// Back to the start state: all limits and pixel variables zero. The
// observer stays as it is.
void Reset();

// Sees every PutPixel (put true; before it plots, clipped or not) and every
// GetPixel (after it has read) with its arguments and colour: for tests that
// follow the program's pixel calls. None by default; the program never sets
// one.
using PixelObserver = void (*)(bool put, int16_t x, int16_t y, uint8_t color);
extern PixelObserver Observer;

}  // namespace display
