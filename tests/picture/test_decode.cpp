// The planar decoder: window and edge values, masked stores at the edges,
// the run-length stream across plane and picture rows, and the clipping.
#include "picture_fixture.hpp"
#include "support/case_name.hpp"

namespace {

using picture_test::Bytes;
using picture_test::ExpectedPlanes;
using picture_test::FileBytes;
using picture_test::FirstDifference;
using picture_test::MakeHeader;
using picture_test::PictureTest;
using picture_test::RandomLiterals;

using DecodeTest = PictureTest;

// The header's fields come first, then the values the decoder must derive from them.
struct WindowCase {
    const char* Name;
    int Xmin, Ymin, Xmax, Ymax, BytesPerLine;
    int Left, Right, Top, Bottom;
    int FirstColumn, LeftMask, RightMask, VisibleBytes;
};

TEST_F(DecodeTest, WindowAndEdgeValues) {
    // In "unaligned", Xmin 3 and Xmax 20 move right by 24 to 27 and 44. Pixel 27 is bit position 3
    // of column 3, so the left mask is FFh >> 3 = 1Fh; pixel 44 is position 4 of column 5, so the
    // right mask keeps five bits, F8h. Columns 3 to 5 make three visible bytes.
    const WindowCase cases[] = {
        {"origin", 0, 0, 7, 0, 1, 24, 31, 48, 48, 3, 0xFF, 0xFF, 1},
        {"unaligned", 3, 0, 20, 0, 4, 27, 44, 48, 48, 3, 0x1F, 0xF8, 3},
        {"right clip", 0, 0, 799, 0, 100, 24, 639, 48, 48, 3, 0xFF, 0xFF, 77},
        {"bottom clip", 0, 0, 7, 499, 1, 24, 31, 48, 479, 3, 0xFF, 0xFF, 1},
        {"one byte", 1, 0, 6, 0, 3, 25, 30, 48, 48, 3, 0x7F, 0xFE, 1},
        {"two bytes", 0, 0, 15, 0, 4, 24, 39, 48, 48, 3, 0xFF, 0xFF, 2},
        {"narrow lines", 0, 0, 639, 0, 10, 24, 639, 48, 48, 3, 0xFF, 0xFF, 10},
        {"rightmost pixel", 615, 0, 700, 0, 5, 639, 639, 48, 48, 79, 0x01, 0xFF, 1},
        {"left edge", -20, -48, 3, 0, 2, 4, 27, 0, 48, 0, 0x0F, 0xF0, 2},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Four plane rows for each of 480 screen rows is enough data for the tallest window, and a
        // zero byte is a plain literal.
        WritePicture(FileBytes(MakeHeader(c.Xmin, c.Ymin, c.Xmax, c.Ymax, c.BytesPerLine),
                               Bytes(4 * 480 * c.BytesPerLine, 0)));
        Show();
        EXPECT_EQ(picture::WindowLeft, c.Left);
        EXPECT_EQ(picture::WindowRight, c.Right);
        EXPECT_EQ(picture::WindowTop, c.Top);
        EXPECT_EQ(picture::WindowBottom, c.Bottom);
        EXPECT_EQ(picture::FirstColumn, c.FirstColumn);
        EXPECT_EQ(picture::LeftMask, c.LeftMask);
        EXPECT_EQ(picture::RightMask, c.RightMask);
        // The smaller of the window's width in columns and BytesPerLine: "right clip" shows 77 of
        // its 100 bytes, "narrow lines" only the 10 it has.
        EXPECT_EQ(picture::VisibleBytes, c.VisibleBytes);
    }
}

// Rows is counted after clipping: "bottom clip" runs from y = 48 to 479, which makes 432, and a
// window with Ymax below Ymin still draws one.
struct PlacementCase {
    const char* Name;
    int Xmin, Ymin, Xmax, Ymax, BytesPerLine;
    int Rows;  // picture rows drawn, each taking 4 * BytesPerLine bytes
};

// Whole display memory against the placement rule, for windows that touch
// every edge case of the masks and of the clipping; the data is literal
// bytes, so DataPosition tells how much was read.
const PlacementCase kPlacements[] = {
    {"origin", 0, 0, 63, 9, 8, 10},
    {"unaligned", 3, 0, 20, 5, 4, 6},
    {"right clip", 0, 0, 799, 3, 100, 4},
    {"bottom clip", 0, 0, 15, 499, 2, 432},
    {"one byte", 1, 2, 6, 4, 3, 3},
    {"two bytes", 0, 0, 15, 2, 4, 3},
    {"narrow lines", 5, 0, 639, 2, 10, 3},
    {"short lines end under the right mask", 0, 0, 100, 2, 4, 3},
    {"rightmost pixel", 615, 0, 700, 3, 5, 4},
    {"left and top edge", -20, -48, 3, 2, 2, 51},
    {"bottom row", 0, 431, 30, 1000, 4, 1},
    {"ymax below ymin", 0, 10, 31, 5, 4, 1},
    {"full width", -24, -48, 615, 431, 80, 480},
};

class PlacementTest : public DecodeTest, public testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, PutsEveryPixelInsideTheWindowAndNothingElse) {
    const PlacementCase& c = GetParam();
    FillPlanes();
    // A copy, not a reference: it must keep the contents from before the picture is drawn.
    const auto before = m.Video().Planes;
    // More data than the window needs: the rest must stay unread.
    const Bytes data = RandomLiterals(4 * (c.Rows + 3) * c.BytesPerLine, 7);
    WritePicture(FileBytes(MakeHeader(c.Xmin, c.Ymin, c.Xmax, c.Ymax, c.BytesPerLine), data));
    Show();
    const auto expected =
        ExpectedPlanes(before, data, c.Xmin, c.Ymin, c.Xmax, c.Ymax, c.BytesPerLine);
    // Compared as a whole with ==, so that a failure prints the first differing byte and not all
    // of display memory.
    EXPECT_TRUE(m.Video().Planes == expected) << FirstDifference(m.Video().Planes, expected);
    // DataPosition counts within the last block read.
    const int consumed = 4 * c.Rows * c.BytesPerLine;
    // Taking 1 off before the remainder and adding it back makes a block read to its very end give
    // 50000 and not 0. "full width" takes 4 * 480 * 80 = 153600 bytes and ends at 153599 % 50000 +
    // 1 = 3600.
    EXPECT_EQ(picture::DataPosition, consumed <= 50000 ? consumed : (consumed - 1) % 50000 + 1);
}

