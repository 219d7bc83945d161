// The scripted host in a whole run: the shift-flag byte the program reads
// is that of the key the script handed over last.
#include <gtest/gtest.h>

#include "control/control.hpp"
#include "host/headless/headless_host.hpp"
#include "machine/machine.hpp"
#include "shared/frames.hpp"

namespace {

TEST(HeadlessHost, ShiftFlagsAreThoseOfTheKeyHandedOverLast) {
    const result::Result<host::KeyScript> script =
        host::ParseKeyScript("x Shift+Right Shift+Right Right Shift+Down Break");
    ASSERT_TRUE(script.Ok()) << script.Error();
    host::headless::HeadlessHost host(script->Steps, "/nonexistent-directory-for-tests", nullptr);
    machine::Machine m(host, "/nonexistent-directory-for-tests");
    control::ResetProgram();
    EXPECT_EQ(machine::Run(m, [] { control::RunProgram(); }), 255);
    // Two Shift+Right widen, Right moves, Shift+Down heightens.
    EXPECT_EQ(control::CurrentFrame.X, 5);
    EXPECT_EQ(control::CurrentFrame.Width, 100 + 2 * control::ResizeStep);
    EXPECT_EQ(control::CurrentFrame.Height, 100 + control::ResizeStep);
    EXPECT_EQ(host.ShiftFlags(), machine::kLeftShiftFlag);  // kept over the break
}

}  // namespace
