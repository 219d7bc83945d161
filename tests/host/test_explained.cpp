// The explained state: the maps between known frame pairs, the corner
// points against the frame cursor's own, the sample counts against the
// transfer's own loop, and the explainer following a real run (what it sees
// of the transfers, and that watching changes nothing the program does).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "control/control.hpp"
#include "display/display.hpp"
#include "frame/frame.hpp"
#include "host/explained.hpp"
#include "machine/machine.hpp"
#include "machine/scan_codes.hpp"
#include "machine/screen.hpp"
#include "shared/frames.hpp"
#include "support/fake_host.hpp"
#include "support/frames.hpp"
#include "support/planes.hpp"
#include "transfer/transfer.hpp"

namespace {

using real::Real;
using testing_support::Char;
using testing_support::Extended;
using testing_support::FakeHost;

using testing_support::Frame;
using testing_support::Turn;

// A frame turned by a quarter: Sine 1 and Cosine 0 exactly, so that the
// map's entries are exact.
FrameState QuarterTurned(int x, int y, int width, int height) {
    FrameState f = Frame(x, y, width, height, real::Zero);
    f.Angle = real::FromDouble(std::numbers::pi / 2);
    f.Sine = real::One;
    f.Cosine = real::Zero;
    return f;
}

struct MapCase {
    const char* Name;
    FrameState Source;
    FrameState Target;
    std::array<std::array<double, 2>, 2> Matrix;
    std::array<double, 2> Offset;
    std::array<double, 2> Stretch;
    double TurnDegrees;
    double AreaRatio;
    int64_t Samples;
    double Tolerance;
};

std::vector<MapCase> MapCases() {
    const Real a = Turn(5);
    const double c = real::ToDouble(real::Cos(a));
    const double s = real::ToDouble(real::Sin(a));
    const double degrees = real::ToDouble(a) * 180 / std::numbers::pi;
    const double quarter =
        real::ToDouble(real::FromDouble(std::numbers::pi / 2)) * 180 / std::numbers::pi;
    return {
        {"unturned scaling",
         Frame(10, 20, 50, 40, real::Zero),
         Frame(100, 200, 100, 20, real::Zero),
         {{{2, 0}, {0, 0.5}}},
         {80, 190},
         {2, 0.5},
         0,
         1,
         141 * 26,
         0},
        {"pure turn about the corner",
         Frame(0, 0, 100, 100, real::Zero),
         Frame(0, 0, 100, 100, a),
         {{{c, s}, {-s, c}}},
         {0, 0},
         {1, 1},
         degrees,
         c * c + s * s,
         141 * 141,
         1e-15},
        // b = T.P0 - M S.P0 with S.P0 (40, 30).
        {"pure turn, moved",
         Frame(40, 30, 30, 30, real::Zero),
         Frame(300, 200, 30, 30, a),
         {{{c, s}, {-s, c}}},
         {300 - (c * 40 + s * 30), 200 - (-s * 40 + c * 30)},
         {1, 1},
         degrees,
         c * c + s * s,
         40 * 40,
         1e-12},
        // The Width edge (right on the screen) goes up at half its length,
        // the Height edge (down) goes right at four times.
        {"quarter turn, unequal stretches",
         Frame(0, 0, 100, 50, real::Zero),
         QuarterTurned(200, 300, 50, 200),
         {{{0, 4}, {-0.5, 0}}},
         {200, 300},
         {0.5, 4},
         quarter,
         2,
         69 * 283,
         0},
        {"turned both ways, unequal stretches",
         Frame(20, 300, 40, 80, Turn(-3)),
         Frame(300, 100, 120, 40, Turn(4)),
         // R(T) diag(3, 0.5) R(S)^T worked out by hand below.
         {},
         {},
         {3, 0.5},
         real::ToDouble(Turn(4) - Turn(-3)) * 180 / std::numbers::pi,
         1.5,
         169 * 55,
         1e-10},
        {"source equal to target",
         Frame(33, 44, 65, 30, Turn(-7)),
         Frame(33, 44, 65, 30, Turn(-7)),
         {{{1, 0}, {0, 1}}},
         {0, 0},
         {1, 1},
         0,
         1,
         90 * 40,
         1e-10},
    };
}

// The expected matrix of a case that leaves it empty: R(T) D R(S)^T
// multiplied out entry by entry.
std::array<std::array<double, 2>, 2> ByHand(const MapCase& k) {
    const double sc = real::ToDouble(k.Source.Cosine), ss = real::ToDouble(k.Source.Sine);
    const double tc = real::ToDouble(k.Target.Cosine), ts = real::ToDouble(k.Target.Sine);
    const double p = k.Stretch[0], q = k.Stretch[1];
    return {{{tc * p * sc + ts * q * ss, -tc * p * ss + ts * q * sc},
             {-ts * p * sc + tc * q * ss, ts * p * ss + tc * q * sc}}};
}

TEST(ExplainMap, KnownFramePairs) {
    for (const MapCase& k : MapCases()) {
        SCOPED_TRACE(k.Name);
        const host::ExplainedMap m = host::ExplainMap(k.Source, k.Target);
        auto matrix = k.Matrix;
        if (matrix[0][0] == 0 && matrix[0][1] == 0 && matrix[1][0] == 0 && matrix[1][1] == 0) {
            matrix = ByHand(k);
        }
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                EXPECT_NEAR(m.Matrix[i][j], matrix[i][j], k.Tolerance) << i << "," << j;
            }
        }
        if (k.Offset[0] != 0 || k.Offset[1] != 0 || k.Matrix[0][0] != 0) {
            EXPECT_NEAR(m.Offset[0], k.Offset[0], k.Tolerance * 400);
            EXPECT_NEAR(m.Offset[1], k.Offset[1], k.Tolerance * 400);
        }
        EXPECT_EQ(m.Stretch, k.Stretch);
        EXPECT_NEAR(m.TurnDegrees, k.TurnDegrees, 1e-12);
        EXPECT_NEAR(m.AreaRatio, k.AreaRatio, k.Tolerance * 10);
        EXPECT_EQ(m.Samples, k.Samples);
        EXPECT_EQ(m.Samples, int64_t{m.USamples} * m.VSamples);

