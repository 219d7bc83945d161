// The window title in words, with the frame's place and an angle brought
// into (-180, 180] degrees.
#include <gtest/gtest.h>

#include "host/sdl/status_title.hpp"

namespace {

using host::sdl::StatusTitle;

// Until the first flag is set the title leaves out the frame, whatever numbers are passed. The
// second flag changes only what Enter is said to do.
TEST(StatusTitle, SaysWhatEnterDoesAndWhereTheFrameIs) {
    EXPECT_EQ(StatusTitle({false, false, 0, 0, 100, 100, 0.0}),
              "affine-demo: press a key to begin");
    EXPECT_EQ(StatusTitle({true, false, 25, -40, 120, 110, 13.75}),
              "affine-demo: Enter fixes the frame as the source - frame at (25, -40), "
              "120x110, turned 13.8 degrees");
    EXPECT_EQ(StatusTitle({true, true, 0, 0, 100, 100, 0.0}),
              "affine-demo: source fixed: Enter copies it into the frame - frame at (0, 0), "
              "100x100, turned 0.0 degrees");
}

TEST(StatusTitle, AnglesComeIntoOneTurn) {
    struct Case {
        double Degrees;
        const char* Shown;
    };
    // The range is open at -180, so -180 shows as 180.0. Rounding must not spoil the result: -0.04
    // becomes 0.0 without a minus sign, and -540.02 + 720 = 179.98 shows as 180.0.
    for (const Case c :
         {Case{-0.04, "0.0"}, Case{-3.44, "-3.4"}, Case{180.0, "180.0"}, Case{-180.0, "180.0"},
          Case{190.0, "-170.0"}, Case{725.0, "5.0"}, Case{-540.02, "180.0"}}) {
        const std::string title = StatusTitle({true, false, 0, 0, 5, 5, c.Degrees});
        // The leading "turned " matters: without it a wanted "170.0" would also match the end of
        // "-170.0".
        const std::string want = std::string("turned ") + c.Shown + " degrees";
        EXPECT_EQ(title.substr(title.size() - want.size()), want) << c.Degrees;
    }
}

TEST(StatusTitle, NoPictureSaysWhereItWasLookedForInPlainAscii) {
    EXPECT_EQ(
        host::sdl::NoPictureTitle("my.pcx", "/home/ada/Bilder", {true, false, 0, 0, 100, 100, 0.0}),
        "affine-demo: no picture: my.pcx is not in /home/ada/Bilder (drop one on the window) - "
        "Enter fixes the frame as the source - frame at (0, 0), 100x100, turned 0.0 degrees");
    // "Fotos/Ärger" in UTF-8: two bytes beyond ASCII.
    const std::string title = host::sdl::NoPictureTitle("my.pcx", "/home/ada/Fotos/\xc3\x84rger",
                                                        {true, true, 0, 0, 100, 100, 0.0});
    // The first 60 characters end just after the replaced letter: each byte beyond ASCII becomes
    // its own question mark, so one two-byte letter gives two.
    EXPECT_EQ(title.substr(0, 60), "affine-demo: no picture: my.pcx is not in /home/ada/Fotos/??");
}

}  // namespace
