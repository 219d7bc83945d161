// The frame cursor: corners, the line walk, and save/draw/restore keeping
// the picture intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "control/control.hpp"
#include "display/display.hpp"
#include "frame/frame.hpp"
#include "machine/machine.hpp"
#include "machine/scan_codes.hpp"
#include "shared/frames.hpp"
#include "support/fake_host.hpp"

namespace {

using Points = std::vector<std::pair<int, int>>;

// Each test gets its own machine on a fake host, with the program reset and mode 0x12 (640 x 480,
// 16 colours) set. The frame functions take their frame from control::CurrentFrame and keep the
// corners and saved points in globals of namespace frame, so a test sets the frame, calls them
// inside Run and reads the globals or the screen afterwards.
class FrameTest : public ::testing::Test {
  protected:
    testing_support::FakeHost host;
    machine::Machine m{host, "."};

    void SetUp() override {
        control::ResetProgram();
        Run([] { display::SetMode(true, 0x12); });
    }
    // ASSERT_EQ returns only from this function, so after a failed run the calling test still goes
    // on.
    void Run(const std::function<void()>& f) { ASSERT_EQ(machine::Run(m, f), 0); }

    // Sine and Cosine are stored beside Angle, so all three have to be filled from the same angle.
    static void SetFrame(int x, int y, int w, int h, real::Real angle) {
        FrameState& f = control::CurrentFrame;
        f.X = static_cast<int16_t>(x);
        f.Y = static_cast<int16_t>(y);
        f.Width = static_cast<int16_t>(w);
        f.Height = static_cast<int16_t>(h);
        f.Angle = angle;
        f.Sine = real::Sin(angle);
        f.Cosine = real::Cos(angle);
    }
    // A picture in which neighbouring pixels differ.
    void PaintPicture() {
        Run([] {
            for (int y = 0; y < 480; ++y) {
                for (int x = 0; x < 640; ++x) {
                    // Steps of 7 across and 3 down, modulo 15, give colours 0 to 14, so a colour
                    // put back one pixel off shows up in a comparison.
                    display::PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y),
                                      static_cast<uint8_t>((x * 7 + y * 3) % 15));
                }
            }
        });
    }
    std::vector<uint8_t> Snapshot() {
        std::vector<uint8_t> colors(640 * 480);
        Run([&] {
            for (int y = 0; y < 480; ++y) {
                for (int x = 0; x < 640; ++x) {
                    colors[y * 640 + x] =
                        display::GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
                }
            }
        });
        return colors;
    }
    // The points a walk visits, in order. A walk steps by one along its
    // major axis each time, so from its start the drawn pixels form a path
    // in which each point has one unvisited neighbour: the next one.
    Points Walk(int x1, int y1, int x2, int y2) {
        // The planes must hold this walk's pixels alone; those of an earlier walk would upset the
        // count below.
        Run([&] { display::SetMode(true, 0x12); });
        Run([&] {
            // SaveIndex counts from 1, hence the - 1 below. The two passes over the line together
            // advance it once per point and leave one drawn pixel per point.
            frame::SaveIndex = 1;
            frame::WalkLine(0, static_cast<int16_t>(x1), static_cast<int16_t>(y1),
                            static_cast<int16_t>(x2), static_cast<int16_t>(y2));
            frame::WalkLine(1, static_cast<int16_t>(x1), static_cast<int16_t>(y1),
                            static_cast<int16_t>(x2), static_cast<int16_t>(y2));
        });
        const int count = frame::SaveIndex - 1;
        std::set<std::pair<int, int>> drawn;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                // A row takes 80 bytes, with the leftmost of eight pixels in the high bit: (10,
                // 10) is byte 801, mask 0x20. Only plane 0 is read, so the drawing colour must
                // have bit 0 set.
                if (m.Video().Planes[0][y * 80 + x / 8] & (0x80 >> (x % 8))) {
                    drawn.insert({x, y});
                }
            }
        }
        // A point drawn twice or off the screen would make the set smaller than the count, so Walk
        // suits only lines wholly on the screen.
        EXPECT_EQ(static_cast<int>(drawn.size()), count);
        Points visited;
        if (count == 0) {
            return visited;
        }
        std::pair<int, int> at{x1, y1};
        EXPECT_TRUE(drawn.count(at));
        visited.push_back(at);
        while (static_cast<int>(visited.size()) < count) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const std::pair<int, int> next{at.first + dx, at.second + dy};
                    if ((dx || dy) && drawn.count(next) &&
                        std::find(visited.begin(), visited.end(), next) == visited.end()) {
                        visited.push_back(next);
                        at = next;
                        found = true;
                    }
                }
            }
            // Without the break a gap in the path would keep the outer loop running forever; the
            // caller gets the part found so far.
            if (!found) {
                ADD_FAILURE() << "walk broke after point " << visited.size();
                break;
            }
        }
        return visited;
    }
};

