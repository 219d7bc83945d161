// The PCX encoder against a decoder written from the format.
#include <gtest/gtest.h>

#include <random>

#include "picture_import/picture_import.hpp"
#include "test_support.hpp"

namespace {

using picture_import::EgaColour;
using picture_import::IndexedImage;
using picture_import::Palette;

// The sixteen entries are all different, so a swapped entry or channel shows up. For i = 5, c is
// 21, or 010101 in binary, giving levels 1, 1, 1; for i = 15 it is 63, giving 3, 3, 3.
Palette AscendingPalette() {
    Palette palette{};
    for (int i = 0; i < 16; ++i) {
        const int c = i * 4 + (i % 4);  // 0, 5, 10, 15, 16, ... spread over the 64
        palette[i] =
            EgaColour{static_cast<std::uint8_t>(c >> 4 & 3), static_cast<std::uint8_t>(c >> 2 & 3),
                      static_cast<std::uint8_t>(c & 3)};
    }
    return palette;
}

// The standard fixes the output of mt19937 for a given seed, and the plain remainder avoids
// library-dependent distributions, so a failing picture can be made again anywhere.
IndexedImage RandomIndexed(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    IndexedImage image{width, height, {}, AscendingPalette()};
    for (int i = 0; i < width * height; ++i) {
        image.Pixels.push_back(static_cast<std::uint8_t>(random() % 16));
    }
    return image;
}

TEST(PcxEncoder, HeaderAndColourMapAreWhatTheLoaderReads) {
    const IndexedImage image = RandomIndexed(13, 3, 1);
    const std::vector<std::uint8_t> file = picture_import::EncodePcx(image);
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(file[0], 10);  // Manufacturer
    EXPECT_EQ(file[1], 5);   // Version
    EXPECT_EQ(file[2], 1);   // Encoding
    EXPECT_EQ(file[3], 1);   // BitsPerPixel
    EXPECT_EQ(file[65], 4);  // NPlanes
    // Words are little-endian. The corners are inclusive, so 13x3 ends at column 12 and row 2, and
    // 13 pixels need (13 + 7) / 8 = 2 bytes per plane row.
    auto word = [&](int at) { return file[at] | file[at + 1] << 8; };
    EXPECT_EQ(word(4), 0);
    EXPECT_EQ(word(6), 0);
    EXPECT_EQ(word(8), 12);
    EXPECT_EQ(word(10), 2);
    EXPECT_EQ(word(66), 2);
    for (int i = 0; i < 16; ++i) {
        const EgaColour want = image.Colours[i];
        // Bytes level x 55h; the loader takes the level from the two top bits.
        EXPECT_EQ(file[16 + 3 * i], want.Red * 0x55) << "entry " << i;
        EXPECT_EQ(file[17 + 3 * i], want.Green * 0x55) << "entry " << i;
        EXPECT_EQ(file[18 + 3 * i], want.Blue * 0x55) << "entry " << i;
        // Rebuilds the level from bits 7 and 6: AAh has 1 and 0 there, giving 2, and 2 * 55h is
        // AAh again.
        EXPECT_EQ(file[16 + 3 * i] >> 7 << 1 | (file[16 + 3 * i] >> 6 & 1), want.Red);
        EXPECT_EQ(picture_import::FromColourMap(picture_import::ToRgb(want)), want);
    }
}

// Row 0, plane 0 holds C5h 3Ah; everything else is 0. A literal of C0h or
// more goes as a run of one, and runs stop at every plane row.
TEST(PcxEncoder, RunsAndLiteralsExactly) {
    IndexedImage image{16, 2, std::vector<std::uint8_t>(32, 0), AscendingPalette()};
    const std::uint8_t plane0[2] = {0xC5, 0x3A};
    // The leftmost pixel is the highest bit of its byte, so C5h sets pixels 0, 1, 5 and 7. An
    // index of 1 touches plane 0 alone.
    for (int x = 0; x < 16; ++x) {
        image.At(x, 0) = (plane0[x / 8] >> (7 - x % 8)) & 1;
    }
    const std::vector<std::uint8_t> file = picture_import::EncodePcx(image);
    const std::vector<std::uint8_t> data(file.begin() + 128, file.end());
    // 3Ah is below C0h and stands for itself, while C5h would be read as a count and needs C1h
    // before it. The three empty planes of row 0 give C2h 00h three times; one run across them
    // would be C6h 00h.
    const std::vector<std::uint8_t> want = {
        0xC1, 0xC5, 0x3A, 0xC2, 0x00, 0xC2, 0x00, 0xC2, 0x00,  // row 0
        0xC2, 0x00, 0xC2, 0x00, 0xC2, 0x00, 0xC2, 0x00,        // row 1
    };
    EXPECT_EQ(data, want);
}

// The count byte for 63 is C0h + 3Fh = FFh, the same as the value. Four planes of two runs, two
// bytes each, therefore make 16 bytes of FFh.
TEST(PcxEncoder, LongRunsSplitAtSixtyThree) {
    // 1008 pixels of colour 15: 126 bytes FFh per plane row, two runs of 63.
    IndexedImage image{1008, 1, std::vector<std::uint8_t>(1008, 15), AscendingPalette()};
    const std::vector<std::uint8_t> file = picture_import::EncodePcx(image);
    const std::vector<std::uint8_t> data(file.begin() + 128, file.end());
    EXPECT_EQ(data, std::vector<std::uint8_t>(16, 0xFF));
}

TEST(PcxEncoder, DecodesBackAtOddSizes) {
    struct Case {
        int Width, Height;
    };
    for (const Case c : {Case{1, 1}, Case{7, 3}, Case{8, 2}, Case{15, 4}, Case{16, 1}, Case{17, 5},
                         Case{100, 9}, Case{616, 432}, Case{617, 433}}) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height);
        // The seed comes from the size, 17005 for 17x5, so each case has its own repeatable
        // picture.
        const IndexedImage image = RandomIndexed(c.Width, c.Height, c.Width * 1000 + c.Height);
        const auto decoded = pcx_test::DecodePcx(picture_import::EncodePcx(image));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->Width, c.Width);
        EXPECT_EQ(decoded->Height, c.Height);
        EXPECT_EQ(decoded->BytesPerLine, (c.Width + 7) / 8);
        EXPECT_FALSE(decoded->RunCrossesPlaneRow);
        // Width 1 leaves seven unused bits in each plane row and 617 leaves seven in its 78th
        // byte; they must be zero.
        EXPECT_FALSE(decoded->PaddingBitsSet);
        EXPECT_TRUE(decoded->Index == image.Pixels);
    }
}

}  // namespace
