// Mode limits and pixel access over the emulated planes.
#include <gtest/gtest.h>

#include <cstring>

#include "display/display.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "support/fake_host.hpp"
#include "support/planes.hpp"

namespace {

// Each test starts in mode 0x12 with a cleared 640 by 480 screen. The variables of display are
// global and outlive the fixture, so SetUp calls Reset before it sets the mode.
class DisplayTest : public ::testing::Test {
  protected:
    testing_support::FakeHost host;
    machine::Machine m{host, "."};

    void SetUp() override {
        display::Reset();
        Run([] { display::SetMode(true, 0x12); });
    }
    // Exit code 0 means f ran to its end. A failed ASSERT_EQ returns from Run only, so the calling
    // test goes on.
    void Run(const std::function<void()>& f) { ASSERT_EQ(machine::Run(m, f), 0); }
    // The colour of (x, y) read straight from the planes.
    int PlaneColor(int x, int y) const {
        return testing_support::PlaneColour(m.Video().Planes, x, y);
    }
};

TEST(DisplayModes, TableSetsLimitsAndOtherModesKeepThem) {
    testing_support::FakeHost host;
    machine::Machine m(host, ".");
    display::Reset();
    struct Row {
        uint8_t Mode;
        int MaxX, MaxY;
        real::Real Aspect;
    };
    // 0x12 has to stay last: its limits are the ones that mode 0x03 must leave in place below.
    const Row rows[] = {
        {0x13, 319, 199, real::MakeReal(0x80, 0x55, 0x55, 0x55, 0x55, 0x55)},
        {0x0E, 639, 199, real::MakeReal(0x7F, 0x55, 0x55, 0x55, 0x55, 0x55)},
        {0x10, 639, 349, real::MakeReal(0x80, 0xAB, 0xAA, 0xAA, 0xAA, 0x3A)},
        {0x12, 639, 479, real::One},
    };
    for (const Row& row : rows) {
        machine::Run(m, [&] { display::SetMode(true, row.Mode); });
        EXPECT_EQ(display::MaxX, row.MaxX) << int{row.Mode};
        EXPECT_EQ(display::MaxY, row.MaxY) << int{row.Mode};
        EXPECT_EQ(std::memcmp(display::AspectRatio.Bytes, row.Aspect.Bytes, 6), 0);
    }
    machine::Run(m, [] { display::SetMode(true, 0x03); });
    EXPECT_EQ(display::MaxX, 639);
    EXPECT_EQ(display::MaxY, 479);
    EXPECT_EQ(m.Bios().VideoMode, 0x03);
}

TEST_F(DisplayTest, ModeSetWithoutClearKeepsDisplayMemory) {
    Run([] { display::PutPixel(10, 10, 9); });
    Run([] { display::SetMode(false, 0x12); });
    EXPECT_EQ(PlaneColor(10, 10), 9);
    Run([] { display::SetMode(true, 0x12); });
    EXPECT_EQ(PlaneColor(10, 10), 0);
}

struct ClipCase {
    int16_t X, Y;
    bool Plotted;
};

class ClipTest : public DisplayTest, public testing::WithParamInterface<ClipCase> {};

TEST_P(ClipTest, PutPixelClipsToTheScreenAsUnsigned) {
    const ClipCase& c = GetParam();
    // The whole of the planes is compared, so a clipped pixel that landed at a wrapped address
    // would fail too. The screen starts cleared, so colour 7 shows as a change.
    const auto before = m.Video().Planes;
    Run([&] { display::PutPixel(c.X, c.Y, 7); });
    const bool changed = before != m.Video().Planes;
    EXPECT_EQ(changed, c.Plotted) << c.X << "," << c.Y;
    if (c.Plotted) {
        EXPECT_EQ(PlaneColor(c.X, c.Y), 7);
    }
}

// 639 and 479 are the last column and row on the screen, 640 and 480 the first off it. As
// unsigned, -1 is 65535 and -32768 is 32768, so an upper limit alone catches negative coordinates.
INSTANTIATE_TEST_SUITE_P(Points, ClipTest,
                         testing::Values(ClipCase{639, 479, true}, ClipCase{0, 0, true},
                                         ClipCase{640, 0, false}, ClipCase{0, 480, false},
                                         ClipCase{-1, 0, false}, ClipCase{0, -1, false},
                                         ClipCase{-32768, 5, false}));

TEST_F(DisplayTest, OnlyTheLowFourBitsCountAndNeighboursKeepTheirColours) {
    // Neighbours in the same display byte hold distinct colours in all planes.
    for (int x = 8; x < 16; ++x) {
        Run([&] { display::PutPixel(static_cast<int16_t>(x), 3, static_cast<uint8_t>(x)); });
    }
    // The low four bits of 0x1C are 12; bit 4 is dropped.
    Run([] { display::PutPixel(12, 3, 0x1C); });
    uint8_t read = 0;
    Run([&] { read = display::GetPixel(12, 3); });
    EXPECT_EQ(read, 12);
    for (int x = 8; x < 16; ++x) {
        if (x != 12) {
            EXPECT_EQ(PlaneColor(x, 3), x) << x;
        }
    }
}

TEST_F(DisplayTest, RegistersAfterPlotAndRead) {
    Run([] { display::PutPixel(13, 0, 5); });
    EXPECT_EQ(m.Video().Gc.GraphicsMode, 0x00);
    // Column 13 is pixel 5 of its byte, counted from the left, so the mask left behind is 0x04.
    EXPECT_EQ(m.Video().Gc.BitMask, 0x80 >> 5);
    Run([] {
        machine::OutIndexed(machine::kGraphicsController, machine::kReadMapSelectIndex, 2);
        display::GetPixel(1, 1);
    });
    EXPECT_EQ(m.Video().Gc.GraphicsMode, 0x00);
    EXPECT_EQ(m.Video().Gc.ReadMapSelect, 0);
    // A clipped pixel touches no register.
    Run([] {
        // 0x42 has two bits set, which no single pixel's mask has, so finding it again shows that
        // PutPixel did not write the register.
        machine::OutIndexed(machine::kGraphicsController, machine::kBitMaskIndex, 0x42);
        display::PutPixel(-1, 0, 5);
    });
    EXPECT_EQ(m.Video().Gc.BitMask, 0x42);
}

TEST_F(DisplayTest, GetPixelWrapsThePixelAddressIn16Bits) {
    struct Case {
        int16_t X, Y;
        int SameAsX, SameAsY;
    };
    // The byte address is y * 80 + x / 8 with x as unsigned. 640 gives byte 80, the start of row
    // 1; -1 gives 65535 / 8 = 8191 = 102 * 80 + 31, so column 255 of row 102; -8 is the leftmost
    // pixel of that same byte, column 248.
    const Case cases[] = {{640, 0, 0, 1}, {-1, 0, 255, 102}, {-8, 0, 248, 102}};
    for (const Case& c : cases) {
        Run([&] {
            display::PutPixel(static_cast<int16_t>(c.SameAsX), static_cast<int16_t>(c.SameAsY), 11);
        });
        uint8_t read = 0;
        Run([&] { read = display::GetPixel(c.X, c.Y); });
        EXPECT_EQ(read, 11) << c.X << "," << c.Y;
    }
    // Off-screen rows read the hidden part of the planes and never fail.
    m.Video().Planes[1][38400] = 0x80;
    // Row 480 starts at 480 * 80 = 38400, just past the visible part; row -1 starts at -80, which
    // is 65456 in 16 bits. Plane 1 adds 2 to the colour read and plane 2 adds 4.
    m.Video().Planes[2][65456] = 0x80;
    uint8_t below = 0, above = 0;
    Run([&] {
        below = display::GetPixel(0, 480);
        above = display::GetPixel(0, -1);
    });
    EXPECT_EQ(below, 2);
    EXPECT_EQ(above, 4);
}

TEST_F(DisplayTest, FrontEndsLeaveTheirArgumentsInTheFixedVariables) {
    // The three variables are globals, so they can still be read after the run is over.
    Run([] { display::PutPixel(7, 9, 3); });
    EXPECT_EQ(display::PixelX, 7);
    EXPECT_EQ(display::PixelY, 9);
    EXPECT_EQ(display::PixelColor, 3);
    Run([] { display::GetPixel(7, 9); });
    EXPECT_EQ(display::PixelColor, 3);
}

}  // namespace