        // Whatever the pair, the map carries each source corner onto the
        // target's, and the inverse brings it back.
        const host::ExplainedFrame s = host::ExplainFrame(k.Source, real::One);
        const host::ExplainedFrame t = host::ExplainFrame(k.Target, real::One);
        for (int c = 0; c < 4; ++c) {
            const auto& p = s.Corners[c];
            const double x = m.Matrix[0][0] * p.X + m.Matrix[0][1] * p.Y + m.Offset[0];
            const double y = m.Matrix[1][0] * p.X + m.Matrix[1][1] * p.Y + m.Offset[1];
            EXPECT_NEAR(x, t.Corners[c].X, 1e-8) << "corner " << c;
            EXPECT_NEAR(y, t.Corners[c].Y, 1e-8) << "corner " << c;
            const double bx = m.Inverse[0][0] * x + m.Inverse[0][1] * y + m.InverseOffset[0];
            const double by = m.Inverse[1][0] * x + m.Inverse[1][1] * y + m.InverseOffset[1];
            EXPECT_NEAR(bx, p.X, 1e-8) << "corner " << c;
            EXPECT_NEAR(by, p.Y, 1e-8) << "corner " << c;
        }
    }
}

TEST(SampleValues, SidesThreeThirtyAndAHundred) {
    const struct {
        int Side;
        int Values;
        int64_t Samples;
    } cases[] = {{3, 2, 4}, {30, 40, 1600}, {100, 141, 19881}, {65, 90, 8100}, {135, 191, 36481}};
    for (const auto& c : cases) {
        const auto side = static_cast<int16_t>(c.Side);
        EXPECT_EQ(host::SampleValues(side), c.Values) << c.Side;
        const FrameState square = Frame(0, 0, c.Side, c.Side, real::Zero);
        EXPECT_EQ(host::ExplainMap(square, square).Samples, c.Samples) << c.Side;
    }
}

class ProgramTest : public ::testing::Test {
  protected:
    FakeHost host;
    machine::Machine m{host, "/nonexistent-directory-for-tests"};

    void SetUp() override { control::ResetProgram(); }
    void TearDown() override {
        control::WatchTransfers(nullptr);
        display::Observer = nullptr;
    }

    // Runs fn inside the machine in the graphics mode.
    template <typename Fn>
    void InGraphics(Fn fn) {
        ASSERT_EQ(machine::Run(m,
                               [&] {
                                   display::SetMode(true, 0x12);
                                   fn();
                               }),
                  0);
    }
};

