#include <gtest/gtest.h>

#include "host/sdl/window.hpp"

namespace host::sdl {
namespace {

struct PlaceCase {
    int Width, Height, AspectX, AspectY, OutputWidth, OutputHeight;
    SDL_Rect Target;
    int PrescaleWidth, PrescaleHeight;
};

// The placement a case asks for, named by the case in a failure.
void ExpectPlaced(const Placement& p, const PlaceCase& c) {
    SCOPED_TRACE(::testing::Message()
                 << c.Width << "x" << c.Height << " in " << c.OutputWidth << "x" << c.OutputHeight);
    EXPECT_EQ(p.Target.x, c.Target.x);
    EXPECT_EQ(p.Target.y, c.Target.y);
    EXPECT_EQ(p.Target.w, c.Target.w);
    EXPECT_EQ(p.Target.h, c.Target.h);
    EXPECT_EQ(p.PrescaleWidth, c.PrescaleWidth);
    EXPECT_EQ(p.PrescaleHeight, c.PrescaleHeight);
}

TEST(Placement, WholeScalesLetterboxedAndTextAtFourToThree) {
    const PlaceCase cases[] = {
        // Graphics: square pixels, the largest whole scale, centred.
        {640, 480, 1, 1, 640, 480, {0, 0, 640, 480}, 0, 0},
        {640, 480, 1, 1, 1280, 960, {0, 0, 1280, 960}, 0, 0},
        {640, 480, 1, 1, 1500, 1000, {110, 20, 1280, 960}, 0, 0},
        {640, 480, 1, 1, 1920, 1080, {320, 60, 1280, 960}, 0, 0},
        {640, 480, 1, 1, 2560, 1440, {320, 0, 1920, 1440}, 0, 0},
        // Text: whole rows, 4/3 of the height wide, by way of a prescale
        // that is a whole multiple of 720 and at least as wide.
        {720, 400, 20, 27, 640, 480, {53, 40, 533, 400}, 720, 400},
        {720, 400, 20, 27, 1280, 960, {106, 80, 1067, 800}, 1440, 800},
        {720, 400, 20, 27, 1920, 1080, {426, 140, 1067, 800}, 1440, 800},
        {720, 400, 20, 27, 2560, 1440, {480, 120, 1600, 1200}, 2160, 1200},
    };
    for (const PlaceCase& c : cases) {
        const Placement p =
            PlaceScreen(c.Width, c.Height, c.AspectX, c.AspectY, c.OutputWidth, c.OutputHeight);
        ExpectPlaced(p, c);
    }
}

TEST(Placement, SmallerThanThePictureStillFits) {
    const Placement p = PlaceScreen(640, 480, 1, 1, 320, 200);
    EXPECT_LE(p.Target.w, 320);
    EXPECT_LE(p.Target.h, 200);
    EXPECT_GE(p.Target.x, 0);
    EXPECT_GE(p.Target.y, 0);
}

TEST(Placement, SharpFillsOneFourToThreeAreaForTextAndGraphics) {
    const PlaceCase cases[] = {
        // Whole multiples go straight, nearest neighbour.
        {640, 480, 1, 1, 640, 480, {0, 0, 640, 480}, 0, 0},
        {640, 480, 1, 1, 1280, 960, {0, 0, 1280, 960}, 0, 0},
        // Otherwise enlarged by whole numbers to at least the area, each
        // direction on its own, then down to it.
        {640, 480, 1, 1, 1080, 810, {0, 0, 1080, 810}, 1280, 960},
        {720, 400, 20, 27, 1080, 810, {0, 0, 1080, 810}, 1440, 1200},
        {640, 480, 1, 1, 1440, 1080, {0, 0, 1440, 1080}, 1920, 1440},
        {720, 400, 20, 27, 1440, 1080, {0, 0, 1440, 1080}, 1440, 1200},
        {720, 400, 20, 27, 800, 600, {0, 0, 800, 600}, 1440, 800},
        // Text in a 640x480 window: smaller across, so only down.
        {720, 400, 20, 27, 640, 480, {0, 0, 640, 480}, 720, 800},
        // Not 4:3: the area is centred in black bars.
        {640, 480, 1, 1, 1500, 1000, {84, 0, 1332, 999}, 1920, 1440},
        {720, 400, 20, 27, 1920, 1080, {240, 0, 1440, 1080}, 1440, 1200},
    };
    for (const PlaceCase& c : cases) {
        const Placement p = PlaceSharp(c.Width, c.Height, c.OutputWidth, c.OutputHeight);
        ExpectPlaced(p, c);
    }
}

TEST(Placement, FirstWindowIsFourToThreeAndTwiceTheScreenWhereThereIsRoom) {
    struct Case {
        int DesktopWidth, DesktopHeight;
        int UsableWidth, UsableHeight;  // what the desktop's panels leave free
        int Width, Height;
    };
    for (const Case c : {
             // 1280x960 (the graphics at 2x) within nine tenths of each side
             Case{1920, 1080, 1920, 1080, 1280, 960},
             Case{1920, 1080, 1920, 1040, 1280, 960},
             Case{1920, 1200, 1920, 1200, 1280, 960},
             // else three quarters of the height, 4:3
             Case{2560, 1440, 2560, 1440, 1440, 1080},
             Case{3840, 2160, 3840, 2160, 2160, 1620},
             Case{1680, 1050, 1680, 1050, 1048, 786},
             Case{1280, 1024, 1280, 1024, 960, 720},  // three quarters of the width
             Case{1280, 800, 1280, 800, 800, 600},
             Case{1080, 1920, 1080, 1920, 808, 606},  // portrait: three quarters of the width
             // no larger than the free part
             Case{1920, 1080, 1920, 900, 1200, 900},
             Case{2560, 1440, 2560, 1000, 1332, 999},
             // at least 640x480
             Case{800, 600, 800, 600, 640, 480},
             Case{320, 200, 320, 200, 640, 480},
         }) {
        const WindowSize size =
            FirstWindowSize(c.DesktopWidth, c.DesktopHeight, c.UsableWidth, c.UsableHeight);
        EXPECT_EQ(size.Width, c.Width) << c.DesktopWidth << "x" << c.DesktopHeight << ", free "
                                       << c.UsableWidth << "x" << c.UsableHeight;
        EXPECT_EQ(size.Height, c.Height) << c.DesktopWidth << "x" << c.DesktopHeight << ", free "
                                         << c.UsableWidth << "x" << c.UsableHeight;
    }
}

}  // namespace
}  // namespace host::sdl