TEST_F(FrameTest, WalkLineVisitsTheStartFirstAndNeverTheEnd) {
    EXPECT_EQ(Walk(10, 10, 13, 13), (Points{{10, 10}, {11, 11}, {12, 12}}));
    // The ideal y at x = 11, 12, 13 is 10.5, 11, 11.5, and the halves go to 11 and 12, away from
    // the start.
    EXPECT_EQ(Walk(10, 10, 14, 12), (Points{{10, 10}, {11, 11}, {12, 11}, {13, 12}}));
    EXPECT_EQ(Walk(10, 10, 10, 13), (Points{{10, 10}, {10, 11}, {10, 12}}));
    EXPECT_EQ(Walk(10, 10, 12, 11), (Points{{10, 10}, {11, 11}}));
    // The same line walked backwards passes (11, 10) instead of (11, 11), because a half again
    // rounds away from the start. A restore must therefore walk each edge in the direction in
    // which it was saved.
    EXPECT_EQ(Walk(12, 11, 10, 10), (Points{{12, 11}, {11, 10}}));
    EXPECT_TRUE(Walk(10, 10, 10, 10).empty());
}

TEST_F(FrameTest, SlantedEdgeStaysOnItsLineAndEndsNextToItsEndPoint) {
    struct Edge {
        int X1, Y1, X2, Y2;
    };
    // The first four edges are the sides of the turned frame in TurnedFrameCorners, in walk order;
    // the last is steep, with y as its major axis (380 against 350).
    const Edge edges[] = {{200, 200, 300, 194},
                          {300, 194, 306, 294},
                          {306, 294, 206, 300},
                          {206, 300, 200, 200},
                          {50, 400, 400, 20}};
    for (const Edge& e : edges) {
        const Points points = Walk(e.X1, e.Y1, e.X2, e.Y2);
        // This has to stop the test on a mismatch, since back() on an empty path is undefined.
        ASSERT_EQ(static_cast<int>(points.size()),
                  std::max(std::abs(e.X2 - e.X1), std::abs(e.Y2 - e.Y1)));
        const auto [lx, ly] = points.back();
        EXPECT_LE(std::abs(lx - e.X2), 1);
        EXPECT_LE(std::abs(ly - e.Y2), 1);
        // Every point lies within half a pixel of the ideal line along the
        // minor axis.
        const double dx = e.X2 - e.X1, dy = e.Y2 - e.Y1;
        for (const auto& [x, y] : points) {
            // The divisor is the larger difference, so it is not zero. On the first edge x = 250
            // gives 200 + 50 * -6 / 100 = 197. The 1e-9 lets exact halves pass despite rounding in
            // the doubles.
            if (std::abs(dx) >= std::abs(dy)) {
                EXPECT_LE(std::abs(e.Y1 + (x - e.X1) * dy / dx - y), 0.5 + 1e-9) << x;
            } else {
                EXPECT_LE(std::abs(e.X1 + (y - e.Y1) * dx / dy - x), 0.5 + 1e-9) << y;
            }
        }
    }
}

TEST_F(FrameTest, StartFrameHas400PointsInWalkOrder) {
    PaintPicture();
    SetFrame(0, 0, 100, 100, real::Zero);
    Run([] { frame::SaveFrame(); });
    // Each of the four edges gives 100 points and leaves its end to the next edge, so no corner is
    // saved twice; the index then stands one past 400.
    EXPECT_EQ(frame::SaveIndex, 401);
    const frame::Point expected[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frame::Corners[i].X, expected[i].X);
        EXPECT_EQ(frame::Corners[i].Y, expected[i].Y);
    }
    auto color = [](int x, int y) { return (x * 7 + y * 3) % 15; };
    // The buffer itself is indexed from 0. The top edge fills 0 to 99, the right 100 to 199, the
    // bottom, going left, 200 to 299, and the left, going up, 300 to 399, which ends at (0, 1).
    EXPECT_EQ(frame::SaveBuffer[0], color(0, 0));
    EXPECT_EQ(frame::SaveBuffer[99], color(99, 0));
    EXPECT_EQ(frame::SaveBuffer[100], color(100, 0));
    EXPECT_EQ(frame::SaveBuffer[299], color(1, 100));
    EXPECT_EQ(frame::SaveBuffer[399], color(0, 1));
}

