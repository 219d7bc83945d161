// The affine copy of the source frame's contents into the target frame.
#pragma once

#include <cstdint>
#include <span>

#include "real/real.hpp"

namespace transfer {

// Spacing of the sample points in the target frame's local coordinates.
inline constexpr real::Real TransferStep = real::MakeReal(0x80, 0x33, 0x33, 0x33, 0x33, 0x33);

// Reads control::SourceFrame and control::TargetFrame, rewrites the target
// region on the screen through the map that carries the one onto the
// other, then beeps.
void TransferRegion();

// One sample point of a transfer: where it read, where it wrote (on the
// screen or not), the colour.
struct Sample {
    int16_t SourceX;
    int16_t SourceY;
    int16_t TargetX;
    int16_t TargetY;
    uint8_t Colour;
};

// While a log is set, TransferRegion writes each of its sample points
// there in order, as many as fit, and counts them; the pixels it reads and
// writes stay exactly as without one. For a host that shows a transfer:
// writing samples costs far less than a call for each pixel.
struct SampleLog {
    std::span<Sample> Room;
    std::size_t Written = 0;
};
// Null (the start): no log. TransferRegion only uses it.
extern SampleLog* Log;

}  // namespace transfer
