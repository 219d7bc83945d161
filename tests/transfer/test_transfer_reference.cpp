// TransferRegion against the transfer written out as its rules read: every
// sample point's twenty-odd Real operations afresh, each value stored as a
// Real between them, nothing worked out ahead. Both run on a machine of
// their own over the same picture; their GetPixel and PutPixel calls, in
// order, and the display memory and registers they leave must be the same.
// The cases reach where the transfer's own shortcuts could go wrong:
// overlapping frames (reads of what the transfer wrote), turned and scaled
// frames, frames off the screen, the last value of a side decided by the
// running sum, and targets wider than the transfer's table of products.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "control/control.hpp"
#include "display/display.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "pixel_calls.hpp"
#include "screen.hpp"
#include "shared/frames.hpp"
#include "support/fake_host.hpp"
#include "transfer/transfer.hpp"

namespace {

using real::Real;
using transfer_test::Frame;
using transfer_test::Turn;

int16_t Low16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

void ReferenceTransfer() {
    const FrameState& s = control::SourceFrame;
    const FrameState& t = control::TargetFrame;
    const Real aspect = display::AspectRatio;
    const Real width_ratio = real::FromInt(s.Width) / real::FromInt(t.Width);
    const Real height_ratio = real::FromInt(s.Height) / real::FromInt(t.Height);
    const Real v_limit = real::FromInt(static_cast<int16_t>(t.Height - 1));
    const Real u_limit = real::FromInt(static_cast<int16_t>(t.Width - 1));
    for (Real v = real::One; v < v_limit; v = v + transfer::TransferStep) {
        for (Real u = real::One; u < u_limit; u = u + transfer::TransferStep) {
            const Real us = width_ratio * u;
            const Real vs = height_ratio * v;
            const int16_t xs = Low16(s.X + real::Round(us * s.Cosine + vs * s.Sine));
            const int16_t ys = Low16(s.Y + real::Round((vs * s.Cosine - us * s.Sine) * aspect));
            const uint8_t colour = display::GetPixel(xs, ys);
            const int16_t xt = Low16(t.X + real::Round(u * t.Cosine + v * t.Sine));
            const int16_t yt = Low16(t.Y + real::Round((v * t.Cosine - u * t.Sine) * aspect));
            display::PutPixel(xt, yt, colour);
        }
    }
    machine::SpeakerOn(1000);
    machine::Delay(10);
    machine::SpeakerOff();
}

struct Outcome {
    std::vector<pixel_calls::Call> Calls;
    machine::Vga Video;
    std::vector<testing_support::Tone> Tones;
};

// One transfer on a fresh machine in mode 12h, the test picture in its
// planes and the registers as the pixel access leaves them.
Outcome RunTransfer(const FrameState& source, const FrameState& target, void (*transfer)()) {
    testing_support::FakeHost host;
    machine::Machine m{host, "/nonexistent-directory-for-tests"};
    control::ResetProgram();
    EXPECT_EQ(machine::Run(m, [] { display::SetMode(true, 0x12); }), 0);
    for (int y = 0; y < transfer_test::kHeight; ++y) {
        for (int x = 0; x < transfer_test::kWidth; ++x) {
            transfer_test::SetColour(m.Video(), x, y, transfer_test::PictureColour(x, y));
        }
    }
    control::SourceFrame = source;
    control::TargetFrame = target;
    {
        const pixel_calls::Recorder recorder;
        EXPECT_EQ(machine::Run(m, transfer), 0);
    }
    return {pixel_calls::Recorder::Calls(), m.Video(), host.Tones};
}

struct Case {
    const char* Name;
    FrameState Source;
    FrameState Target;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.Name;
}

std::string Describe(const pixel_calls::Call& c) {
    return std::string(c.Put ? "PutPixel(" : "GetPixel(") + std::to_string(c.X) + ", " +
           std::to_string(c.Y) + ") " + std::to_string(c.Color);
}

class ReferenceTest : public testing::TestWithParam<Case> {};

TEST_P(ReferenceTest, MakesTheSameCallsAndLeavesTheSameScreen) {
    const Case& c = GetParam();
    const Outcome want = RunTransfer(c.Source, c.Target, ReferenceTransfer);
    const Outcome got = RunTransfer(c.Source, c.Target, transfer::TransferRegion);
    ASSERT_GT(want.Calls.size(), 0u);
    ASSERT_EQ(got.Calls.size(), want.Calls.size());
    for (size_t i = 0; i < want.Calls.size(); ++i) {
        const auto& a = got.Calls[i];
        const auto& b = want.Calls[i];
        ASSERT_TRUE(a.Put == b.Put && a.X == b.X && a.Y == b.Y && a.Color == b.Color)
            << "call " << i << ": " << Describe(a) << ", the rules' " << Describe(b);
    }
    EXPECT_TRUE(got.Video.Planes == want.Video.Planes);
    EXPECT_EQ(got.Video.Latches, want.Video.Latches);
    EXPECT_EQ(got.Video.Gc.GraphicsMode, want.Video.Gc.GraphicsMode);
    EXPECT_EQ(got.Video.Gc.BitMask, want.Video.Gc.BitMask);
    EXPECT_EQ(got.Video.Gc.ReadMapSelect, want.Video.Gc.ReadMapSelect);
    EXPECT_EQ(got.Video.Gc.Index, want.Video.Gc.Index);
    EXPECT_EQ(got.Tones, want.Tones);
}

// Frames made when the cases are listed: Frame and Turn need no machine.
INSTANTIATE_TEST_SUITE_P(
    Frames, ReferenceTest,
    testing::Values(
        Case{"Largest", Frame(100, 120, 400, 300, Turn(-3)), Frame(100, 60, 500, 500, Turn(5))},
        Case{"Unturned", Frame(0, 0, 100, 100), Frame(300, 200, 100, 100)},
        Case{"LastValueOnTheLimit", Frame(10, 10, 65, 135), Frame(300, 100, 135, 65)},
        Case{"OverlapTurned", Frame(200, 150, 120, 90, Turn(2)),
             Frame(230, 160, 150, 110, Turn(-7))},
        Case{"MirroredByHalfATurn", Frame(300, 300, 80, 60), Frame(400, 400, 80, 60, Turn(52))},
        Case{"OffTheScreen", Frame(600, 440, 90, 70, Turn(9)), Frame(-40, 420, 120, 100, Turn(-4))},
        Case{"WiderThanTheTable", Frame(0, 200, 300, 40, Turn(1)),
             Frame(-900, 300, 2400, 12, Turn(-1))},
        Case{"NegativeSourceSides", Frame(320, 240, -150, -90, Turn(11)),
             Frame(320, 100, 1200, 30, Turn(3))}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

}  // namespace