TEST_F(FrameTest, TurnedFrameCorners) {
    SetFrame(200, 200, 100, 100, control::RotationStep);
    frame::Point corners[4];
    Run([&] { frame::ComputeCorners(corners); });
    // The Width edge runs (100, -6) and the Height edge (6, 100); their sum (106, 94) gives the
    // third corner. As y grows downwards, a positive turn lifts the right end.
    const frame::Point expected[4] = {{200, 200}, {300, 194}, {306, 294}, {206, 300}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i].X, expected[i].X) << i;
        EXPECT_EQ(corners[i].Y, expected[i].Y) << i;
    }
    Run([] { frame::SaveFrame(); });
    // The longer difference of each turned edge is still 100, so the count stays at 400.
    EXPECT_EQ(frame::SaveIndex, 401);
}

TEST_F(FrameTest, FullBufferAndOversizedFramesStayInsideTheStore) {
    SetFrame(0, 0, 500, 500, real::Zero);
    Run([] { frame::SaveFrame(); });
    // Four edges of 500 fill the store's 2000 points exactly.
    EXPECT_EQ(frame::SaveIndex, 2001);
    // Beyond 2000 points the rest is neither read into nor restored from
    // outside the store; the sanitizer build checks the bounds.
    SetFrame(0, 0, 900, 900, real::Zero);
    Run([] {
        frame::SaveFrame();
        frame::DrawFrame();
        frame::RestoreFrame();
    });
    // The index counts all 4 * 900 points, including those that have no place in the store.
    EXPECT_EQ(frame::SaveIndex, 3601);
}

TEST_F(FrameTest, DrawThenRestoreLeavesThePictureAsItWas) {
    PaintPicture();
    const auto picture = Snapshot();
    SetFrame(300, 200, 100, 60, control::RotationStep);
    Run([] {
        // Saving comes first; after drawing, the store would take in the outline itself.
        frame::SaveFrame();
        frame::DrawFrame();
    });
    // Without this check a DrawFrame that drew nothing would pass the test.
    EXPECT_NE(Snapshot(), picture);
    Run([] { frame::RestoreFrame(); });
    EXPECT_EQ(Snapshot(), picture);
}

// Drives the key loop's own handling of one key, handed over by host as
// the program waits for it.
void Press(testing_support::FakeHost& host, testing_support::Key key) {
    // The assignment replaces whatever keys were queued, so ReadKey gets exactly this one.
    host.Keys = {key};
    control::HandleKey(machine::ReadKey());
}

TEST_F(FrameTest, RandomMovesResizesAndTurnsNeverHarmThePicture) {
    PaintPicture();
    const auto picture = Snapshot();
    // The frame starts partly left of the screen, so clipped outlines are covered from the first
    // key on.
    SetFrame(-50, 40, 100, 100, real::Zero);
    Run([] {
        frame::SaveFrame();
        frame::DrawFrame();
    });
    // With a fixed seed and plain remainders instead of a library distribution, every run presses
    // the same keys.
    std::mt19937 random(20261222);
    namespace scan = machine::scan;
    const uint8_t scans[] = {scan::kUp,    scan::kDown, scan::kLeft,
                             scan::kRight, scan::kPgUp, scan::kPgDn};
    for (int i = 0; i < 300; ++i) {
        const uint8_t scan = scans[random() % 6];
        const bool shift = random() % 3 == 0;
        Run([&] { Press(host, testing_support::Extended(scan, shift)); });
    }
    // Only the current outline may differ from the picture.
    Run([] { frame::RestoreFrame(); });
    // One RestoreFrame is enough only if each key took away the old outline before saving under
    // the new one.
    EXPECT_EQ(Snapshot(), picture);
}

TEST_F(FrameTest, FrameLeftOfTheScreenLeavesNoTraceOnceMovedOn) {
    PaintPicture();
    const auto picture = Snapshot();
    SetFrame(-50, 100, 100, 100, real::Zero);
    Run([] {
        frame::SaveFrame();
        frame::DrawFrame();
    });
    for (int i = 0; i < 20; ++i) {
        Run([this] { Press(host, testing_support::Extended(machine::scan::kRight)); });
    }
    // Twenty steps of 5 carry the left edge from -50 to 50.
    EXPECT_EQ(control::CurrentFrame.X, 50);
    const auto shown = Snapshot();
    for (int y = 0; y < 480; ++y) {
        // The unturned frame now begins at column 50 and its outline is still drawn, so only the
        // columns left of it must equal the picture.
        for (int x = 0; x < 50; ++x) {
            ASSERT_EQ(shown[y * 640 + x], picture[y * 640 + x]) << x << "," << y;
        }
    }
}

}  // namespace
