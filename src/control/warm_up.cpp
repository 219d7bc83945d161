// The transfer run once on frames of its own, for a host whose code gets
// faster once it has run: the web page's engine moves a function to its
// faster code only after the function has kept it busy for a while, and
// the first transfer a person asks for should not be the one that pays
// for that. The screen it draws on is the attached machine's, which the
// host makes for it; the program's own state is put back as it was, so
// that nothing the program does afterwards can tell. It runs twice: as
// the program runs it, and writing its samples as for a host that shows
// them.
#include <vector>

#include "control/control.hpp"
#include "display/display.hpp"
#include "shared/frames.hpp"
#include "transfer/transfer.hpp"

namespace control {

namespace {

FrameState Turned(int16_t x, int16_t y, int16_t width, int16_t height, int steps) {
    real::Real angle = real::Zero;
    for (int i = 0; i < steps; ++i) {
        angle = angle + RotationStep;
    }
    return {x, y, width, height, angle, real::Sin(angle), real::Cos(angle)};
}

}  // namespace

void WarmUpTransfer() {
    const FrameState source = SourceFrame;
    const FrameState target = TargetFrame;
    const int16_t max_x = display::MaxX;
    const int16_t max_y = display::MaxY;
    const real::Real aspect = display::AspectRatio;
    const int16_t pixel_x = display::PixelX;
    const int16_t pixel_y = display::PixelY;
    const uint8_t pixel_color = display::PixelColor;

    display::SetMode(true, 0x12);
    SourceFrame = Turned(40, 60, 90, 70, 2);
    TargetFrame = Turned(300, 150, 120, 100, 5);
    transfer::TransferRegion();
    // And once as a host that shows its samples has it run.
    std::vector<transfer::Sample> room(1 << 15);
    transfer::SampleLog log{room};
    transfer::SampleLog* const log_before = transfer::Log;
    transfer::Log = &log;
    transfer::TransferRegion();
    transfer::Log = log_before;

    SourceFrame = source;
    TargetFrame = target;
    display::MaxX = max_x;
    display::MaxY = max_y;
    display::AspectRatio = aspect;
    display::PixelX = pixel_x;
    display::PixelY = pixel_y;
    display::PixelColor = pixel_color;
}

}  // namespace control
