// Frames as the key loop makes them, for tests and benchmarks that set the
// program's frames directly.
#pragma once

#include <cstdint>

#include "control/control.hpp"
#include "real/real.hpp"
#include "shared/frames.hpp"

namespace testing_support {

// k steps of RotationStep from 0 (PgUp k times; PgDn for negative k),
// summed as the key loop sums them.
inline real::Real Turn(int k) {
    real::Real angle = real::Zero;
    for (int i = 0; i < k; ++i) {
        angle = angle + control::RotationStep;
    }
    for (int i = 0; i > k; --i) {
        angle = angle - control::RotationStep;
    }
    return angle;
}

inline FrameState Frame(int x, int y, int width, int height, real::Real angle = real::Zero) {
    return {static_cast<int16_t>(x),
            static_cast<int16_t>(y),
            static_cast<int16_t>(width),
            static_cast<int16_t>(height),
            angle,
            real::Sin(angle),
            real::Cos(angle)};
}

}  // namespace testing_support
