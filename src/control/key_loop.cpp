// Start-up and the key loop. Every key runs to its end before the next is
// read: it changes CurrentFrame, or stores a frame and transfers, or
// reloads the picture; then, for every key but Esc, the redraw puts back
// the pixels under the old outline, saves those under the new one and draws
// it.
#include "control/control.hpp"
#include "display/display.hpp"
#include "frame/frame.hpp"
#include "machine/pc.hpp"
#include "picture/picture.hpp"
#include "shared/frames.hpp"
#include "transfer/transfer.hpp"

namespace control {

// Enters work in pairs: the first fixes the source, the second fixes the target and transfers.
// Keys pressed between them leave this flag alone.
bool CaptureSource = true;
bool InKeyLoop = false;

namespace {

constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kSpace = 0x20;

// The sum is made in int and cut to 16 bits, so it wraps instead of overflowing: 32767 + 5 gives
// -32764.
int16_t Add16(int16_t a, int b) {
    return static_cast<int16_t>(static_cast<uint16_t>(a + b));
}

// Sine and Cosine are stored beside the angle, so a turn must go through here to keep the three in
// step.
void SetAngle(real::Real angle) {
    CurrentFrame.Angle = angle;
    CurrentFrame.Sine = real::Sin(angle);
    CurrentFrame.Cosine = real::Cos(angle);
}

// Tests the sum after the step, whichever side grows: 995 may still become 1000, 996 may not grow.
bool MayGrow() {
    return CurrentFrame.Width + CurrentFrame.Height + ResizeStep <= MaxSideSum;
}

// Tests the side as it would be after the step: 10 becomes 5, but 5 stays, since 0 is not above
// the floor.
void Shrink(int16_t& side) {
    if (Add16(side, -ResizeStep) > ShrinkFloor) {
        side = Add16(side, -ResizeStep);
    }
}

void HandleExtendedKey(bool shift, uint8_t scan) {
    FrameState& f = CurrentFrame;
    if (!shift) {
        switch (scan) {
            case machine::scan::kLeft:
                f.X = Add16(f.X, -MoveStep);
                break;
            case machine::scan::kRight:
                f.X = Add16(f.X, MoveStep);
                break;
            case machine::scan::kUp:
                f.Y = Add16(f.Y, -MoveStep);
                break;
            case machine::scan::kDown:
                f.Y = Add16(f.Y, MoveStep);
                break;
            case machine::scan::kPgUp:
                SetAngle(f.Angle + RotationStep);
                break;
            case machine::scan::kPgDn:
                SetAngle(f.Angle - RotationStep);
                break;
            default:
                break;
        }
        return;
    }
    switch (scan) {
        case machine::scan::kUp:
            Shrink(f.Height);
            break;
        case machine::scan::kLeft:
            Shrink(f.Width);
            break;
        case machine::scan::kDown:
            if (MayGrow()) {
                f.Height = Add16(f.Height, ResizeStep);
            }
            break;
        case machine::scan::kRight:
            if (MayGrow()) {
                f.Width = Add16(f.Width, ResizeStep);
            }
            break;
        default:
            break;
    }
}

TransferWatcher* Watcher = nullptr;

// Takes the sample log away however the transfer ends.
class LogScope {
  public:
    explicit LogScope(transfer::SampleLog* log) { transfer::Log = log; }
    ~LogScope() { transfer::Log = nullptr; }
    LogScope(const LogScope&) = delete;
    LogScope& operator=(const LogScope&) = delete;
};

void Transfer() {
    if (Watcher == nullptr) {
        transfer::TransferRegion();
        return;
    }
    transfer::SampleLog log{Watcher->TransferBegins(SourceFrame, TargetFrame)};
    {
        // An empty room leaves logging off. The inner block clears transfer::Log before
        // TransferEnds runs and while the log it points to still exists.
        const LogScope scope(log.Room.empty() ? nullptr : &log);
        transfer::TransferRegion();
    }
    Watcher->TransferEnds(log.Written);
}

// Restoring must come first: where the outlines overlap, SaveFrame would otherwise store pixels of
// the old outline as background.
void Redraw() {
    frame::RestoreFrame();
    frame::SaveFrame();
    frame::DrawFrame();
}

}  // namespace

void HandleKey(uint8_t character) {
    switch (character) {
        case kEnter:
            if (CaptureSource) {
                SourceFrame = CurrentFrame;
            } else {
                TargetFrame = CurrentFrame;
                Transfer();
            }
            CaptureSource = !CaptureSource;
            break;
        case kEsc:
            display::SetMode(true, 0x03);
            // EndProgram does not come back, so no break is needed and Esc skips the redraw.
            machine::EndProgram(0);
        case kSpace:
            picture::ShowPicture();
            break;
        // An extended key arrives as two reads, a 0 and then its scan code. Either shift key
        // selects resizing instead of moving and turning.
        case 0: {
            const bool shift = (machine::ShiftFlags() & 0x03) != 0;
            HandleExtendedKey(shift, machine::ReadKey());
            break;
        }
        default:
            break;
    }
    Redraw();
}

void RunProgram() {
    display::MaxX = 0;
    display::MaxY = 0;
    ShowTitleScreen();
    display::SetMode(true, 0x12);
    picture::ShowPicture();
    CurrentFrame.X = 0;
    CurrentFrame.Y = 0;
    CurrentFrame.Width = 100;
    CurrentFrame.Height = 100;
    CurrentFrame.Angle = real::Zero;
    CurrentFrame.Sine = real::Sin(CurrentFrame.Angle);
    CurrentFrame.Cosine = real::Cos(CurrentFrame.Angle);
    // The first Redraw begins with a restore, so the background must be saved before the first
    // outline is drawn.
    frame::SaveFrame();
    frame::DrawFrame();
    InKeyLoop = true;
    for (;;) {
        HandleKey(machine::ReadKey());
    }
}

// Only the pointer is kept: the watcher must outlive its use here or be replaced by null first.
void WatchTransfers(TransferWatcher* watcher) {
    Watcher = watcher;
}

void Reset() {
    CaptureSource = true;
    InKeyLoop = false;
    CurrentFrame = {};
    SourceFrame = {};
    TargetFrame = {};
}

// RunProgram sets CurrentFrame but not CaptureSource. Without this reset, a run that ended between
// two paired Enters would make the next run's first Enter transfer from the old SourceFrame.
void ResetProgram() {
    Reset();
    display::Reset();
    frame::Reset();
    picture::Reset();
}

}  // namespace control
