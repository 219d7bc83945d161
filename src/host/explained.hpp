// The explained state: what the program is doing, in the terms of its own
// maths, for every host to show. Read from the program's status each time it
// waits for a key, and from the transfers as they run (control's
// TransferWatcher): the current frame, the source while one is fixed, the map
// that the next Enter applies, and the last transfer.
//
// Everything comes from the values the program holds: a frame's Sine and
// Cosine are its Reals (read exactly as doubles), never worked out again from
// its angle; the corner points follow the frame cursor's corner rule with the
// program's own Real operations, and the sample counts the transfer's running
// sums of TransferStep. Plain C++ over machine/ and control/: the window, the
// headless runner and the page share it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "control/control.hpp"
#include "machine/screen.hpp"

namespace host {

struct ExactPoint {
    double X;
    double Y;
};

struct PixelPoint {
    int X;
    int Y;
};

// One frame with what follows from it.
struct ExplainedFrame {
    int X;
    int Y;
    int Width;
    int Height;
    double Angle;  // radians, counter-clockwise on the screen
    double Sine;
    double Cosine;
    // P0 to P3 at the local points (0, 0), (Width, 0), (Width, Height),
    // (0, Height) by the transfer's local coordinates, unrounded.
    std::array<ExactPoint, 4> Corners;
    // The corners the frame cursor is drawn through (its corner rule).
    std::array<PixelPoint, 4> CornerPoints;
};

// target = Matrix * source + Offset, in screen pixels with y down.
struct ExplainedMap {
    std::array<std::array<double, 2>, 2> Matrix;  // rows
    std::array<double, 2> Offset;
    std::array<double, 2> Stretch;  // along the Width edge, along the Height edge
    double TurnDegrees;             // the target's angle less the source's
    double AreaRatio;               // det Matrix
    // source = Inverse * target + InverseOffset: the map by which the
    // transfer finds the source point of each sample point.
    std::array<std::array<double, 2>, 2> Inverse;
    std::array<double, 2> InverseOffset;
    int USamples;     // sample values along the target's Width edge
    int VSamples;     // along its Height edge
    int64_t Samples;  // USamples * VSamples: the sample points of the transfer
};

struct ExplainedTransfer {
    ExplainedFrame Source;
    ExplainedFrame Target;
    ExplainedMap Map;
    // Distinct pixels on the screen that it wrote; -1 when its pixels were
    // not followed.
    int64_t PixelsWritten = -1;
};

struct ExplainedState {
    int Wait = 0;                          // the waits for a key so far, this one included
    bool Graphics = false;                 // false: the title screen (text mode)
    std::optional<ExplainedFrame> Frame;   // CurrentFrame, in the graphics mode
    std::optional<ExplainedFrame> Source;  // while a source is fixed
    std::optional<ExplainedMap> Map;       // while a source is fixed: the next Enter's
    std::optional<ExplainedTransfer> LastTransfer;
    bool JustTransferred = false;  // the keys since the last wait ran a transfer
};

// The graphics mode's screen, the only one in which transfers run.
inline constexpr int kTransferScreenWidth = 640;
inline constexpr int kTransferScreenHeight = 480;

ExplainedFrame ExplainFrame(const FrameState& frame, real::Real aspect);
// The corner rule of the frame cursor for any frame (the cursor's own works
// on CurrentFrame): the same Real products, rounded halves away from zero,
// sums in 16 bits.
std::array<PixelPoint, 4> CornerPoints(const FrameState& frame, real::Real aspect);
// The map that carries source onto target, as TransferRegion applies it.
ExplainedMap ExplainMap(const FrameState& source, const FrameState& target);
// The sample values along a target side: the running Real sums 1,
// 1 + TransferStep, ... that stay below side - 1, counted as the transfer
// makes them.
int SampleValues(int16_t side);

// One sample point of a transfer: where it read, where it wrote, the colour.
using TransferSample = control::Sample;

// Makes elements without zeroing them: a recording's room is written by the
// transfer and cut to what it wrote, so zeros first (some 5 MB for the
// largest) would only cost time after the key.
template <typename T>
struct UnzeroedAllocator : std::allocator<T> {
    UnzeroedAllocator() = default;
    template <typename U>
    UnzeroedAllocator(const UnzeroedAllocator<U>&) noexcept {}  // NOLINT: a rebind
    template <typename U>
    struct rebind {
        using other = UnzeroedAllocator<U>;
    };
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
using TransferSamples = std::vector<TransferSample, UnzeroedAllocator<TransferSample>>;

// A transfer as slow motion replays it: the screen it started from (the
// frame cursor drawn at the target, as the transfer saw it) and every sample
// in its order.
struct TransferRecording {
    machine::Screen Before;
    TransferSamples Samples;
    ExplainedFrame Source;
    ExplainedFrame Target;
};

// Keeps the explained state. A host hands it to control::WatchTransfers and
// calls Update at every wait.
class Explainer final : public control::TransferWatcher {
  public:
    enum class Recording {
        Frames,  // a transfer leaves its frames and map (the default)
        Pixels,  // and the number of pixels it wrote
        Replay,  // and the screen before it and all its samples, for slow motion
    };
    void SetRecording(Recording recording) { recording_ = recording; }
    Recording CurrentRecording() const { return recording_; }

    // Reads the program's state; once per wait.
    const ExplainedState& Update(const control::Status& status);
    const ExplainedState& State() const { return state_; }
    // The last transfer recorded while Recording::Replay was on; null when
    // none was (a later transfer without it drops the one before).
    const TransferRecording* LastRecording() const {
        return recording_valid_ ? &recorded_ : nullptr;
    }

    // Room to record the largest transfer that the key loop makes, taken
    // from the heap and written once now, while nothing waits: a recording
    // transfer then finds its room in place, not growing the heap and
    // faulting in fresh pages (some 5 MB) after its key. The last recording
    // stays as it is.
    void PrepareRoom();

    std::span<TransferSample> TransferBegins(const FrameState& source,
                                             const FrameState& target) override;
    void TransferEnds(std::size_t samples) override;

  private:
    Recording recording_ = Recording::Frames;
    ExplainedState state_;
    int64_t transfers_ = 0;       // ended so far
    int64_t transfers_seen_ = 0;  // as the last Update found them
    // The transfer that runs, or the last one.
    std::optional<ExplainedTransfer> running_;
    Recording running_recording_ = Recording::Frames;
    std::vector<uint8_t> written_;  // per screen pixel: written by the last transfer
    TransferSamples samples_;       // the running transfer's, without replay
    TransferRecording recorded_;
    bool recording_valid_ = false;
};

}  // namespace host
