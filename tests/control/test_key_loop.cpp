// The key loop end to end in a machine: start-up, the key table, the
// capture toggle and the ways the program ends.
#include <gtest/gtest.h>

#include <cstring>

#include "control/control.hpp"
#include "display/display.hpp"
#include "machine/machine.hpp"
#include "machine/scan_codes.hpp"
#include "shared/frames.hpp"
#include "support/fake_host.hpp"

namespace {

using testing_support::Char;
using testing_support::Extended;
using testing_support::FakeHost;

using machine::scan::kDown;
using machine::scan::kLeft;
using machine::scan::kPgDn;
using machine::scan::kPgUp;
using machine::scan::kRight;
using machine::scan::kUp;

// Compares the six stored bytes, so a value that rounds differently in its last bit does not
// match.
bool SameReal(real::Real a, real::Real b) {
    return std::memcmp(a.Bytes, b.Bytes, 6) == 0;
}

// Each test gets a new host and machine, but the frames and CaptureSource are globals that carry
// over, so RunWith resets them first. The host is declared before the machine because the machine
// is built on it and members are constructed in that order.
class KeyLoopTest : public ::testing::Test {
  protected:
    FakeHost host;
    machine::Machine m{host, "/nonexistent-directory-for-tests"};

    // Runs the program with a key to leave the title screen, then keys.
    int RunWith(std::vector<testing_support::Key> keys) {
        control::ResetProgram();
        host.Keys.assign(1, Char('x'));
        host.Keys.insert(host.Keys.end(), keys.begin(), keys.end());
        // The result tells how the run ended: 0 after Esc, 255 after a break, kOutOfKeys when the
        // program asks for a key beyond the script.
        return machine::Run(m, [] { control::RunProgram(); });
    }
};

TEST_F(KeyLoopTest, StartFrameAndLimitsAfterStartUp) {
    EXPECT_EQ(RunWith({}), FakeHost::kOutOfKeys);
    const FrameState& f = control::CurrentFrame;
    EXPECT_EQ(f.X, 0);
    EXPECT_EQ(f.Y, 0);
    EXPECT_EQ(f.Width, 100);
    EXPECT_EQ(f.Height, 100);
    EXPECT_TRUE(SameReal(f.Sine, real::Zero));
    EXPECT_EQ(display::MaxX, 639);
    EXPECT_EQ(display::MaxY, 479);
    EXPECT_EQ(m.Bios().VideoMode, 0x12);
    EXPECT_TRUE(control::CaptureSource);
}

TEST_F(KeyLoopTest, ArrowsMoveAndShiftArrowsResize) {
    RunWith({Extended(kRight), Extended(kRight), Extended(kDown), Extended(kLeft), Extended(kUp),
             Extended(kUp), Extended(kRight, true), Extended(kDown, true), Extended(kDown, true),
             Extended(kLeft, true), Extended(kLeft, true)});
    const FrameState& f = control::CurrentFrame;
    // Each arrow counts 5: X is 5 + 5 - 5, Y is 5 - 5 - 5 and may go negative, Width is 100 + 5 -
    // 5 - 5, Height is 100 + 5 + 5.
    EXPECT_EQ(f.X, 5);
    EXPECT_EQ(f.Y, -5);
    EXPECT_EQ(f.Width, 95);
    EXPECT_EQ(f.Height, 110);
}

TEST_F(KeyLoopTest, SidesShrinkOnlyWhileTheyStayAboveTwo) {
    // Nineteen presses take 100 down to 5; the other eleven would give 0 and are refused.
    RunWith(std::vector<testing_support::Key>(30, Extended(kLeft, true)));
    EXPECT_EQ(control::CurrentFrame.Width, 5);
    // 8 shrinks to 3; 7 stays.
    RunWith({Extended(kUp, true)});
    // Set by hand, since steps of 5 from 100 never reach 8 or 7. The key goes straight to
    // HandleKey because RunWith would reset the frame.
    control::CurrentFrame.Height = 8;
    host.Keys = {Extended(kUp, true)};
    machine::Run(m, [] {
        // The loop has no exit of its own: ReadKey ends the run once the host has no more keys.
        for (;;) {
            control::HandleKey(machine::ReadKey());
        }
    });
    EXPECT_EQ(control::CurrentFrame.Height, 3);
    control::CurrentFrame.Height = 7;
    host.Keys = {Extended(kUp, true)};
    machine::Run(m, [] {
        for (;;) {
            control::HandleKey(machine::ReadKey());
        }
    });
    EXPECT_EQ(control::CurrentFrame.Height, 7);
}

TEST_F(KeyLoopTest, GrowthStopsWhereTheOutlineWouldPassTheSaveBuffer) {
    // 160 presses bring 100 to 900 and the last 40 do nothing. The second run starts from 100 by
    // 100 again, so each side grows against the other's starting length.
    RunWith(std::vector<testing_support::Key>(200, Extended(kRight, true)));
    EXPECT_EQ(control::CurrentFrame.Width, 900);
    RunWith(std::vector<testing_support::Key>(200, Extended(kDown, true)));
    EXPECT_EQ(control::CurrentFrame.Height, 900);
}

TEST_F(KeyLoopTest, PageKeysTurnByTheRotationStepAndShiftTurnsNothing) {
    RunWith({Extended(kPgUp), Extended(kPgUp), Extended(kPgDn)});
    const FrameState& f = control::CurrentFrame;
    // The sum follows the order of the key presses, since rounding could make it differ from a
    // single RotationStep in the last bit.
    EXPECT_TRUE(SameReal(f.Angle, (real::Zero + control::RotationStep + control::RotationStep) -
                                      control::RotationStep));
    EXPECT_TRUE(SameReal(f.Sine, real::Sin(f.Angle)));
    EXPECT_TRUE(SameReal(f.Cosine, real::Cos(f.Angle)));

    RunWith({Extended(kPgUp, true), Extended(kPgDn, true), Extended(machine::scan::kHome, true)});
    EXPECT_TRUE(SameReal(control::CurrentFrame.Angle, real::Zero));
}

TEST_F(KeyLoopTest, KeysOutsideTheTableOnlyRedraw) {
    RunWith({Char('a'), Char('7'), Char(0x09), Char(0x08), Extended(machine::scan::kF1),
             Extended(machine::scan::kHome), Extended(machine::scan::kEnd),
             Extended(machine::scan::kIns), Extended(machine::scan::kDel)});
    const FrameState& f = control::CurrentFrame;
    EXPECT_EQ(f.X, 0);
    EXPECT_EQ(f.Y, 0);
    EXPECT_EQ(f.Width, 100);
    EXPECT_EQ(f.Height, 100);
}

TEST_F(KeyLoopTest, ShiftStateIsReadWhenTheKeyIsHandled) {
    // Typed with Shift, handled after Shift was released: a move.
    host.LiveShift = 0;
    // LiveShift, once set, decides over the Shift state given with the key.
    RunWith({Extended(kRight, true)});
    EXPECT_EQ(control::CurrentFrame.X, 5);
    EXPECT_EQ(control::CurrentFrame.Width, 100);
    // Typed without Shift, handled while it is held: a resize.
    host.LiveShift = machine::kRightShiftFlag;
    RunWith({Extended(kRight)});
    EXPECT_EQ(control::CurrentFrame.X, 0);
    EXPECT_EQ(control::CurrentFrame.Width, 105);
}

TEST_F(KeyLoopTest, EnterPairsStoreSourceThenTargetAndStartAgain) {
    RunWith({Char(0x0D), Extended(kRight), Char(0x0D), Extended(kDown), Char(0x0D)});
    // The first Enter stores (0,0) as source, the second (5,0) as target, and the third, after
    // Down, a new source at (5,5). That leaves a pair half done, so CaptureSource is false.
    EXPECT_EQ(control::SourceFrame.X, 5);
    EXPECT_EQ(control::SourceFrame.Y, 5);
    EXPECT_EQ(control::TargetFrame.X, 5);
    EXPECT_EQ(control::TargetFrame.Y, 0);
    EXPECT_FALSE(control::CaptureSource);
}

TEST_F(KeyLoopTest, EscEndsWithZeroInTextModeInEitherCaptureState) {
    EXPECT_EQ(RunWith({Char(0x1B)}), 0);
    EXPECT_EQ(m.Bios().VideoMode, 0x03);
    EXPECT_EQ(RunWith({Char(0x0D), Char(0x1B)}), 0);
    EXPECT_EQ(m.Bios().VideoMode, 0x03);
    EXPECT_EQ(m.Text()[0].Char, 0x20);  // the mode set cleared the screen
}

TEST_F(KeyLoopTest, BreakEndsWith255InTheGraphicsMode) {
    int waits = 0;
    host.OnWait = [&](machine::Machine& machine) {
        // Wait 1 is the title screen and wait 2 the first Right; the break comes at wait 3, before
        // the second Right is handled, so X ends at 5.
        if (++waits == 3) {
            machine.Keys().RequestBreak();
            return true;
        }
        return false;
    };
    EXPECT_EQ(RunWith({Extended(kRight), Extended(kRight)}), 255);
    EXPECT_EQ(m.Bios().VideoMode, 0x12);
    EXPECT_EQ(control::CurrentFrame.X, 5);
}

TEST_F(KeyLoopTest, StatusTellsWhatTheNextEnterDoesAndWhereTheFrameIs) {
    control::ResetProgram();
    EXPECT_EQ(machine::Run(m, [] { control::RunProgram(); }), FakeHost::kOutOfKeys);
    EXPECT_FALSE(control::CurrentStatus().InKeyLoop);  // still on the title screen

    RunWith({Extended(kRight), Extended(kDown, true), Extended(kPgUp), Extended(kPgUp)});
    control::Status s = control::CurrentStatus();
    EXPECT_TRUE(s.InKeyLoop);
    EXPECT_FALSE(s.SourceFixed);
    EXPECT_EQ(s.X, 5);
    EXPECT_EQ(s.Y, 0);
    EXPECT_EQ(s.Width, 100);
    EXPECT_EQ(s.Height, 105);
    // Two steps of 0.06 radians are about 6.8755 degrees; the tolerance allows for rounding in the
    // six-byte angle.
    EXPECT_NEAR(s.AngleDegrees, 2 * 0.06 * 180 / 3.14159265358979, 1e-6);

    RunWith({Extended(kPgDn), Char(0x0D)});
    s = control::CurrentStatus();
    EXPECT_TRUE(s.SourceFixed);
    // One turn down from zero gives about -3.4377 degrees: the angle goes negative and does not
    // wrap to 356.56.
    EXPECT_NEAR(s.AngleDegrees, -0.06 * 180 / 3.14159265358979, 1e-6);
    RunWith({Char(0x0D), Char(0x0D)});
    EXPECT_FALSE(control::CurrentStatus().SourceFixed);  // the pair is done
}

}  // namespace