INSTANTIATE_TEST_SUITE_P(Windows, PlacementTest, testing::ValuesIn(kPlacements),
                         testing_support::ByName());

TEST_F(DecodeTest, TopLeftPixelOfAnOriginPictureIsAt24And48) {
    FillPlanes();
    const int before_left = PlaneColor(23, 48);
    // One byte per plane: only plane 0 has the leftmost bit set.
    WritePicture(FileBytes(MakeHeader(0, 0, 7, 0, 1), {0x80, 0x00, 0x00, 0x00}));
    Show();
    EXPECT_EQ(PlaneColor(24, 48), 1);
    // Clear bits are stored too: a pixel inside the window loses its old colour.
    EXPECT_EQ(PlaneColor(25, 48), 0);
    EXPECT_EQ(PlaneColor(23, 48), before_left);
}

TEST_F(DecodeTest, UnalignedLeftEdgeHidesTheFirstDataPixels) {
    FillPlanes();
    int before[3];
    for (int x = 24; x < 27; ++x) {
        // These three pixels share byte column 3 with pixel 27, the first in the window, so only
        // the left mask protects them.
        before[x - 24] = PlaneColor(x, 48);
    }
    // The row's four bytes would cover columns 3 to 6, but the window ends in column 5, so the
    // fourth must be read and not stored.
    const auto column6 = m.Video().Planes[0][48 * 80 + 6];
    // Data pixel j of the row has colour j (j < 16) in every plane row.
    Bytes data;
    for (int p = 0; p < 4; ++p) {
        Bytes row(4, 0);
        for (int j = 0; j < 16; ++j) {
            // Bit p of the colour goes to plane p: pixel 5 (binary 101) is set in planes 0 and 2.
            if ((j >> p) & 1) {
                row[j / 8] = static_cast<uint8_t>(row[j / 8] | (0x80 >> (j % 8)));
            }
        }
        for (uint8_t b : row) {
            // Only plane 3 needs this: pixels 8 to 15 all have bit 3 set, which makes its second
            // byte FFh.
            if (b >= 0xC0) {
                data.push_back(0xC1);  // a byte of C0h or more travels as a run of one
            }
            data.push_back(b);
        }
    }
    WritePicture(FileBytes(MakeHeader(3, 0, 20, 0, 4), data));
    Show();
    for (int x = 24; x < 27; ++x) {
        EXPECT_EQ(PlaneColor(x, 48), before[x - 24]) << x;
    }
    // Pixel 27 has colour 3, not 0: the hidden data pixels are skipped and the rest do not shift
    // left. The loop stops at 39, where the 16 coloured pixels end.
    for (int x = 27; x < 40; ++x) {
        EXPECT_EQ(PlaneColor(x, 48), x - 24) << x;
    }
    EXPECT_EQ(m.Video().Planes[0][48 * 80 + 6], column6);
}