// The transfer's own loop decides: the GetPixel calls of one TransferRegion
// against the count, for every target width from 3 to 300.
TEST_F(ProgramTest, SampleCountsAreTheTransfersOwn) {
    static int reads;
    display::Observer = [](bool put, int16_t, int16_t, uint8_t) { reads += put ? 0 : 1; };
    InGraphics([] {
        for (int side = 3; side <= 300; ++side) {
            control::SourceFrame = Frame(0, 0, 20, 20, real::Zero);
            control::TargetFrame = Frame(10, 10, side, 3, Turn(side % 9 - 4));
            reads = 0;
            transfer::TransferRegion();
            const host::ExplainedMap map =
                host::ExplainMap(control::SourceFrame, control::TargetFrame);
            EXPECT_EQ(map.Samples, reads) << "width " << side;
            EXPECT_EQ(map.VSamples, 2);
        }
    });
}

// The corner rule for any frame gives what the frame cursor computes, and
// the exact corners lie within a pixel of it.
TEST_F(ProgramTest, CornerPointsAreTheCursors) {
    InGraphics([] {
        for (int turn : {0, 1, -1, 7, -13, 26, 52, 80, -105}) {
            for (const auto& [w, h] : {std::pair{100, 100}, {5, 300}, {321, 7}, {3, 3}}) {
                control::CurrentFrame = Frame(-50 + turn, 200 - turn, w, h, Turn(turn));
                frame::Point expected[4];
                frame::ComputeCorners(expected);
                const host::ExplainedFrame f =
                    host::ExplainFrame(control::CurrentFrame, display::AspectRatio);
                for (int k = 0; k < 4; ++k) {
                    SCOPED_TRACE(testing::Message()
                                 << "turn " << turn << ", " << w << "x" << h << ", P" << k);
                    EXPECT_EQ(f.CornerPoints[k].X, expected[k].X);
                    EXPECT_EQ(f.CornerPoints[k].Y, expected[k].Y);
                    EXPECT_LE(std::abs(f.Corners[k].X - expected[k].X), 1.0);
                    EXPECT_LE(std::abs(f.Corners[k].Y - expected[k].Y), 1.0);
                }
            }
        }
    });
}

// Forwards to the explainer and keeps the screen as the transfer left it,
// before the redraw.
class AfterTransfer final : public control::TransferWatcher {
  public:
    explicit AfterTransfer(host::Explainer& e) : e_(e) {}
    std::span<host::TransferSample> TransferBegins(const FrameState& s,
                                                   const FrameState& t) override {
        return e_.TransferBegins(s, t);
    }
    void TransferEnds(size_t samples) override {
        e_.TransferEnds(samples);
        machine::RenderScreen(machine::Current(), Screen, machine::BlinkPhase::Visible);
    }
    machine::Screen Screen;

  private:
    host::Explainer& e_;
};

using testing_support::Key;

bool SameSample(const host::TransferSample& a, const host::TransferSample& b) {
    return a.SourceX == b.SourceX && a.SourceY == b.SourceY && a.TargetX == b.TargetX &&
           a.TargetY == b.TargetY && a.Colour == b.Colour;
}

// In place of a picture: colours 0 to 14 over the whole screen, painted
// into the planes at the key loop's first wait.
void PaintAtFirstGraphicsWait(machine::Machine& machine, bool& painted) {
    if (!control::CurrentStatus().InKeyLoop || painted) {
        return;
    }
    painted = true;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint32_t h = (static_cast<uint32_t>(x) * 0x9E3779B1u) ^ (y * 0x85EBCA77u);
            testing_support::SetPlaneColour(machine.Video().Planes, x, y,
                                            static_cast<int>((h ^ (h >> 15)) % 15));
        }
    }
}

std::vector<Key> Repeat(Key key, int n) {
    return std::vector<Key>(static_cast<size_t>(n), key);
}

std::vector<Key> Join(std::initializer_list<std::vector<Key>> parts) {
    std::vector<Key> keys;
    for (const auto& p : parts) {
        keys.insert(keys.end(), p.begin(), p.end());
    }
    return keys;
}

// x, then the source at (0, 0) 100 x 100 fixed, moved to (300, 200), copied.
std::vector<Key> TransferKeys() {
    return Join({{Char('x'), Char(0x0D)},
                 Repeat(Extended(machine::scan::kRight), 60),
                 Repeat(Extended(machine::scan::kDown), 40),
                 {Char(0x0D), Extended(machine::scan::kRight)}});
}

