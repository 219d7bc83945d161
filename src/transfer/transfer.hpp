// The affine copy of the source frame's contents into the target frame.
#pragma once

#include "real/real.hpp"

namespace transfer {

// Spacing of the sample points in the target frame's local coordinates.
inline constexpr real::Real TransferStep = real::MakeReal(0x80, 0x33, 0x33, 0x33, 0x33, 0x33);

// Reads control::SourceFrame and control::TargetFrame, rewrites the target
// region on the screen through the map that carries the one onto the
// other, then beeps.
void TransferRegion();

}  // namespace transfer
