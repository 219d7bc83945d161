// The affine region transfer on its own: frames set directly, a test
// picture in the planes, and the screen and the pixel calls checked after
// one TransferRegion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "control/control.hpp"
#include "display/display.hpp"
#include "machine/machine.hpp"
#include "pixel_calls.hpp"
#include "screen.hpp"
#include "shared/frames.hpp"
#include "support/fake_host.hpp"
#include "transfer/transfer.hpp"

namespace {

using pixel_calls::Call;
using testing_support::Tone;
using transfer_test::Frame;
using transfer_test::kHeight;
using transfer_test::kWidth;
using transfer_test::PictureColour;
using transfer_test::Screen;
using transfer_test::Turn;

class TransferTest : public ::testing::Test {
  protected:
    testing_support::FakeHost host;
    machine::Machine m{host, "/nonexistent-directory-for-tests"};

    void SetUp() override {
        control::ResetProgram();
        ASSERT_EQ(machine::Run(m, [] { display::SetMode(true, 0x12); }), 0);
    }

    // paints(x, y) gives the colour, or -1 to leave the pixel as it is.
    void Paint(const std::function<int(int, int)>& paints) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const int colour = paints(x, y);
                if (colour >= 0) {
                    transfer_test::SetColour(m.Video(), x, y, colour);
                }
            }
        }
    }
    void PaintPicture() { Paint(PictureColour); }

    // One transfer with its pixel calls recorded.
    void Transfer(const FrameState& source, const FrameState& target) {
        control::SourceFrame = source;
        control::TargetFrame = target;
        const pixel_calls::Recorder recorder;
        ASSERT_EQ(machine::Run(m, [] { transfer::TransferRegion(); }), 0);
    }

    // The calls as sample points: each a GetPixel followed by its PutPixel.
    std::vector<std::pair<Call, Call>> Samples() const {
        const auto& calls = pixel_calls::Recorder::Calls();
        std::vector<std::pair<Call, Call>> samples;
        EXPECT_EQ(calls.size() % 2, 0u);
        for (size_t i = 0; i + 1 < calls.size(); i += 2) {
            EXPECT_FALSE(calls[i].Put) << "call " << i;
            EXPECT_TRUE(calls[i + 1].Put) << "call " << i + 1;
            EXPECT_EQ(calls[i + 1].Color, calls[i].Color) << "call " << i + 1;
            samples.push_back({calls[i], calls[i + 1]});
        }
        return samples;
    }

    static std::set<std::pair<int, int>> Written(const std::vector<std::pair<Call, Call>>& s) {
        std::set<std::pair<int, int>> written;
        for (const auto& sample : s) {
            written.insert({sample.second.X, sample.second.Y});
        }
        return written;
    }
};

TEST_F(TransferTest, EqualUnturnedFramesCopyTheInsideAndBeep) {
    PaintPicture();
    const Screen before(m.Video());
    Transfer(Frame(0, 0, 100, 100), Frame(300, 200, 100, 100));
    const Screen after(m.Video());
    EXPECT_EQ(Samples().size(), 141u * 141u);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= 301 && x <= 399 && y >= 201 && y <= 299;
            const int expected = inside ? before(x - 300, y - 200) : before(x, y);
            wrong += after(x, y) != expected ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Written(Samples()).size(), 99u * 99u);
    EXPECT_EQ(host.Tones, (std::vector<Tone>{{1000, 10}}));
    EXPECT_EQ(m.ClockMs(), 10);
}

