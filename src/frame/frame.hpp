// The frame cursor: a turned rectangle's outline drawn in colour 15 over
// the picture, with the pixels under its four edges saved before it is
// drawn and put back before it moves.
#pragma once

#include <cstdint>

namespace frame {

struct Point {
    int16_t X;
    int16_t Y;
};

inline constexpr int SaveBufferSize = 2000;

extern Point Corners[4];                    // P0..P3 as SaveFrame last computed them
extern uint8_t SaveBuffer[SaveBufferSize];  // entry i (1-based) at SaveBuffer[i - 1]
extern int16_t SaveIndex;                   // 1-based index of the next entry

// Mode 0 saves the pixel at each point, 1 draws it in colour 15, 2 restores it.
void WalkLine(uint8_t Mode, int16_t X1, int16_t Y1, int16_t X2, int16_t Y2);
void SaveFrame();
void DrawFrame();
void RestoreFrame();

// The corners of control::CurrentFrame by the corner rule.
void ComputeCorners(Point (&corners)[4]);

void Reset();

}  // namespace frame