TEST_F(DecodeTest, RunsCrossPlaneAndPictureRows) {
    // Each picture row takes 4 * 2 = 8 bytes. The run of five AAh fills planes 0 and 1 and half of
    // plane 2, and three literals finish row 0. The run of six BBh then covers planes 0 to 2 of
    // row 1.
    WritePicture(FileBytes(MakeHeader(0, 0, 15, 1, 2),
                           {0xC5, 0xAA, 0x01, 0x02, 0x03, 0xC6, 0xBB, 0x04, 0x05}));
    Show();
    const auto& planes = m.Video().Planes;
    // Byte column 3 is where x = 24 falls, the left edge of a picture with Xmin 0.
    auto at = [&](int p, int row, int k) { return planes[p][(48 + row) * 80 + 3 + k]; };
    const uint8_t row0[4][2] = {{0xAA, 0xAA}, {0xAA, 0xAA}, {0xAA, 0x01}, {0x02, 0x03}};
    const uint8_t row1[4][2] = {{0xBB, 0xBB}, {0xBB, 0xBB}, {0xBB, 0xBB}, {0x04, 0x05}};
    for (int p = 0; p < 4; ++p) {
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(at(p, 0, k), row0[p][k]) << p << "," << k;
            EXPECT_EQ(at(p, 1, k), row1[p][k]) << p << "," << k;
        }
    }
    EXPECT_EQ(picture::DataPosition, 9);
}

TEST_F(DecodeTest, EmptyAndLongestRuns) {
    // C0h consumes its value and yields nothing; FFh yields 63 bytes; a run
    // may have a value of C0h or more.
    Bytes data = {0xC0, 0x77, 0xFF, 0x5A, 0x12,  // plane 0
                  0xFF, 0x01, 0xC0, 0xC0, 0x21,  // plane 1
                  0xC1, 0xC0, 0xFF, 0x02};       // plane 2
    // The same data as it looks decoded, written out by hand: 64 bytes per plane, one full plane
    // row each.
    Bytes stream(63, 0x5A);
    stream.push_back(0x12);
    stream.insert(stream.end(), 63, 0x01);
    stream.push_back(0x21);
    stream.push_back(0xC0);
    stream.insert(stream.end(), 63, 0x02);
    for (uint8_t v = 0; v < 64; ++v) {  // plane 3
        data.push_back(v);
        stream.push_back(v);
    }
    FillPlanes();
    const auto before = m.Video().Planes;
    WritePicture(FileBytes(MakeHeader(0, 0, 511, 0, 64), data));
    Show();
    const auto expected = ExpectedPlanes(before, stream, 0, 0, 511, 0, 64);
    EXPECT_TRUE(m.Video().Planes == expected) << FirstDifference(m.Video().Planes, expected);
    // All 14 + 64 = 78 coded bytes are used, including the values of the two empty runs.
    EXPECT_EQ(picture::DataPosition, data.size());
}

TEST_F(DecodeTest, PendingRunIsDroppedAtTheEnd) {
    FillPlanes();
    const auto before = m.Video().Planes;
    WritePicture(FileBytes(MakeHeader(0, 0, 7, 0, 1), {0xC9, 0xAB, 0x11, 0x22}));
    Show();
    // The window needs one byte for each of four planes, so four of the run's nine bytes are
    // stored.
    const auto expected = ExpectedPlanes(before, Bytes(4, 0xAB), 0, 0, 7, 0, 1);
    EXPECT_TRUE(m.Video().Planes == expected) << FirstDifference(m.Video().Planes, expected);
    // Only the run's count and value were read; the literals 11h and 22h stay untouched.
    EXPECT_EQ(picture::DataPosition, 2);
    EXPECT_EQ(picture::RunCount, 5);
}

TEST_F(DecodeTest, DecodeOnItsOwnStoresNothingForAnUnplaceableHeader) {
    FillPlanes();
    const auto before = m.Video().Planes;
    // DecodePicture is called without ShowPicture, so the header and screen limits it works from
    // are set by hand. Ymax -100 puts the bottom at -100 + 48 = -52, off the screen, whereas in
    // "ymax below ymin" the bottom is 53 and one row is drawn.
    picture::PictureBuffer.Header = MakeHeader(0, 0, 7, -100, 1);
    picture::ScreenMaxX = 639;
    picture::ScreenMaxY = 479;
    Run([] { picture::DecodePicture(); });
    EXPECT_TRUE(m.Video().Planes == before);
}

}  // namespace
