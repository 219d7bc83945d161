// What a host draws of the explained state, in plain pixels and shapes, so
// that every host shows the same: the panel rasterised in the program's own
// 8x16 font; the ghost (the fixed source's outline, and after a transfer its
// two frames with arrows from corner to corner) as lines in screen pixels,
// laid over the shown picture and never into the emulated display; and slow
// motion, a recorded transfer replayed sample by sample on a copy of the
// screen.
#pragma once

#include <cstdint>
#include <vector>

#include "host/explained.hpp"
#include "host/explained_text.hpp"
#include "machine/screen.hpp"

namespace host {

// Colours as 0xAARRGGBB.
uint32_t InkColour(PanelInk ink);
inline constexpr uint32_t kPanelBackground = 0xFF181820;
inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// columns x rows cells of 8x16 pixels into pixels (row after row, 0xAARRGGBB,
// resized to fit); lines beyond rows are left out.
void DrawPanel(const std::vector<PanelLine>& lines, int columns, int rows,
               std::vector<uint32_t>& pixels);

// Screen coordinates: pixel (x, y) covers x..x+1, y..y+1, its centre at
// (x + 0.5, y + 0.5). Widths are in screen pixels too.
struct OverlayLine {
    ExactPoint From;
    ExactPoint To;
    uint32_t Colour;
    double Width;
    bool Arrow;  // a head at To
};

// A square of side Size centred at At: filled, or its outline only.
struct OverlayMark {
    ExactPoint At;
    double Size;
    uint32_t Colour;
    bool Filled;
};

struct Overlay {
    std::vector<OverlayLine> Lines;
    std::vector<OverlayMark> Marks;
    bool Empty() const { return Lines.empty() && Marks.empty(); }
    bool operator==(const Overlay&) const;
};

inline constexpr uint32_t kGhostSource = 0xFFFF9020;  // orange: no colour the cursor has
inline constexpr uint32_t kGhostTarget = 0xFF20D0FF;  // sky blue
inline constexpr uint32_t kGhostArrow = 0xFFFF40C0;   // pink
// The faint form of a colour: the same at about half its opacity.
uint32_t Faint(uint32_t colour);

// While a source is fixed: its outline through the corner points the cursor
// was drawn through, P0 marked. Just after a transfer: both of its frames,
// faint, with an arrow from each source corner to its target corner.
// Nothing otherwise.
Overlay GhostOverlay(const ExplainedState& state);

// Replays a recorded transfer over about kDurationMs at speed 1, faster or
// slower by powers of two: a copy of the screen from before the transfer, on
// which the samples are written in the transfer's own order, the latest
// with its source and target pixel marked and joined.
class SlowMotion {
  public:
    static constexpr int kDurationMs = 3000;
    static constexpr int kHoldMs = 700;  // the whole result stays this long before the end
    static constexpr int kSlowestStep = -10;
    static constexpr int kFastestStep = 4;

    void Start(const TransferRecording& recording, int64_t now_ms);
    void Stop() { active_ = false; }
    bool Active() const { return active_; }

    // Speed 2^step (clamped to kSlowestStep..kFastestStep); kept from one
    // replay to the next.
    void SetSpeedStep(int step);
    int SpeedStep() const { return speed_step_; }
    // Samples a second at this speed, for the last recording.
    double SamplesPerSecond() const;

    // Brings the replay to now_ms. False once it is over (it is then no
    // longer active); the picture stays what it was last.
    bool Advance(int64_t now_ms);
    const machine::Screen& Picture() const { return picture_; }
    size_t SamplesDone() const { return done_; }
    size_t SampleCount() const { return recording_.Samples.size(); }
    // The latest samples marked and joined, over the two frames.
    Overlay Marks() const;

  private:
    void Apply(size_t until);

    TransferRecording recording_;
    machine::Screen picture_;
    bool active_ = false;
    int speed_step_ = 0;
    double position_ = 0;  // samples, fractional
    size_t done_ = 0;
    size_t done_before_ = 0;  // at the Advance before: the samples since then are the latest
    int64_t last_ms_ = 0;
    int64_t finished_ms_ = -1;
};

}  // namespace host
