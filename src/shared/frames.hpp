// The frame record shared by program control (which owns the three frames),
// the frame cursor and the transfer.
#pragma once

#include <cstdint>

#include "real/real.hpp"

struct FrameState {
    int16_t X;  // corner P0, about which the frame turns
    int16_t Y;
    int16_t Width;      // along the edge P0-P1
    int16_t Height;     // along the edge P0-P3
    real::Real Angle;   // radians
    real::Real Sine;    // always the sine of Angle
    real::Real Cosine;  // always the cosine of Angle
};
static_assert(sizeof(FrameState) == 26);

namespace control {
extern FrameState CurrentFrame;  // what the keys change and the cursor shows
extern FrameState SourceFrame;   // taken at the first Enter of a pair
extern FrameState TargetFrame;   // taken at the second
}  // namespace control