// A sample log holds what the pixel calls show, in their order, and
// changes no pixel; a room too small takes the first samples and no more.
// Overlapping turned frames (later samples read what earlier ones wrote),
// frames partly off the screen, and a target wider than the table of u.
TEST_F(TransferTest, SampleLogIsThePixelCalls) {
    const std::pair<FrameState, FrameState> cases[] = {
        {Frame(40, 60, 120, 90, Turn(-3)), Frame(100, 80, 200, 150, Turn(5))},
        {Frame(500, 400, 200, 120, Turn(9)), Frame(-40, 430, 90, 160, Turn(-20))},
        {Frame(10, 10, 30, 4), Frame(-300, 300, 1200, 4, Turn(1))},
    };
    for (const auto& [source, target] : cases) {
        SCOPED_TRACE(testing::Message() << "target " << target.X << "," << target.Y);
        PaintPicture();
        Transfer(source, target);
        const auto expected = Samples();
        const Screen unlogged(m.Video());
        ASSERT_GT(expected.size(), 100u);
        for (const size_t room_size : {expected.size() + 1, expected.size() / 2}) {
            PaintPicture();
            std::vector<transfer::Sample> room(room_size);
            transfer::SampleLog log{room};
            transfer::Log = &log;
            Transfer(source, target);
            transfer::Log = nullptr;
            EXPECT_EQ(Samples().size(), expected.size());
            EXPECT_EQ(Screen(m.Video()), unlogged);
            ASSERT_EQ(log.Written, std::min(room_size, expected.size()));
            int wrong = 0;
            for (size_t i = 0; i < log.Written; ++i) {
                const transfer::Sample& got = room[i];
                const auto& [get, put] = expected[i];
                wrong += got.SourceX != get.X || got.SourceY != get.Y || got.TargetX != put.X ||
                                 got.TargetY != put.Y || got.Colour != put.Color
                             ? 1
                             : 0;
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// After each row, and only then, the transfer gives up its time slice: a
// host that shows the screen then shows whole rows, all of those so far.
TEST_F(TransferTest, GivesUpItsTimeSliceAfterEveryRow) {
    PaintPicture();
    std::vector<size_t> calls_at_busy;
    host.OnBusy = [&] { calls_at_busy.push_back(pixel_calls::Recorder::Calls().size()); };
    Transfer(Frame(0, 0, 100, 100), Frame(300, 200, 100, 100));
    ASSERT_EQ(host.Busies, 141);
    for (size_t row = 0; row < calls_at_busy.size(); ++row) {
        EXPECT_EQ(calls_at_busy[row], (row + 1) * 141 * 2) << "row " << row;
    }
}

// Unturned frames of equal size: how many sample values a side gets, and
// which columns and rows are written. Sides of 7k + 2 put the exact last
// value 1 + k * 0.7 on the limit, and the running sum decides.
struct Side {
    int Length;
    int Values;      // sample values along it
    int LastOffset;  // last written column or row from X or Y
};
constexpr Side k100{100, 141, 99}, k135{135, 191, 134}, k30{30, 40, 28}, k65{65, 90, 63},
    k50{50, 69, 49}, k3{3, 2, 2};

class SideTest : public TransferTest, public testing::WithParamInterface<std::pair<Side, Side>> {};

TEST_P(SideTest, DecidesSampleCountAndLastColumn) {
    const auto& [w, h] = GetParam();
    PaintPicture();
    const Screen before(m.Video());
    Transfer(Frame(400, 300, w.Length, h.Length), Frame(20, 30, w.Length, h.Length));
    const auto samples = Samples();
    EXPECT_EQ(samples.size(), static_cast<size_t>(w.Values * h.Values));
    std::set<int> columns;
    std::set<int> rows;
    for (const auto& [get, put] : samples) {
        columns.insert(put.X - 20);
        rows.insert(put.Y - 30);
    }
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(*columns.begin(), 1);
    EXPECT_EQ(*columns.rbegin(), w.LastOffset);
    EXPECT_EQ(columns.size(), static_cast<size_t>(w.LastOffset));
    EXPECT_EQ(*rows.begin(), 1);
    EXPECT_EQ(*rows.rbegin(), h.LastOffset);
    EXPECT_EQ(rows.size(), static_cast<size_t>(h.LastOffset));
    const Screen after(m.Video());
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x - 20;
            const int dy = y - 30;
            const bool inside = dx >= 1 && dx <= w.LastOffset && dy >= 1 && dy <= h.LastOffset;
            wrong += after(x, y) != (inside ? before(400 + dx, 300 + dy) : before(x, y));
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, SideTest,
                         testing::Values(std::pair{k100, k30}, std::pair{k30, k100},
                                         std::pair{k135, k65}, std::pair{k65, k135},
                                         std::pair{k50, k3}, std::pair{k3, k50}));

// Our cosine of 0 is exactly 1, so unrotated halves round away from P0.
TEST_F(TransferTest, UnturnedHalvesGoToThePixelFartherFromTheCorner) {
    ASSERT_TRUE(real::Cos(real::Zero) == real::One);
    PaintPicture();
    Transfer(Frame(200, 200, 5, 10), Frame(20, 20, 10, 10));
    const auto samples = Samples();
    ASSERT_EQ(samples.size(), 12u * 12u);
    // u = 1, 1.7, ..., 4.5 (exact), ..., 8.7 along the first row.
    const int expected[12] = {1, 2, 2, 3, 4, 5, 5, 6, 7, 7, 8, 9};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(samples[i].second.X - 20, expected[i]) << "sample " << i;
        EXPECT_EQ(samples[i].second.Y, 21);
    }
    // WidthRatio 0.5 at u = 1 reads us = 0.5.
    EXPECT_EQ(samples[0].first.X, 201);
    EXPECT_EQ(samples[0].first.Y, 201);
}

class TurnTest : public TransferTest, public testing::WithParamInterface<int> {};

using SameFrameTest = TurnTest;
TEST_P(SameFrameTest, AsSourceAndTargetChangesNothing) {
    const int turn = GetParam();
    PaintPicture();
    const Screen before(m.Video());
    const FrameState frame = Frame(200, 150, 120, 90, Turn(turn));
    Transfer(frame, frame);
    const auto samples = Samples();
    EXPECT_GT(samples.size(), 10000u);
    for (const auto& [get, put] : samples) {
        ASSERT_EQ(std::make_pair(get.X, get.Y), std::make_pair(put.X, put.Y));
    }
    EXPECT_TRUE(Screen(m.Video()) == before);
}

INSTANTIATE_TEST_SUITE_P(Turns, SameFrameTest, testing::Values(0, 3, -8, 40));

// The target overlaps the source 5 pixels to its right, so reads beyond
// the first five columns of a row pick up what this transfer wrote.
TEST_F(TransferTest, OverlapFiveToTheRightRepeatsTheFirstFivePixels) {
    PaintPicture();
    const Screen before(m.Video());
    Transfer(Frame(100, 100, 100, 100), Frame(105, 100, 100, 100));
    const Screen after(m.Video());
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int j = x - 105;
            const bool inside = j >= 1 && j <= 99 && y >= 101 && y <= 199;
            wrong += after(x, y) != (inside ? before(100 + 1 + (j - 1) % 5, y) : before(x, y));
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A smaller source, by half in both directions or in one: the same
// 99 x 99 target pixels are written, each source pixel filling a patch.
class SmallerSourceTest : public TransferTest,
                          public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(SmallerSourceTest, FillsTheSameTargetPixelsInPatches) {
    const auto& [sw, sh] = GetParam();
    PaintPicture();
    const Screen before(m.Video());
    Transfer(Frame(0, 0, sw, sh), Frame(300, 200, 100, 100));
    const auto samples = Samples();
    const auto written = Written(samples);
    EXPECT_EQ(written.size(), 99u * 99u);
    EXPECT_EQ(*written.begin(), std::make_pair(301, 201));
    EXPECT_EQ(*written.rbegin(), std::make_pair(399, 299));
    // Target offset j lies within half a pixel of a sample value u; its
    // source is the pixel nearest to u * ratio.
    const double rx = sw / 100.0, ry = sh / 100.0;
    const Screen after(m.Video());
    int wrong = 0;
    for (int i = 1; i <= 99; ++i) {
        for (int j = 1; j <= 99; ++j) {
            bool found = false;
            for (int b = static_cast<int>(i * ry) - 1; b <= static_cast<int>(i * ry) + 2; ++b) {
                for (int a = static_cast<int>(j * rx) - 1; a <= static_cast<int>(j * rx) + 2; ++a) {
                    found = found || (a >= 0 && b >= 0 && std::abs(a - j * rx) <= 0.5 * rx + 0.5 &&
                                      std::abs(b - i * ry) <= 0.5 * ry + 0.5 &&
                                      after(300 + j, 200 + i) == before(a, b));
                }
            }
            wrong += found ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0);
    std::set<int> columns, rows;
    for (const auto& [get, put] : samples) {
        columns.insert(get.X);
        rows.insert(get.Y);
    }
    EXPECT_GE(columns.size(), static_cast<size_t>(sw - 1));
    EXPECT_LE(columns.size(), static_cast<size_t>(sw));
    EXPECT_GE(rows.size(), static_cast<size_t>(sh - 1));
    EXPECT_LE(rows.size(), static_cast<size_t>(sh));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallerSourceTest,
                         testing::Values(std::pair{50, 50}, std::pair{100, 50},
                                         std::pair{50, 100}));

// The source unturned, the target turned: every pixel whose centre lies
// inside the sample grid is written, with the colour of the source pixel
// at (about) the same local coordinates.
using TurnedTargetTest = TurnTest;
TEST_P(TurnedTargetTest, IsCoveredAndShowsTheSourceTurned) {
    const int turn = GetParam();
    // Colours 1 to 15 left of x 200, 0 where the target goes.
    Paint([](int x, int y) { return x < 200 ? 1 + PictureColour(x, y) % 15 : -1; });
    const Screen before(m.Video());
    const int sx = 40, sy = 100, tx = 420, ty = 240, w = 100, h = 80;
    const FrameState target = Frame(tx, ty, w, h, Turn(turn));
    Transfer(Frame(sx, sy, w, h), target);
    const Screen after(m.Video());
    const double c = real::ToDouble(target.Cosine);
    const double s = real::ToDouble(target.Sine);
    int inside = 0, unwritten = 0, wrong = 0;
    for (int y = 100; y < 380; ++y) {
        for (int x = 280; x < 560; ++x) {
            const double dx = x - tx, dy = y - ty;
            const double u = dx * c - dy * s;
            const double v = dx * s + dy * c;
            // The last sample value lies within 0.7 below the limit.
            if (u < 1 || v < 1 || u > w - 1.7 || v > h - 1.7) {
                continue;
            }
            ++inside;
            if (after(x, y) == 0) {
                ++unwritten;
                continue;
            }
            bool found = false;
            for (int b = static_cast<int>(v) - 2; b <= static_cast<int>(v) + 2; ++b) {
                for (int a = static_cast<int>(u) - 2; a <= static_cast<int>(u) + 2; ++a) {
                    found = found || (std::abs(a - u) <= 1.25 && std::abs(b - v) <= 1.25 &&
                                      after(x, y) == before(sx + a, sy + b));
                }
            }
            wrong += found ? 0 : 1;
        }
    }
    EXPECT_GT(inside, 7000);
    EXPECT_EQ(unwritten, 0);
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Turns, TurnedTargetTest, testing::Values(1, 4, -1, -9, 26, -52));

// Both frames turned alike: the map is a pure shift, since source and
// target offsets are the same rounded values.
using EqualTurnsTest = TurnTest;
TEST_P(EqualTurnsTest, CopyByAShift) {
    const int turn = GetParam();
    PaintPicture();
    const Screen before(m.Video());
    Transfer(Frame(100, 240, 100, 80, Turn(turn)), Frame(400, 240, 100, 80, Turn(turn)));
    const auto written = Written(Samples());
    const Screen after(m.Video());
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool hit = written.count({x, y}) != 0;
            wrong += after(x, y) != (hit ? before(x - 300, y) : before(x, y));
        }
    }
    EXPECT_GT(written.size(), 7000u);
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Turns, EqualTurnsTest, testing::Values(5, -13));

// Sides of 1 or 2 give no sample value; a target off the screen is read
// but not written. Either way the tone sounds.
struct NothingWrittenCase {
    FrameState Target;
    bool NoSample;
};

class NothingWrittenTest : public TransferTest,
                           public testing::WithParamInterface<NothingWrittenCase> {};

TEST_P(NothingWrittenTest, StillBeeps) {
    const NothingWrittenCase& c = GetParam();
    PaintPicture();
    const Screen before(m.Video());
    Transfer(Frame(0, 0, 100, 100), c.Target);
    EXPECT_EQ(Samples().empty(), c.NoSample);
    EXPECT_TRUE(Screen(m.Video()) == before);
    EXPECT_EQ(host.Tones, (std::vector<Tone>{{1000, 10}}));
}

// Frames made when the cases are listed, before any fixture: Frame and Turn
// need nothing of the machine.
INSTANTIATE_TEST_SUITE_P(
    Targets, NothingWrittenTest,
    testing::Values(NothingWrittenCase{Frame(300, 200, 1, 50), true},
                    NothingWrittenCase{Frame(300, 200, 50, 2), true},
                    NothingWrittenCase{Frame(2, 2, 2, 2), true},
                    NothingWrittenCase{Frame(700, 100, 100, 100), false},
                    NothingWrittenCase{Frame(-300, -300, 100, 100, Turn(7)), false},
                    NothingWrittenCase{Frame(100, 500, 30, 30, Turn(-3)), false}));

class ZeroSideTest : public TransferTest,
                     public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(ZeroSideTest, EndsWithRunTimeError200) {
    const auto& [w, h] = GetParam();
    control::SourceFrame = Frame(0, 0, 100, 100);
    control::TargetFrame = Frame(300, 200, w, h);
    EXPECT_EQ(machine::Run(m, [] { transfer::TransferRegion(); }), 200);
    EXPECT_EQ(host.Console.rfind("Runtime error 200 at ", 0), 0u) << host.Console;
    EXPECT_TRUE(host.Tones.empty());
}

INSTANTIATE_TEST_SUITE_P(Sides, ZeroSideTest,
                         testing::Values(std::pair{0, 100}, std::pair{100, 0}));

}  // namespace