TEST_F(ProgramTest, ExplainerFollowsARun) {
    host::Explainer explainer;
    explainer.SetRecording(host::Explainer::Recording::Replay);
    AfterTransfer watcher(explainer);
    control::WatchTransfers(&watcher);
    std::vector<host::ExplainedState> states;
    bool painted = false;
    host.OnWait = [&](machine::Machine& machine) {
        PaintAtFirstGraphicsWait(machine, painted);
        states.push_back(explainer.Update(control::CurrentStatus()));
        return false;
    };
    const std::vector<Key> keys = TransferKeys();
    host.Keys.assign(keys.begin(), keys.end());
    EXPECT_EQ(machine::Run(m, [] { control::RunProgram(); }), FakeHost::kOutOfKeys);
    ASSERT_EQ(states.size(), keys.size() + 1);

    EXPECT_EQ(states[0].Wait, 1);
    EXPECT_FALSE(states[0].Graphics);
    EXPECT_FALSE(states[0].Frame);
    EXPECT_FALSE(states[0].Source);
    EXPECT_TRUE(states[1].Graphics);
    ASSERT_TRUE(states[1].Frame);
    EXPECT_FALSE(states[1].Source);
    EXPECT_FALSE(states[1].Map);
    // After the first Enter: the source fixed where the frame was, and the
    // map the next Enter applies.
    ASSERT_TRUE(states[2].Source);
    EXPECT_EQ(states[2].Source->X, 0);
    ASSERT_TRUE(states[2].Map);
    const size_t before_copy = keys.size() - 2;  // the wait that hands over the second Enter
    ASSERT_TRUE(states[before_copy].Map);
    EXPECT_EQ(states[before_copy].Frame->X, 300);
    EXPECT_EQ(states[before_copy].Map->Offset[0], 300);
    EXPECT_EQ(states[before_copy].Map->Offset[1], 200);
    EXPECT_FALSE(states[before_copy].LastTransfer);

    // Just after the transfer, and a key later.
    const host::ExplainedState& after = states[before_copy + 1];
    EXPECT_TRUE(after.JustTransferred);
    EXPECT_FALSE(after.Source);
    ASSERT_TRUE(after.LastTransfer);
    EXPECT_EQ(after.LastTransfer->Map.Samples, 19881);
    // An unturned 100 x 100 target writes exactly its 99 x 99 inside.
    EXPECT_EQ(after.LastTransfer->PixelsWritten, 99 * 99);
    EXPECT_FALSE(states[before_copy + 2].JustTransferred);
    EXPECT_TRUE(states[before_copy + 2].LastTransfer);

    // The recording: every sample, and the screen before them; written in
    // order onto that screen, they give the screen the transfer left.
    const host::TransferRecording* r = explainer.LastRecording();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Samples.size(), 19881u);
    EXPECT_EQ(r->Samples.front().SourceX, 1);
    EXPECT_EQ(r->Samples.front().TargetX, 301);
    machine::Screen replayed = r->Before;
    for (const host::TransferSample& s : r->Samples) {
        replayed.Pixels[static_cast<size_t>(s.TargetY) * 640 + s.TargetX] = s.Colour;
    }
    EXPECT_EQ(replayed.Pixels, watcher.Screen.Pixels);
    EXPECT_NE(r->Before.Pixels, watcher.Screen.Pixels);
}

// The room for the largest transfer, prepared at every wait (the page does
// it while idle, perhaps before any key): the recordings are the ones made
// without it, and preparing again after a transfer leaves its recording as
// it was.
TEST_F(ProgramTest, PreparedRoomKeepsRecordings) {
    const std::vector<Key> keys = Join({TransferKeys(),
                                        Repeat(Extended(machine::scan::kPgUp), 3),
                                        {Char(0x0D)},
                                        Repeat(Extended(machine::scan::kLeft), 30),
                                        {Char(0x0D)}});
    host::TransferRecording made[2];
    for (int prepared = 0; prepared < 2; ++prepared) {
        control::ResetProgram();
        host::Explainer explainer;
        explainer.SetRecording(host::Explainer::Recording::Replay);
        AfterTransfer watcher(explainer);
        control::WatchTransfers(&watcher);
        host.Keys.assign(keys.begin(), keys.end());
        bool painted = false;
        host.OnWait = [&](machine::Machine& machine) {
            PaintAtFirstGraphicsWait(machine, painted);
            if (prepared) {
                explainer.PrepareRoom();
            }
            explainer.Update(control::CurrentStatus());
            return false;
        };
        EXPECT_EQ(machine::Run(m, [] { control::RunProgram(); }), FakeHost::kOutOfKeys);
        control::WatchTransfers(nullptr);
        const host::TransferRecording* r = explainer.LastRecording();
        ASSERT_NE(r, nullptr);
        made[prepared] = *r;
        explainer.PrepareRoom();
        ASSERT_EQ(explainer.LastRecording(), r);
        EXPECT_EQ(r->Samples.size(), made[prepared].Samples.size());
        EXPECT_TRUE(std::equal(r->Samples.begin(), r->Samples.end(), made[prepared].Samples.begin(),
                               SameSample));
        // Written in order onto the screen before, they give the one after.
        machine::Screen replayed = r->Before;
        for (const host::TransferSample& sample : r->Samples) {
            replayed.Pixels[static_cast<size_t>(sample.TargetY) * 640 + sample.TargetX] =
                sample.Colour;
        }
        EXPECT_EQ(replayed.Pixels, watcher.Screen.Pixels) << "prepared " << prepared;
    }
    EXPECT_EQ(made[0].Samples.size(), 19881u);
    ASSERT_EQ(made[0].Samples.size(), made[1].Samples.size());
    EXPECT_TRUE(std::equal(made[0].Samples.begin(), made[0].Samples.end(), made[1].Samples.begin(),
                           SameSample));
    EXPECT_EQ(made[0].Before.Pixels, made[1].Before.Pixels);
}

