// The program's state in a host's terms: what the next key does, and where
// the frame stands.
#include <numbers>

#include "control/control.hpp"
#include "display/display.hpp"
#include "shared/frames.hpp"

namespace control {

Status CurrentStatus() {
    const FrameState& f = CurrentFrame;
    return Status{
        .InKeyLoop = InKeyLoop,
        .SourceFixed = !CaptureSource,
        .X = f.X,
        .Y = f.Y,
        .Width = f.Width,
        .Height = f.Height,
        .AngleDegrees = real::ToDouble(f.Angle) * 180.0 / std::numbers::pi,
        .Frame = f,
        .Source = SourceFrame,
        .Target = TargetFrame,
        .AspectRatio = display::AspectRatio,
    };
}

}  // namespace control
