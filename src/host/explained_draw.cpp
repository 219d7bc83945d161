/*
 * Rasterises the text panel into a pixel buffer, and turns explained states and recorded transfers
 * into lists of lines and marks in screen coordinates. The ghost is built afresh from the state it
 * is given, while slow motion keeps its own progress between calls. Start copies a recording and
 * resets that progress; each Advance turns the elapsed time into a number of samples and has Apply
 * write them into the picture. Marks reads the two counts that the last Advance left, so it shows
 * the samples of that step.
 */
#include "host/explained_draw.hpp"

#include <algorithm>
#include <cmath>

#include "machine/font.hpp"

namespace host {

namespace {

ExactPoint Centre(const PixelPoint& p) {
    return {p.X + 0.5, p.Y + 0.5};
}

ExactPoint Centre(int16_t x, int16_t y) {
    return {x + 0.5, y + 0.5};
}

// A dark edge on either side of a line, so that it shows on any colour
// of the picture: the line drawn first wider in translucent black.
constexpr uint32_t kHalo = 0x70000000;
constexpr double kHaloWidth = 1.0;

void HaloedLine(Overlay& overlay, ExactPoint from, ExactPoint to, uint32_t colour, double width,
                bool arrow) {
    overlay.Lines.push_back({from, to, kHalo, width + kHaloWidth, arrow});
    overlay.Lines.push_back({from, to, colour, width, arrow});
}

void Outline(Overlay& overlay, const ExplainedFrame& f, uint32_t colour, double width) {
    for (int k = 0; k < 4; ++k) {
        // The remainder closes the outline: k = 3 joins P3 back to P0.
        HaloedLine(overlay, Centre(f.CornerPoints[k]), Centre(f.CornerPoints[(k + 1) % 4]), colour,
                   width, false);
    }
    // P0 alone gets a square, so that the frame's turn can be read from its outline; at width 1.5
    // its side is 6 pixels.
    overlay.Marks.push_back({Centre(f.CornerPoints[0]), 4 * width, colour, true});
}

constexpr double kGhostWidth = 1.5;
// The latest samples of a replay step that are joined; older ones of the
// same step are only written.
constexpr size_t kMarkedSamples = 12;

}  // namespace

uint32_t InkColour(PanelInk ink) {
    switch (ink) {
        case PanelInk::Text:
            return 0xFFD8D8D8;
        case PanelInk::Dim:
            return 0xFF8C8C98;
        case PanelInk::Heading:
            return 0xFFFFE060;
        case PanelInk::Say:
            return 0xFF70FF70;
        case PanelInk::Frame:
            return 0xFFFFFFFF;
        case PanelInk::Source:
            return kGhostSource;
        case PanelInk::Target:
            return kGhostTarget;
    }
    return 0xFFFFFFFF;
}

void DrawPanel(const std::vector<PanelLine>& lines, int columns, int rows,
               std::vector<uint32_t>& pixels) {
    const int width = columns * kGlyphWidth;
    // Refills the whole buffer, so blanks, short lines and unused rows show the background and
    // nothing of an earlier panel stays.
    pixels.assign(static_cast<size_t>(width) * rows * kGlyphHeight, kPanelBackground);
    const int shown = std::min(rows, static_cast<int>(lines.size()));
    for (int row = 0; row < shown; ++row) {
        const PanelLine& line = lines[row];
        const uint32_t ink = InkColour(line.Ink);
        const int count = std::min(columns, static_cast<int>(line.Text.size()));
        uint32_t* top = pixels.data() + static_cast<size_t>(row) * kGlyphHeight * width;
        for (int column = 0; column < count; ++column) {
            // Through uint8_t because char may be signed: the degree sign 0xF8 must become 248,
            // not -8.
            const auto character = static_cast<uint8_t>(line.Text[column]);
            if (character == ' ') {
                continue;
            }
            const machine::Glyph& glyph = machine::FontGlyph(character);
            uint32_t* cell = top + column * kGlyphWidth;
            for (int y = 0; y < kGlyphHeight; ++y) {
                const uint8_t bits = glyph[y];
                if (bits == 0) {
                    continue;
                }
                uint32_t* out = cell + static_cast<size_t>(y) * width;
                for (int x = 0; x < kGlyphWidth; ++x) {
                    // The highest bit is the leftmost pixel: x = 0 tests 0x80, x = 7 tests 0x01.
                    if (bits & (0x80 >> x)) {
                        out[x] = ink;
                    }
                }
            }
        }
    }
}

// Replaces the opacity rather than scaling it, so 0xFFFF9020 becomes 0x80FF9020 and a second call
// changes nothing.
uint32_t Faint(uint32_t colour) {
    return (colour & 0x00FFFFFF) | 0x80000000;
}

// Order counts, and coordinates are compared exactly; lists of different lengths are unequal.
bool Overlay::operator==(const Overlay& other) const {
    const auto same_point = [](const ExactPoint& a, const ExactPoint& b) {
        return a.X == b.X && a.Y == b.Y;
    };
    return std::equal(Lines.begin(), Lines.end(), other.Lines.begin(), other.Lines.end(),
                      [&](const OverlayLine& a, const OverlayLine& b) {
                          return same_point(a.From, b.From) && same_point(a.To, b.To) &&
                                 a.Colour == b.Colour && a.Width == b.Width && a.Arrow == b.Arrow;
                      }) &&
           std::equal(Marks.begin(), Marks.end(), other.Marks.begin(), other.Marks.end(),
                      [&](const OverlayMark& a, const OverlayMark& b) {
                          return same_point(a.At, b.At) && a.Size == b.Size &&
                                 a.Colour == b.Colour && a.Filled == b.Filled;
                      });
}

Overlay GhostOverlay(const ExplainedState& state) {
    Overlay overlay;
    if (!state.Graphics) {
        return overlay;
    }
    // A fixed source goes before a transfer just done, so the two ghosts are never mixed.
    if (state.Source) {
        Outline(overlay, *state.Source, kGhostSource, kGhostWidth);
    } else if (state.JustTransferred && state.LastTransfer) {
        const ExplainedTransfer& t = *state.LastTransfer;
        Outline(overlay, t.Source, Faint(kGhostSource), kGhostWidth);
        Outline(overlay, t.Target, Faint(kGhostTarget), kGhostWidth);
        for (int k = 0; k < 4; ++k) {
            HaloedLine(overlay, Centre(t.Source.CornerPoints[k]), Centre(t.Target.CornerPoints[k]),
                       Faint(kGhostArrow), kGhostWidth, true);
        }
    }
    return overlay;
}

void SlowMotion::Start(const TransferRecording& recording, int64_t now_ms) {
    recording_ = recording;
    picture_ = recording.Before;
    active_ = true;
    position_ = 0;
    done_ = 0;
    done_before_ = 0;
    last_ms_ = now_ms;
    finished_ms_ = -1;
}

void SlowMotion::SetSpeedStep(int step) {
    speed_step_ = std::clamp(step, kSlowestStep, kFastestStep);
}

double SlowMotion::SamplesPerSecond() const {
    // The lower bound keeps the rate above zero for an empty recording. With 9000 samples, step 0
    // gives 3000 a second, step 4 gives 48000 and step -10 about 2.9.
    const double base = std::max<double>(1.0, static_cast<double>(recording_.Samples.size())) *
                        1000.0 / kDurationMs;
    return std::ldexp(base, speed_step_);
}

// Goes forward only, in recorded order, so the later of two samples on one pixel wins. The caller
// keeps until within the sample count.
void SlowMotion::Apply(size_t until) {
    const bool graphics =
        picture_.Width == kTransferScreenWidth && picture_.Height == kTransferScreenHeight;
    for (; done_ < until; ++done_) {
        const TransferSample& s = recording_.Samples[done_];
        // A sample that falls outside the screen writes nothing but still counts as done, so the
        // replay keeps its pace.
        if (graphics && s.TargetX >= 0 && s.TargetX < kTransferScreenWidth && s.TargetY >= 0 &&
            s.TargetY < kTransferScreenHeight) {
            picture_.Pixels[static_cast<size_t>(s.TargetY) * kTransferScreenWidth + s.TargetX] =
                s.Colour;
        }
    }
}

bool SlowMotion::Advance(int64_t now_ms) {
    if (!active_) {
        return false;
    }
    const size_t count = recording_.Samples.size();
    // Taken before Apply, and also when no sample falls due, so that Marks can tell which samples
    // are new.
    done_before_ = done_;
    if (done_ < count) {
        // The fraction is carried over: at 2.9 samples a second and a call every 100 ms, each call
        // adds 0.29 and the fourth writes the first sample.
        position_ += static_cast<double>(now_ms - last_ms_) * SamplesPerSecond() / 1000.0;
        Apply(std::min(count, static_cast<size_t>(position_)));
    }
    last_ms_ = now_ms;
    // The hold is timed from the call that wrote the last sample, so the replay ends in a later
    // call, at least kHoldMs on. An empty recording starts its hold at the first call.
    if (done_ == count) {
        if (finished_ms_ < 0) {
            finished_ms_ = now_ms;
        } else if (now_ms - finished_ms_ >= kHoldMs) {
            active_ = false;
        }
    }
    return active_;
}

Overlay SlowMotion::Marks() const {
    Overlay overlay;
    Outline(overlay, recording_.Source, Faint(kGhostSource), 1.0);
    Outline(overlay, recording_.Target, Faint(kGhostTarget), 1.0);
    // Without this return, done_ - 1 below would wrap round to a huge index.
    if (done_ == 0) {
        return overlay;
    }
    // From 100 to 130 samples done, this starts at 118 and marks the last 12; from 125 to 130 it
    // marks 5.
    const size_t first =
        std::max(done_before_, done_ > kMarkedSamples ? done_ - kMarkedSamples : 0);
    // When the last step wrote nothing, first equals done_; stepping back by one keeps the latest
    // sample marked, as during the hold.
    for (size_t k = std::min(first, done_ - 1); k < done_; ++k) {
        const TransferSample& s = recording_.Samples[k];
        const bool latest = k + 1 == done_;
        const double width = latest ? 1.0 : 0.6;
        overlay.Lines.push_back({Centre(s.SourceX, s.SourceY), Centre(s.TargetX, s.TargetY),
                                 latest ? kGhostArrow : Faint(kGhostArrow), width, latest});
        overlay.Marks.push_back({Centre(s.SourceX, s.SourceY), 1.0,
                                 latest ? kGhostSource : Faint(kGhostSource), false});
        overlay.Marks.push_back({Centre(s.TargetX, s.TargetY), 1.0,
                                 latest ? kGhostTarget : Faint(kGhostTarget), false});
    }
    return overlay;
}

}  // namespace host
