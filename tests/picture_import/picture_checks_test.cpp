// The one size check and the alpha step that every reader and the web page
// share.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "picture_import/convert/convert.hpp"

namespace {

using picture_import::kMaxPixels;
using picture_import::kMaxWholePixels;

// The empty reason stands for success, since a passing check's Error() is compared with it too.
// Most pairs straddle a cap: 16384x16384 is exactly 2^28 pixels and passes, one more row is
// refused. The smaller cap is pinned the same way at 8192x8192, which is 2^26. The reason must
// quote both sides as they were given, negative ones included.
TEST(PictureChecks, SizesWithinTheCapsOnly) {
    struct Case {
        long long Width;
        long long Height;
        long long Max;
        const char* Reason;
    };
    const long long side = 1LL << 14;  // a square of 2^28 pixels
    const Case cases[] = {
        {1, 1, kMaxPixels, ""},
        {0, 10, kMaxPixels, "the picture is empty (0x10)"},
        {10, -1, kMaxPixels, "the picture is empty (10x-1)"},
        {side, side, kMaxPixels, ""},
        {side, side + 1, kMaxPixels, "the picture is too large (16384x16385)"},
        {kMaxPixels, 1, kMaxPixels, ""},
        {1, kMaxPixels + 1, kMaxPixels, "the picture is too large (1x268435457)"},
        // Sides whose product overflows 64 bits.
        {1LL << 40, 1LL << 40, kMaxPixels,
         "the picture is too large (1099511627776x1099511627776)"},
        {side / 2, side / 2, kMaxWholePixels, ""},
        {side / 2 + 1, side / 2, kMaxWholePixels, "the picture is too large (8193x8192)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " of " << c.Max);
        EXPECT_EQ(picture_import::CheckSize(c.Width, c.Height, c.Max).Error(), c.Reason);
    }
}

// Each channel becomes value * alpha / 255, rounded to the nearest whole number. The last pixel
// tells rounding from truncation: at alpha 1 its blue is 250 / 255 = 0.98 and must come out as 1,
// while 20 / 255 = 0.08 goes to 0.
TEST(PictureChecks, RgbaFromElsewhereGoesOverBlack) {
    const std::vector<std::uint8_t> rgba = {
        255, 128, 0,   255,  // opaque
        255, 128, 0,   0,    // transparent: black
        200, 100, 51,  128,  // half: 200 * 128 / 255 = 100.4, 100 * 128 / 255 = 50.2, 25.6
        10,  20,  250, 1,
    };
    const auto read = picture_import::FromRgba(rgba.data(), 2, 2);
    ASSERT_TRUE(read) << read.Error();
    ASSERT_EQ(read->Width, 2);
    ASSERT_EQ(read->Height, 2);
    const std::vector<picture_import::Rgb> want = {
        {255, 128, 0}, {0, 0, 0}, {100, 50, 26}, {0, 0, 1}};
    EXPECT_EQ(read->Pixels, want);
}

// Refused on the size alone, before a pixel is read: there are none here.
TEST(PictureChecks, RgbaBeyondTheWholePictureCapIsRefusedUnread) {
    struct Case {
        int Width;
        int Height;
        const char* Reason;
    };
    const Case cases[] = {
        {8193, 8192, "the picture is too large (8193x8192)"},
        {0, 5, "the picture is empty (0x5)"},
        {5, -2, "the picture is empty (5x-2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reason);
        // The null pointer is part of the test: reading even one pixel before the size check would
        // dereference it.
        const auto read = picture_import::FromRgba(nullptr, c.Width, c.Height);
        EXPECT_FALSE(read);
        EXPECT_EQ(read.Error(), c.Reason);
    }
}

}  // namespace
