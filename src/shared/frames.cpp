/*
 * Holds the one definition of the three frames shared across the program.
 */
#include "shared/frames.hpp"

namespace control {
FrameState CurrentFrame{};
FrameState SourceFrame{};
FrameState TargetFrame{};
}  // namespace control
