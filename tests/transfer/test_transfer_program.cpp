// The transfer inside the running program: keys drive the key loop, the
// frame cursor lies on the target's outline while the transfer reads, and
// the redraw afterwards puts back what the cursor covered.
#include <gtest/gtest.h>

#include <vector>

#include "control/control.hpp"
#include "machine/machine.hpp"
#include "screen.hpp"
#include "shared/frames.hpp"
#include "support/fake_host.hpp"
#include "transfer/transfer.hpp"

namespace {

using testing_support::Char;
using testing_support::Extended;
using testing_support::FakeHost;
using testing_support::Tone;
using transfer_test::kHeight;
using transfer_test::kWidth;
using transfer_test::PictureColour;
using transfer_test::Screen;

constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kLeft = 0x4B, kRight = 0x4D, kPgUp = 0x49;

// On the outline of a frame of 100 by 100 at (x, 0), unturned.
bool OnOutline(int frame_x, int x, int y) {
    return ((x == frame_x || x == frame_x + 100) && y >= 0 && y <= 100) ||
           ((y == 0 || y == 100) && x >= frame_x && x <= frame_x + 100);
}

// The picture as the program holds it: the test paints it once the start
// frame is drawn, leaving that frame's outline to the colours the cursor
// saved there (0, from the mode set's clearing).
int Picture(int x, int y) {
    return OnOutline(0, x, y) ? 0 : PictureColour(x, y);
}

class TransferProgramTest : public ::testing::Test {
  protected:
    FakeHost host;
    machine::Machine m{host, "/nonexistent-directory-for-tests"};
    std::vector<Screen> waits;  // the screen each time the key loop waits

    // The title key, then keys; the run ends when they run out.
    void RunWith(const std::vector<testing_support::Key>& keys) {
        control::ResetProgram();
        host.Keys.assign(1, Char('x'));
        host.Keys.insert(host.Keys.end(), keys.begin(), keys.end());
        host.OnWait = [this](machine::Machine& machine) {
            if (machine.Bios().VideoMode == 0x12) {
                if (waits.empty()) {
                    for (int y = 0; y < kHeight; ++y) {
                        for (int x = 0; x < kWidth; ++x) {
                            if (!OnOutline(0, x, y)) {
                                transfer_test::SetColour(machine.Video(), x, y, Picture(x, y));
                            }
                        }
                    }
                }
                waits.emplace_back(machine.Video());
            }
            return false;
        };
        ASSERT_EQ(machine::Run(m, [] { control::RunProgram(); }), FakeHost::kOutOfKeys);
    }

    static std::vector<testing_support::Key> Keys(std::vector<testing_support::Key> keys,
                                                  testing_support::Key key, int count) {
        keys.insert(keys.end(), count, key);
        return keys;
    }
};

// Source the start frame, target 50 pixels to the right, then one step
// left: the target's left edge, column 50, lies inside the source, so the
// sample that reads it takes the cursor's colour 15 to column 100.
TEST_F(TransferProgramTest, CursorOnTheTargetOutlineIsReadAndPutBackAfterwards) {
    auto keys = Keys({Char(kEnter)}, Extended(kRight), 10);
    keys.push_back(Char(kEnter));
    keys.push_back(Extended(kLeft));
    RunWith(keys);
    EXPECT_EQ(host.Tones, (std::vector<Tone>{{1000, 10}}));
    ASSERT_EQ(waits.size(), 14u);  // Enter, 10 moves, Enter, Left, and the end
    // Rows 1 to 99 of the target, by offset n from its left edge: a row
    // reads n, written n - 50 before it, except at n = 50.
    auto target = [](int n, int y) {
        while (n > 50) {
            n -= 50;
        }
        return n == 50 ? 15 : Picture(n, y);
    };
    const Screen& shown = waits.back();
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            int expected = Picture(x, y);
            if (OnOutline(45, x, y)) {
                expected = 15;
            } else if (x >= 51 && x <= 149 && y >= 1 && y <= 99) {
                expected = target(x - 50, y);
            }
            wrong += shown(x, y) != expected ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(shown(100, 50), 15);
    EXPECT_EQ(shown(50, 50), Picture(50, 50));
}

// A turned target: sample points also land on its outline. The transfer is
// replayed on the screen as it stood before the second Enter; the program's
// screen must equal that, except that the old outline shows the picture
// again and the moved cursor is drawn.
TEST_F(TransferProgramTest, TurnedTargetOutlineGetsThePictureBackAfterTheRedraw) {
    auto keys = Keys({Char(kEnter)}, Extended(kRight), 10);
    keys = Keys(keys, Extended(kPgUp), 3);
    keys.push_back(Char(kEnter));
    keys.push_back(Extended(kLeft));
    RunWith(keys);
    EXPECT_EQ(host.Tones, (std::vector<Tone>{{1000, 10}}));
    ASSERT_EQ(waits.size(), 17u);
    const Screen& before = waits[14];  // as the second Enter is read
    const Screen& shown = waits.back();

    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            transfer_test::SetColour(m.Video(), x, y, before(x, y));
        }
    }
    ASSERT_EQ(machine::Run(m, [] { transfer::TransferRegion(); }), 0);
    const Screen replayed(m.Video());

    // The picture has no 15, so before the transfer only the cursor does.
    auto outline = [&](int x, int y) { return before(x, y) == 15; };
    auto moved = [&](int x, int y) { return x + 5 < kWidth && outline(x + 5, y); };
    int outline_written = 0, cursor_read = 0, wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            outline_written += outline(x, y) && replayed(x, y) != 15 ? 1 : 0;
            cursor_read += !outline(x, y) && replayed(x, y) == 15 ? 1 : 0;
            int expected = replayed(x, y);
            if (moved(x, y)) {
                expected = 15;
            } else if (outline(x, y)) {
                expected = Picture(x, y);
            }
            wrong += shown(x, y) != expected ? 1 : 0;
        }
    }
    EXPECT_GT(outline_written, 0);
    EXPECT_GT(cursor_read, 0);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
