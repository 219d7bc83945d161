// What hosts draw of the explained state: the panel's pixels in the
// program's font, the ghost's shapes, and slow motion's pace and end.
#include <gtest/gtest.h>

#include "host/explained_draw.hpp"
#include "machine/font.hpp"

namespace {

TEST(DrawPanel, GlyphsOfTheProgramsFontInTheLinesInk) {
    // Three lines for two rows, so the third has nowhere to go. In the second, a blank moves 0xF8
    // to column 1; a code above 0x7F also shows that the text's bytes reach the font unsigned.
    const std::vector<host::PanelLine> lines = {{"A", host::PanelInk::Text},
                                                {" \xF8", host::PanelInk::Heading},
                                                {"not shown: beyond the rows"}};
    std::vector<uint32_t> pixels;
    constexpr int kColumns = 3;
    constexpr int kRows = 2;
    host::DrawPanel(lines, kColumns, kRows, pixels);
    const int width = kColumns * host::kGlyphWidth;
    // The lambda below indexes without a bounds check, so a wrong size has to stop the test here.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width * kRows * host::kGlyphHeight));
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; };
    const struct {
        int Row;
        int Column;
        uint8_t Character;
        host::PanelInk Ink;
    } cells[] = {{0, 0, 'A', host::PanelInk::Text}, {1, 1, 0xF8, host::PanelInk::Heading}};
    for (const auto& c : cells) {
        const machine::Glyph& glyph = machine::FontGlyph(c.Character);
        int inked = 0;
        for (int y = 0; y < host::kGlyphHeight; ++y) {
            for (int x = 0; x < host::kGlyphWidth; ++x) {
                // The top bit of a glyph's row is its leftmost dot: x = 0 tests 0x80 and x = 7
                // tests 0x01.
                const bool on = glyph[y] & (0x80 >> x);
                inked += on ? 1 : 0;
                EXPECT_EQ(at(c.Column * 8 + x, c.Row * 16 + y),
                          on ? host::InkColour(c.Ink) : host::kPanelBackground)
                    << "cell " << c.Row << "," << c.Column << " dot " << x << "," << y;
            }
        }
        // A glyph without dots would match a blank panel in the loop above, so some ink is
        // demanded too.
        EXPECT_GT(inked, 4);
    }
    // The blank cells and the cut-off line leave the background.
    for (int y = 0; y < 16; ++y) {
        for (int x = 8; x < width; ++x) {
            EXPECT_EQ(at(x, y), host::kPanelBackground);
        }
    }
}

// Builds an unturned frame: Angle and Sine stay zero from the braces. The corners run clockwise on
// the screen from (x, y), so Square(10, 20, 50) has (10, 20), (60, 20), (60, 70) and (10, 70); the
// checks on single lines below rely on that order.
host::ExplainedFrame Square(int x, int y, int side) {
    host::ExplainedFrame f{};
    f.X = x;
    f.Y = y;
    f.Width = side;
    f.Height = side;
    f.Cosine = 1;
    f.CornerPoints = {{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}};
    for (int k = 0; k < 4; ++k) {
        f.Corners[k] = {static_cast<double>(f.CornerPoints[k].X),
                        static_cast<double>(f.CornerPoints[k].Y)};
    }
    return f;
}

TEST(GhostOverlay, SourceWhileFixedBothFramesJustAfterATransfer) {
    host::ExplainedState s;
    s.Graphics = true;
    s.Frame = Square(300, 200, 100);
    // A frame alone, with neither a source nor a transfer just done, gives no ghost.
    EXPECT_TRUE(host::GhostOverlay(s).Empty());

    s.Source = Square(10, 20, 50);
    const host::Overlay fixed = host::GhostOverlay(s);
    // Each line comes twice: first wider in translucent black, for an edge
    // that shows on any picture, then in its colour.
    const auto coloured = [](const host::Overlay& o) {
        std::vector<host::OverlayLine> lines;
        for (const auto& line : o.Lines) {
            // The top byte is the alpha, so the mask leaves the colour proper and drops the black
            // underlay.
            if ((line.Colour & 0xFFFFFF) != 0) {
                lines.push_back(line);
            }
        }
        // EXPECT and not ASSERT, which would return without a value from a lambda that returns the
        // lines.
        EXPECT_EQ(lines.size() * 2, o.Lines.size());
        return lines;
    };
    const auto source_lines = coloured(fixed);
    ASSERT_EQ(source_lines.size(), 4u);
    for (const auto& line : source_lines) {
        EXPECT_EQ(line.Colour, host::kGhostSource);
        EXPECT_FALSE(line.Arrow);
    }
    EXPECT_EQ(source_lines[0].From.X, 10.5);  // through the pixels' centres
    EXPECT_EQ(source_lines[0].To.X, 60.5);
    EXPECT_EQ(source_lines[1].To.Y, 70.5);
    ASSERT_EQ(fixed.Marks.size(), 1u);  // P0
    EXPECT_EQ(fixed.Marks[0].At.X, 10.5);
    EXPECT_EQ(fixed.Marks[0].At.Y, 20.5);
    EXPECT_TRUE(fixed.Marks[0].Filled);
    EXPECT_NE(host::kGhostSource & 0xFFFFFF, 0xFFFFFFu);  // not the cursor's white

    s.Source.reset();
    s.LastTransfer = host::ExplainedTransfer{Square(10, 20, 50), Square(300, 200, 100), {}, 0};
    s.JustTransferred = true;
    const host::Overlay after = host::GhostOverlay(s);
    const auto after_lines = coloured(after);
    // Four sides of the source, four of the target and four arrows.
    ASSERT_EQ(after_lines.size(), 12u);
    int arrows = 0;
    for (const auto& line : after_lines) {
        EXPECT_EQ(line.Colour >> 24, 0x80u) << "faint";
        // The corner (10, 20) goes to (300, 200), a shift of 290 and 180. The target's sides are
        // 50 longer, so its far corners shift 50 more: from 60 to 400 is 340. The thresholds 350
        // and 250 lie between the near and the far corners.
        if (line.Arrow) {
            // From each source corner to the same corner of the target.
            EXPECT_EQ(line.To.X - line.From.X, 290 + (line.To.X > 350 ? 50 : 0));
            EXPECT_EQ(line.To.Y - line.From.Y, 180 + (line.To.Y > 250 ? 50 : 0));
            ++arrows;
        }
    }
    EXPECT_EQ(arrows, 4);
    EXPECT_EQ(after.Marks.size(), 2u);
    // A key later the arrows are gone; the title shows none.
    s.JustTransferred = false;
    EXPECT_TRUE(host::GhostOverlay(s).Empty());
    // The transfer is still set and marked as just done, so text mode alone empties the overlay
    // here.
    s.Graphics = false;
    s.JustTransferred = true;
    EXPECT_TRUE(host::GhostOverlay(s).Empty());
}