// The same keys with and without a watcher that asks for every sample:
// the same screen, the same tones.
TEST_F(ProgramTest, WatchingChangesNothing) {
    const std::vector<Key> keys = Join({TransferKeys(),
                                        Repeat(Extended(machine::scan::kPgUp), 3),
                                        {Char(0x0D)},
                                        Repeat(Extended(machine::scan::kLeft), 30),
                                        {Char(0x0D)}});
    std::vector<uint8_t> screens[2];
    std::vector<testing_support::Tone> tones[2];
    for (int watched = 0; watched < 2; ++watched) {
        control::ResetProgram();
        host::Explainer explainer;
        explainer.SetRecording(host::Explainer::Recording::Replay);
        control::WatchTransfers(watched ? &explainer : nullptr);
        host.Keys.assign(keys.begin(), keys.end());
        host.Tones.clear();
        bool painted = false;
        host.OnWait = [&](machine::Machine& machine) {
            PaintAtFirstGraphicsWait(machine, painted);
            explainer.Update(control::CurrentStatus());
            return false;
        };
        EXPECT_EQ(machine::Run(m, [] { control::RunProgram(); }), FakeHost::kOutOfKeys);
        machine::Screen screen;
        machine::RenderScreen(m, screen, machine::BlinkPhase::Visible);
        screens[watched] = screen.Pixels;
        tones[watched] = host.Tones;
        EXPECT_EQ(display::Observer, nullptr);
        if (watched) {
            ASSERT_TRUE(explainer.State().LastTransfer);
            EXPECT_GT(explainer.State().LastTransfer->PixelsWritten, 0);
        }
        control::WatchTransfers(nullptr);
    }
    EXPECT_EQ(screens[0], screens[1]);
    EXPECT_EQ(tones[0], tones[1]);
    EXPECT_EQ(tones[1].size(), 2u);
}

// Frames alone (the default): the transfer's frames and map, no samples
// asked for, no pixels counted, nothing to replay.
TEST_F(ProgramTest, FramesAloneAskForNoSamples) {
    host::Explainer explainer;
    static size_t room, written;
    room = written = 1;
    struct Counting final : control::TransferWatcher {
        host::Explainer* E;
        std::span<host::TransferSample> TransferBegins(const FrameState& s,
                                                       const FrameState& t) override {
            const auto asked = E->TransferBegins(s, t);
            room = asked.size();
            return asked;
        }
        void TransferEnds(size_t samples) override {
            written = samples;
            E->TransferEnds(samples);
        }
    } counting;
    counting.E = &explainer;
    control::WatchTransfers(&counting);
    host.OnWait = [&](machine::Machine&) {
        explainer.Update(control::CurrentStatus());
        return false;
    };
    const std::vector<Key> keys = TransferKeys();
    host.Keys.assign(keys.begin(), keys.end());
    EXPECT_EQ(machine::Run(m, [] { control::RunProgram(); }), FakeHost::kOutOfKeys);
    EXPECT_EQ(room, 0u);
    EXPECT_EQ(written, 0u);
    ASSERT_TRUE(explainer.State().LastTransfer);
    EXPECT_EQ(explainer.State().LastTransfer->PixelsWritten, -1);
    EXPECT_EQ(explainer.State().LastTransfer->Map.Samples, 19881);
    EXPECT_EQ(explainer.LastRecording(), nullptr);
}

}  // namespace
