// The movie writer, read back with giflib's decoder: every frame composed
// over the ones before shows exactly the colours of the screen it was
// given, for as long as it was given.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/gif_writer.hpp"

namespace {

using Palette = std::array<std::array<uint8_t, 3>, 16>;

// Steps of 17 spread 16 distinct levels over the full range (15 * 17 = 255), so a wrong index
// always shows as a wrong colour.
Palette Grey() {
    Palette p{};
    for (int k = 0; k < 16; ++k) {
        p[k] = {uint8_t(k * 17), uint8_t(k * 17), uint8_t(k * 17)};
    }
    return p;
}

// The fill is a palette index, not a colour, and must be below 16.
machine::Screen Graphics(const Palette& palette, uint8_t fill) {
    machine::Screen s;
    s.Width = 640;
    s.Height = 480;
    s.Palette = palette;
    s.Pixels.assign(640 * 480, fill);
    return s;
}

// No bounds are checked: x and y must lie within the screen.
void Set(machine::Screen& s, int x, int y, uint8_t colour) {
    s.Pixels[static_cast<size_t>(y) * s.Width + x] = colour;
}

// Resolves each index through the palette to 0xRRGGBB, so that screens compare by what is seen. A
// palette change alone then counts as a difference: index 3 gives 0x333333 in grey and 0xFF0000
// once tinted.
std::vector<uint32_t> Colours(const machine::Screen& s) {
    std::vector<uint32_t> out(s.Pixels.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const auto& c = s.Palette[s.Pixels[i]];
        out[i] = (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
    }
    return out;
}

// The three vectors run in parallel, one entry per image. The ColorMap pointers in Descs belong to
// the library's file object, which Decode closes, so afterwards they only tell whether an image
// had its own table and must not be followed.
struct Decoded {
    std::vector<std::vector<uint32_t>> Frames;  // composed, one per image
    std::vector<int> DelaysCs;
    std::vector<GifImageDesc> Descs;
    bool Loops = false;
};

Decoded Decode(const std::filesystem::path& path) {
    Decoded d;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr);
    if (gif == nullptr) {
        return d;
    }
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 640);
    EXPECT_EQ(gif->SHeight, 480);
    EXPECT_NE(gif->SColorMap, nullptr);
    // One canvas lasts through the loop, so an image that covers only part of the screen leaves
    // the rest as earlier images drew it.
    std::vector<uint32_t> canvas(640 * 480, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            // The length is checked first so that memcmp does not read past a shorter block.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
                d.Loops = true;
            }
        }
        GraphicsControlBlock control{};
        // The call fails for an image without a graphics control block, so this also checks that
        // each one carries its delay.
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        // Composing onto an uncleared canvas is right only under this disposal mode.
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        d.DelaysCs.push_back(control.DelayTime);
        const GifImageDesc& desc = image.ImageDesc;
        d.Descs.push_back(desc);
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        EXPECT_EQ(map->ColorCount, 16);
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[y * desc.Width + x];
                // A transparent pixel lets the earlier frame show through. Without a transparent
                // colour the field is -1, which no index equals.
                if (index == control.TransparentColor) {
                    continue;
                }
                const GifColorType c = map->Colors[index];
                // The image's own coordinates are moved by its corner: the first pixel of an image
                // at left 200, top 100 lands at 100 * 640 + 200 = 64200.
                canvas[(desc.Top + y) * 640 + desc.Left + x] =
                    (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
            }
        }
        d.Frames.push_back(canvas);
    }
    DGifCloseFile(gif, &error);
    return d;
}

// The process id and test name in the directory keep tests that run at the same time from sharing
// files.
class GifMovieTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("gif_movie_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(GifMovieTest, FramesComposeToEveryScreenForItsTime) {
    const Palette grey = Grey();
    Palette tinted = grey;
    tinted[3] = {255, 0, 0};  // colour 3 shows red from the fourth screen on

    machine::Screen first = Graphics(grey, 1);
    machine::Screen second = first;
    for (int y = 100; y <= 120; ++y) {
        Set(second, 200, y, 3);
    }
    // This lone dot stretches the changed area to columns 200 to 250, hence the width of 51
    // expected below; rows 100 to 120 make the height of 21.
    Set(second, 250, 110, 15);
    machine::Screen fourth = second;
    // The pixels stay equal to those of the second screen, so whatever the last frame stores comes
    // from the palette alone.
    fourth.Palette = tinted;

    const auto path = dir_ / "movie.gif";
    {
        host::GifMovie movie(path);
        ASSERT_TRUE(movie.Status().Ok()) << movie.Status().Error();
        movie.AddFrame(first, 0);
        movie.AddFrame(second, 100);
        movie.AddFrame(second, 250);  // nothing changed: the second lasts longer
        movie.AddFrame(fourth, 404);
        const result::Result<void>& finished = movie.Finish(1000);
        EXPECT_TRUE(finished.Ok()) << finished.Error();
    }
    const Decoded d = Decode(path);
    ASSERT_EQ(d.Frames.size(), 3u);
    EXPECT_TRUE(d.Loops);
    // The screens last 100, 304 and 596 ms, which become 10, 30 and 60 hundredths. They add up to
    // 100, the full 1000 ms given to Finish, so rounding loses no time overall.
    EXPECT_EQ(d.DelaysCs, (std::vector<int>{10, 30, 60}));
    EXPECT_EQ(d.Frames[0], Colours(first));
    EXPECT_EQ(d.Frames[1], Colours(second));
    EXPECT_EQ(d.Frames[2], Colours(fourth));
    // Only what changed is stored, and only a changed palette is carried.
    EXPECT_EQ(d.Descs[0].Width, 640);
    EXPECT_EQ(d.Descs[0].Height, 480);
    EXPECT_EQ(d.Descs[0].ColorMap, nullptr);
    EXPECT_EQ(d.Descs[1].Left, 200);
    EXPECT_EQ(d.Descs[1].Top, 100);
    EXPECT_EQ(d.Descs[1].Width, 51);
    EXPECT_EQ(d.Descs[1].Height, 21);
    EXPECT_EQ(d.Descs[1].ColorMap, nullptr);
    EXPECT_EQ(d.Descs[2].Width, 1);  // the red line alone
    EXPECT_EQ(d.Descs[2].Height, 21);
    EXPECT_NE(d.Descs[2].ColorMap, nullptr);
}