// Gives one sample more than asked. The others run along rows of 600 and write 20 right of and 100
// below where they read: k = 601 reads (1, 1), writes (21, 101) and has colour 1. Their targets
// are distinct, so the count done settles what the picture holds.
host::TransferRecording Recording(int samples) {
    host::TransferRecording r;
    r.Before.Width = 640;
    r.Before.Height = 480;
    r.Before.Pixels.assign(640 * 480, 3);
    for (int k = 0; k < samples; ++k) {
        const auto x = static_cast<int16_t>(k % 600);
        const auto y = static_cast<int16_t>(k / 600);
        r.Samples.push_back({x, y, static_cast<int16_t>(x + 20), static_cast<int16_t>(y + 100),
                             static_cast<uint8_t>(k % 15)});
    }
    r.Samples.push_back({0, 0, -5, 900, 9});  // off the screen: replayed, nothing written
    r.Source = Square(0, 0, 100);
    r.Target = Square(20, 100, 100);
    return r;
}

TEST(SlowMotion, AboutThreeSecondsInTheTransfersOrderThenTheResult) {
    const host::TransferRecording r = Recording(5999);  // 6000 samples with the last
    host::SlowMotion replay;
    replay.Start(r, 1000);
    EXPECT_TRUE(replay.Active());
    // 6000 samples in 3000 ms are 2 a millisecond, and 1500 ms have passed since the start at
    // 1000.
    EXPECT_TRUE(replay.Advance(2500));  // half the time: half the samples
    EXPECT_EQ(replay.SamplesDone(), 3000u);
    // What is written so far is exactly the first half, in order.
    for (size_t k = 0; k < r.Samples.size() - 1; ++k) {
        // The loop ends before the last sample, whose target (-5, 900) has no pixel to look up.
        const auto& s = r.Samples[k];
        const int want = k < 3000 ? s.Colour : 3;
        ASSERT_EQ(replay.Picture().Pixels[s.TargetY * 640 + s.TargetX], want) << k;
    }
    const host::Overlay marks = replay.Marks();
    ASSERT_FALSE(marks.Lines.empty());
    const host::OverlayLine& latest = marks.Lines.back();
    EXPECT_TRUE(latest.Arrow);
    EXPECT_EQ(latest.From.X, r.Samples[2999].SourceX + 0.5);
    EXPECT_EQ(latest.To.Y, r.Samples[2999].TargetY + 0.5);

    // Half speed from here: the other half takes 3 s instead of 1.5 s.
    replay.SetSpeedStep(-1);
    // The new speed counts from the last Advance: 1500 ms at 1 sample a millisecond add 1500 to
    // the 3000 done.
    EXPECT_TRUE(replay.Advance(4000));
    EXPECT_EQ(replay.SamplesDone(), 4500u);
    EXPECT_TRUE(replay.Advance(5500));
    EXPECT_EQ(replay.SamplesDone(), 6000u);
    // The hold runs from 5500, when the last sample was done.
    EXPECT_TRUE(replay.Advance(5500 + host::SlowMotion::kHoldMs - 1));  // the result stays
    EXPECT_FALSE(replay.Advance(5500 + host::SlowMotion::kHoldMs));
    EXPECT_FALSE(replay.Active());
    machine::Screen after = r.Before;
    for (size_t k = 0; k + 1 < r.Samples.size(); ++k) {
        after.Pixels[r.Samples[k].TargetY * 640 + r.Samples[k].TargetX] = r.Samples[k].Colour;
    }
    EXPECT_EQ(replay.Picture().Pixels, after.Pixels);

    replay.SetSpeedStep(100);
    EXPECT_EQ(replay.SpeedStep(), host::SlowMotion::kFastestStep);
    replay.SetSpeedStep(-100);
    EXPECT_EQ(replay.SpeedStep(), host::SlowMotion::kSlowestStep);
    // A finished replay can be started again, from no samples. Stopped before its first Advance,
    // it stays at none, however late the next call comes.
    replay.Start(r, 0);
    replay.Stop();
    EXPECT_FALSE(replay.Advance(10000));
    EXPECT_EQ(replay.SamplesDone(), 0u);
}

}  // namespace