// A delay holds 16 bits of hundredths: a wait of 700 s goes on in a frame
// that changes nothing, rather than wrapping round to 44.64 s.
TEST_F(GifMovieTest, LongWaitsGoOnInFramesThatChangeNothing) {
    const machine::Screen first = Graphics(Grey(), 1);
    machine::Screen second = first;
    Set(second, 10, 10, 15);
    const auto path = dir_ / "movie.gif";
    {
        host::GifMovie movie(path);
        movie.AddFrame(first, 0);
        movie.AddFrame(second, 700'000);
        movie.AddFrame(first, 2'000'000);  // 1300 s: two frames more
        EXPECT_TRUE(movie.Finish(2'000'100).Ok());
    }
    const Decoded d = Decode(path);
    // 700 s is 70000 hundredths, split as 65535 + 4465; 1300 s is 130000, split as 65535 + 64465.
    // The last 100 ms give 10.
    EXPECT_EQ(d.DelaysCs, (std::vector<int>{65535, 4465, 65535, 64465, 10}));
    ASSERT_EQ(d.Frames.size(), 5u);
    EXPECT_EQ(d.Frames[1], Colours(first));
    EXPECT_EQ(d.Frames[2], Colours(second));
    EXPECT_EQ(d.Frames[3], Colours(second));
    EXPECT_EQ(d.Frames[4], Colours(first));
}

// The parent directory does not exist, so opening fails in the constructor. Adding a frame and
// finishing must still be possible afterwards, with Finish reporting the failure.
TEST_F(GifMovieTest, AFileThatCannotBeWrittenIsNamed) {
    host::GifMovie movie(dir_ / "missing" / "movie.gif");
    EXPECT_FALSE(movie.Status().Ok());
    EXPECT_NE(movie.Status().Error().find("missing/movie.gif: "), std::string::npos)
        << movie.Status().Error();
    movie.AddFrame(Graphics(Grey(), 0), 0);
    const result::Result<void>& finished = movie.Finish(100);
    EXPECT_FALSE(finished.Ok());
    EXPECT_NE(finished.Error(), "");
}

TEST(MovieFrame, TextDropsEachCellsNinthColumnAndStretchesRows) {
    machine::Screen text;
    text.Width = 720;
    text.Height = 400;
    // With this aspect the text screen has the shape of the 640x480 frame: 720 * 20 to 400 * 27 is
    // 14400 to 10800, or 4 to 3.
    text.PixelAspectX = 20;
    text.PixelAspectY = 27;
    text.Pixels.resize(720 * 400);
    // Each pixel tells its column within the cell and its row band.
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 720; ++x) {
            // Only ninth columns hold 15, since the remainder keeps the others at 14 or below.
            // Bands of 100 rows start at 0, 8, 1 and 9, so a row taken from the wrong band is
            // noticed.
            Set(text, x, y, static_cast<uint8_t>(x % 9 == 8 ? 15 : (x % 9 + y / 100 * 8) % 15));
        }
    }
    const machine::Screen frame = host::MovieFrame(text);
    ASSERT_EQ(frame.Width, 640);
    ASSERT_EQ(frame.Height, 480);
    struct Case {
        int X, Y, SourceX, SourceY;
    };
    // Column x comes from x / 8 * 9 + x % 8, so 17 reads 19 and 639 reads 718. Row y comes from y
    // * 400 / 480 rounded down: 119 reads 99 and 120 reads 100, on either side of a band edge,
    // where a slip of one row would show.
    for (const Case c : {Case{0, 0, 0, 0}, Case{7, 0, 7, 0}, Case{8, 0, 9, 0}, Case{639, 0, 718, 0},
                         Case{0, 119, 0, 99}, Case{0, 120, 0, 100}, Case{17, 479, 19, 399}}) {
        EXPECT_EQ(frame.Pixels[c.Y * 640 + c.X], text.Pixels[c.SourceY * 720 + c.SourceX])
            << c.X << "," << c.Y;
    }
    for (int x = 0; x < 640; ++x) {
        EXPECT_NE(frame.Pixels[x], 15) << "a ninth column at " << x;
    }

    // A graphics screen already at 640x480 must pass through with its pixels unchanged.
    const machine::Screen graphics = Graphics(Grey(), 7);
    EXPECT_EQ(host::MovieFrame(graphics).Pixels, graphics.Pixels);
}

}  // namespace
