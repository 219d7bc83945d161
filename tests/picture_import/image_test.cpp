// Reading pictures, scaling them and choosing and mapping their colours.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "picture_import/picture_import.hpp"
#include "picture_import/readers/memory_ceiling.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using picture_import::Image;
using picture_import::Rgb;

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A PNG made with libpng's writer from rows already in the colour type's layout.
std::vector<std::uint8_t> MakePng(int width, int height, int colour_type, int depth,
                                  const std::vector<std::vector<std::uint8_t>>& rows,
                                  const std::vector<png_color>& palette = {},
                                  bool interlaced = false) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, depth, colour_type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    std::vector<png_bytep> pointers;
    for (const auto& row : rows) {
        pointers.push_back(const_cast<png_bytep>(row.data()));
    }
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

constexpr Rgb kK{0, 0, 0}, kW{255, 255, 255}, kR{255, 0, 0}, kG{0, 170, 85}, kD{85, 85, 85},
    kL{170, 170, 170};

TEST(ImageReader, EveryFormatGivesThePixels) {
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> File;
        Image Want;
    };
    const Image colour{3, 2, {kR, kG, kW, kK, kD, kL}};
    const Image grey{2, 2, {kK, kD, kL, kW}};
    const Image bitmap{10, 2, {kK, kW, kW, kK, kK, kK, kK, kK, kW, kK,  //
                               kW, kW, kW, kW, kW, kW, kW, kW, kW, kW}};
    const std::vector<Case> cases = {
        {"P6",
         Bytes(std::string("P6 3 2 255\n\xff\x00\x00\x00\xaa\x55\xff\xff\xff"
                           "\x00\x00\x00\x55\x55\x55\xaa\xaa\xaa",
                           29)),
         colour},
        {"P3 with comments and maxval 3",
         Bytes("P3\n# made by hand\n3 2\n3\n3 0 0  0 2 1  3 3 3\n"
               "0 0 0 1 1 1 # the end of a row\n2 2 2\n"),
         colour},
        {"P6 maxval 65535",
         Bytes(std::string("P6 3 2 65535\n") +
               std::string("\xff\xff\0\0\0\0\0\0\xaa\xaa\x55\x55"
                           "\xff\xff\xff\xff\xff\xff\0\0\0\0\0\0"
                           "\x55\x55\x55\x55\x55\x55\xaa\xaa\xaa\xaa\xaa\xaa",
                           36)),
         colour},
        {"P5", Bytes(std::string("P5 2 2 255\n\0\x55\xaa\xff", 15)), grey},
        {"P2 maxval 6", Bytes("P2 2 2 6 0 2 4 6"), grey},
        {"P4", Bytes(std::string("P4\n10 2\n\x9f\x40\x00\x00", 12)), bitmap},
        {"P1 without spaces", Bytes("P1 10 2 1001111101\n0000000000"), bitmap},
        {"PNG RGB",
         MakePng(3, 2, PNG_COLOR_TYPE_RGB, 8,
                 {{255, 0, 0, 0, 170, 85, 255, 255, 255}, {0, 0, 0, 85, 85, 85, 170, 170, 170}}),
         colour},
        {"PNG RGB interlaced",
         MakePng(3, 2, PNG_COLOR_TYPE_RGB, 8,
                 {{255, 0, 0, 0, 170, 85, 255, 255, 255}, {0, 0, 0, 85, 85, 85, 170, 170, 170}}, {},
                 true),
         colour},
        {"PNG grey 8", MakePng(2, 2, PNG_COLOR_TYPE_GRAY, 8, {{0, 85}, {170, 255}}), grey},
        {"PNG grey 16",
         MakePng(2, 2, PNG_COLOR_TYPE_GRAY, 16, {{0, 0, 0x55, 0x55}, {0xaa, 0xaa, 0xff, 0xff}}),
         grey},
        {"PNG grey 2", MakePng(2, 2, PNG_COLOR_TYPE_GRAY, 2, {{0x10}, {0xb0}}), grey},
        {"PNG palette 4",
         MakePng(3, 2, PNG_COLOR_TYPE_PALETTE, 4, {{0x01, 0x20}, {0x34, 0x50}},
                 {{255, 0, 0},
                  {0, 170, 85},
                  {255, 255, 255},
                  {0, 0, 0},
                  {85, 85, 85},
                  {170, 170, 170}}),
         colour},
        // Transparent parts over black: alpha 0 and 2/3 of full.
        {"PNG RGBA",
         MakePng(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {{255, 255, 255, 0, 255, 0, 0, 170}}),
         Image{2, 1, {kK, {170, 0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const picture_import::Result<picture_import::Image> read =
            picture_import::DecodeImage(c.File);
        ASSERT_TRUE(read.Ok()) << read.Error();
        EXPECT_EQ(read->Width, c.Want.Width);
        EXPECT_EQ(read->Height, c.Want.Height);
        EXPECT_TRUE(read->Pixels == c.Want.Pixels);
    }
}

// A file is read as far as its kind can need, never whole first: a PCX
// file as far as the program reads it, a WebP file as far as its header
// says, and a file larger than the memory budget not at all. The large
// files are sparse, so that they take no room.
TEST(ImageReader, FilesAreReadOnlyAsFarAsTheirKindNeeds) {
    pcx_test::ScratchDir dir;
    auto sparse = [&dir](const char* name, const std::string& head, off_t size) {
        const fs::path path = dir / name;
        pcx_test::WriteBytes(path, head);
        fs::resize_file(path, static_cast<std::uintmax_t>(size));
        return path;
    };
    std::string pcx(128, '\0');
    pcx[0] = 10, pcx[1] = 5, pcx[2] = 1;
    const auto large_pcx = picture_import::ReadFileBytes(sparse("a.pcx", pcx, 300000000));
    ASSERT_TRUE(large_pcx.Ok()) << large_pcx.Error();
    EXPECT_EQ(large_pcx->size(), picture_import::kMostPcxBytesRead);
    const auto small_pcx = picture_import::ReadFileBytes(sparse("b.pcx", pcx, 5000));
    ASSERT_TRUE(small_pcx.Ok()) << small_pcx.Error();
    EXPECT_EQ(small_pcx->size(), 5000u);

    // RIFF, 20 bytes after the size, WEBP: the file goes on past them.
    const std::string webp = std::string("RIFF\x14\0\0\0WEBP", 12) + std::string(16, 'x');
    const auto riff = picture_import::ReadFileBytes(sparse("a.webp", webp, 100000));
    ASSERT_TRUE(riff.Ok()) << riff.Error();
    EXPECT_EQ(riff->size(), 28u);

    for (const char* head : {"\x89PNG\r\n\x1a\n", "\xff\xd8\xff\xe0", "GIF89a"}) {
        SCOPED_TRACE(head);
        const auto large = picture_import::ReadFileBytes(sparse("large", head, 300000000));
        EXPECT_FALSE(large.Ok());
        EXPECT_NE(large.Error().find("the file is too large: 300 MB"), std::string::npos)
            << large.Error();
    }
}

// While a ceiling holds, an allocation beyond the budget fails (a decoder
// then gives up, as when memory runs out); outside it the same succeeds.
TEST(ImageReader, TheMemoryCeilingHoldsAllocationsToTheBudget) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow takes the address space";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer's shadow takes the address space";
#endif
#endif
    constexpr std::size_t beyond = 2 * static_cast<std::size_t>(picture_import::kMemoryBudgetBytes);
    auto allocates = [] {
        char* volatile p = static_cast<char*>(std::malloc(beyond));
        const bool got = p != nullptr;
        if (got) {
            p[beyond - 1] = 1;
        }
        std::free(p);
        return got;
    };
    {
        const picture_import::MemoryCeiling ceiling;
        EXPECT_FALSE(allocates());
    }
    EXPECT_TRUE(allocates());
}

TEST(ImageReader, DamagedFilesSayWhy) {
    const std::vector<std::uint8_t> png = MakePng(
        3, 2, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}});
    std::vector<std::uint8_t> huge_chunk(png.begin(), png.begin() + 33);  // signature, IHDR
    for (const char c : std::string("\x44\xff\x00\x87sPLT\x33\x40\xff\x00", 12)) {
        huge_chunk.push_back(static_cast<std::uint8_t>(c));
    }
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> File;
        const char* Reason;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "empty"},
        {"text", Bytes("hello, world\n"), "not a picture that"},
        {"video",
         Bytes(std::string("\0\0\0\x18"
                           "ftypisom\0\0\x02\0isommp41",
                           24)),
         "not a picture that"},
        {"short P6", Bytes("P6 3 2 255\n\x01\x02"), "ends early"},
        {"short P2", Bytes("P2 2 2 255 1 2 3"), "ends early"},
        {"no height", Bytes("P6 3"), "header"},
        {"zero width", Bytes("P5 0 2 255\n"), "empty"},
        {"sample above maxval", Bytes("P2 1 1 7 9"), "maxval"},
        {"maxval too big", Bytes("P5 1 1 70000\n\0\0"), "maxval"},
        {"PBM with a 2", Bytes("P1 2 1 0 2"), "0 and 1"},
        {"cut PNG", std::vector<std::uint8_t>(png.begin(), png.begin() + 40), "PNG"},
        // A chunk whose length runs past the end of the file (the PNG fuzz
        // target's seed regress_chunk_length holds its allocations in check).
        {"chunk longer than the file", huge_chunk, "ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const picture_import::Result<picture_import::Image> read =
            picture_import::DecodeImage(c.File);
        EXPECT_FALSE(read.Ok());
        EXPECT_NE(read.Error().find(c.Reason), std::string::npos) << read.Error();
    }
}

TEST(Scaling, FitsTheVisibleScreenKeepingTheAspect) {
    struct Case {
        int Width, Height;
        picture_import::Size Want;
    };
    for (const Case c :
         {Case{616, 432, {616, 432}}, Case{70, 46, {616, 405}}, Case{1, 1, {432, 432}},
          Case{2000, 100, {616, 31}}, Case{617, 433, {616, 432}}, Case{9, 1000, {4, 432}},
          Case{100000, 1, {616, 1}}, Case{1232, 864, {616, 432}}}) {
        EXPECT_EQ(picture_import::FitSize(c.Width, c.Height), c.Want) << c.Width << "x" << c.Height;
    }
}

// The smallest n/8 whose sides, rounded up, both reach the wanted size:
// an exact fit takes that n, a side one short of it the next.
TEST(Scaling, JpegScalesByTheSmallestEighthThatCoversTheWantedSize) {
    struct Case {
        int Width, Height;
        picture_import::Size Wanted;
        int Eighths;
        picture_import::Size Gives;
    };
    for (const Case c :
         {Case{8000, 6000, {576, 432}, 1, {1000, 750}},
          Case{4000, 3000, {576, 432}, 2, {1000, 750}}, Case{4608, 3456, {576, 432}, 1, {576, 432}},
          Case{4600, 3456, {576, 432}, 2, {1150, 864}}, Case{3000, 4000, {324, 432}, 1, {375, 500}},
          Case{1001, 751, {576, 432}, 5, {626, 470}}, Case{600, 400, {600, 400}, 8, {600, 400}},
          Case{9, 9, {9, 9}, 8, {9, 9}}, Case{65500, 10, {616, 1}, 1, {8188, 2}}}) {
        const int n = picture_import::ScaleEighths(c.Width, c.Height, c.Wanted);
        EXPECT_EQ(n, c.Eighths) << c.Width << "x" << c.Height;
        EXPECT_EQ(picture_import::ScaledByEighths(c.Width, c.Height, n), c.Gives)
            << c.Width << "x" << c.Height;
    }
}

// Light back to sRGB rounds to the nearest level: the level above a
// boundary (the light of a level and a half) from the boundary itself on.
// The checks go where a mistake in the lookup would show: a few floats
// either side of every boundary and of every 1/4096 of the range.
TEST(Scaling, LightRoundsToTheNearestLevel) {
    std::array<float, 255> boundary;
    for (int i = 0; i < 255; ++i) {
        const double v = (i + 0.5) / 255.0;
        boundary[i] =
            static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    auto want = [&boundary](float x) {
        return static_cast<int>(std::upper_bound(boundary.begin(), boundary.end(), x) -
                                boundary.begin());
    };
    std::vector<float> points(boundary.begin(), boundary.end());
    for (int s = 0; s <= 4096; ++s) {
        points.push_back(static_cast<float>(s) / 4096);
    }
    for (float point : points) {
        float x = point;
        for (int k = 0; k < 3; ++k) {
            x = std::nextafter(x, -1.0f);
        }
        for (int k = 0; k < 7; ++k, x = std::nextafter(x, 2.0f)) {
            ASSERT_EQ(picture_import::FromLinear(x), want(x)) << x;
        }
    }
    for (float outside : {-1.0f, -0.0f, 1.0f, 2.5f, INFINITY, -INFINITY, NAN}) {
        EXPECT_EQ(picture_import::FromLinear(outside), want(outside)) << outside;
    }
}

TEST(Scaling, AveragesAndInterpolatesInLinearLight) {
    for (int v = 0; v < 256; ++v) {
        ASSERT_EQ(
            picture_import::FromLinear(picture_import::ToLinear(static_cast<std::uint8_t>(v))), v);
    }
    // Half black, half white is half the light: sRGB 188, not 128.
    const Image checker{2, 2, {kK, kW, kW, kK}};
    EXPECT_EQ(picture_import::Scale(checker, 1, 1).Pixels, (std::vector<Rgb>{Rgb{188, 188, 188}}));
    // A 3-to-2 shrink: the middle pixel counts half for each side.
    const Image row{3, 1, {kW, kK, kK}};
    const Image shrunk = picture_import::Scale(row, 2, 1);
    const std::uint8_t two_thirds = picture_import::FromLinear(2.0f / 3);
    EXPECT_EQ(shrunk.Pixels[0], (Rgb{two_thirds, two_thirds, two_thirds}));
    EXPECT_EQ(shrunk.Pixels[1], kK);
    // Growing 2 to 4: the edges keep their colours, between lie 1/4 and 3/4.
    const Image pair{2, 1, {kK, kW}};
    const Image grown = picture_import::Scale(pair, 4, 1);
    const std::uint8_t quarter = picture_import::FromLinear(0.25f);
    const std::uint8_t three_quarters = picture_import::FromLinear(0.75f);
    EXPECT_EQ(grown.Pixels, (std::vector<Rgb>{kK,
                                              {quarter, quarter, quarter},
                                              {three_quarters, three_quarters, three_quarters},
                                              kW}));
    // A flat picture stays flat at any size.
    const Image flat{5, 3, std::vector<Rgb>(15, Rgb{200, 30, 90})};
    for (const Image& scaled :
         {picture_import::Scale(flat, 616, 370), picture_import::Scale(flat, 2, 1)}) {
        EXPECT_TRUE(std::all_of(scaled.Pixels.begin(), scaled.Pixels.end(), [](Rgb p) {
            return p == Rgb{200, 30, 90};
        }));
    }
}

TEST(Scaling, CropKeepsTheTopLeft) {
    Image big{700, 500, {}};
    for (int i = 0; i < 700 * 500; ++i) {
        big.Pixels.push_back({static_cast<std::uint8_t>(i % 700 % 256),
                              static_cast<std::uint8_t>(i / 700 % 256), 0});
    }
    const Image cropped = picture_import::CropToScreen(big);
    ASSERT_EQ(cropped.Width, 616);
    ASSERT_EQ(cropped.Height, 432);
    EXPECT_EQ(cropped.At(615, 431), big.At(615, 431));
    EXPECT_EQ(cropped.At(300, 200), big.At(300, 200));
    const Image small{3, 2, {kR, kG, kW, kK, kD, kL}};
    EXPECT_TRUE(picture_import::CropToScreen(small).Pixels == small.Pixels);
}

TEST(Colours, FewColoursGetTheirNearestScreenColoursDarkFirst) {
    // Off the screen colours by a little; the nearest of each must be chosen.
    const Image picture{
        5, 1, {{250, 5, 0}, {80, 90, 85}, {0, 0, 0}, {255, 250, 250}, {0, 160, 90}}};
    const picture_import::Palette palette = picture_import::ChoosePalette(picture);
    for (const picture_import::EgaColour want :
         {picture_import::EgaColour{3, 0, 0}, {1, 1, 1}, {0, 0, 0}, {3, 3, 3}, {0, 2, 1}}) {
        EXPECT_NE(std::find(palette.begin(), palette.end(), want), palette.end());
    }
    EXPECT_EQ(palette[0], (picture_import::EgaColour{0, 0, 0}));
    EXPECT_EQ(palette[15], (picture_import::EgaColour{3, 3, 3}));
    for (int i = 1; i < 16; ++i) {
        EXPECT_LE(picture_import::ToLab(picture_import::ToRgb(palette[i - 1])).L,
                  picture_import::ToLab(picture_import::ToRgb(palette[i])).L);
        EXPECT_NE(palette[i - 1], palette[i]);
    }
    const picture_import::IndexedImage mapped = picture_import::Quantize(picture, palette, false);
    EXPECT_EQ(palette[mapped.Pixels[0]], (picture_import::EgaColour{3, 0, 0}));
    EXPECT_EQ(palette[mapped.Pixels[4]], (picture_import::EgaColour{0, 2, 1}));
}

TEST(Colours, DiffusionKeepsTheLight) {
    // Mid grey from black and white only: a fifth of the pixels white, the
    // share of linear light, not a half.
    picture_import::Palette black_and_white{};
    black_and_white.fill({0, 0, 0});
    black_and_white[15] = {3, 3, 3};
    const Image grey{200, 200, std::vector<Rgb>(40000, Rgb{128, 128, 128})};
    const auto plain = picture_import::Quantize(grey, black_and_white, false);
    const auto dithered = picture_import::Quantize(grey, black_and_white, true);
    const auto whites = [](const picture_import::IndexedImage& image) {
        return std::count(image.Pixels.begin(), image.Pixels.end(), 15) /
               static_cast<double>(image.Pixels.size());
    };
    EXPECT_TRUE(whites(plain) == 0.0 || whites(plain) == 1.0);
    EXPECT_NEAR(whites(dithered), picture_import::ToLinear(128), 0.005);
}

TEST(Colours, FlatColoursNearAScreenColourKeepIt) {
    // Four flat quadrants of 150x100, each a shade (or a few levels) off a
    // screen colour, through the whole default conversion (scaled, so the
    // quadrants meet in blended rows the palette must also serve). Each
    // quadrant must come out almost entirely as its nearest screen colour:
    // the error diffusion may mix in a little of a neighbour, but neither
    // the error owed at the borders nor the tiny error of each pixel may
    // settle a flat area on another colour.
    struct Case {
        std::array<Rgb, 4> Quadrants;  // top left, top right, bottom left, bottom right
    };
    const Case cases[] = {
        {{{{254, 0, 0}, {0, 0, 254}, {0, 254, 0}, {255, 0, 0}}}},
        {{{{254, 0, 0}, {0, 0, 254}, {0, 254, 0}, {255, 255, 255}}}},
        {{{{254, 0, 0}, {0, 0, 254}, {0, 254, 0}, {1, 1, 1}}}},
        {{{{170, 170, 170}, {0, 0, 254}, {0, 254, 0}, {255, 0, 0}}}},
        {{{{254, 0, 0}, {0, 254, 0}, {0, 0, 254}, {255, 0, 0}}}},
        {{{{84, 84, 84}, {171, 0, 0}, {0, 86, 169}, {255, 255, 1}}}},
        // A few levels further, where a little mixing is right.
        {{{{88, 85, 85}, {3, 3, 88}, {170, 173, 170}, {0, 170, 5}}}},
        {{{{0, 0, 4}, {253, 0, 0}, {0, 252, 0}, {85, 89, 170}}}},
    };
    for (const Case& c : cases) {
        Image picture{300, 200, std::vector<Rgb>(300 * 200)};
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 300; ++x) {
                picture.At(x, y) = c.Quadrants[(y >= 100) * 2 + (x >= 150)];
            }
        }
        // The picture alone: its quadrants are measured against its middle.
        const picture_import::IndexedImage out = picture_import::Convert(picture, {.Pad = false});
        ASSERT_EQ(out.Width, 616);
        for (int q = 0; q < 4; ++q) {
            const Rgb source = c.Quadrants[q];
            const picture_import::EgaColour nearest{
                static_cast<std::uint8_t>((source.Red + 42) / 85),
                static_cast<std::uint8_t>((source.Green + 42) / 85),
                static_cast<std::uint8_t>((source.Blue + 42) / 85)};
            int pixels = 0;
            int kept = 0;
            for (int y = 0; y < out.Height; ++y) {
                for (int x = 0; x < out.Width; ++x) {
                    if ((y >= out.Height / 2) * 2 + (x >= out.Width / 2) == q) {
                        ++pixels;
                        kept += out.Colours[out.At(x, y)] == nearest;
                    }
                }
            }
            EXPECT_GE(kept, pixels * 95 / 100)
                << "(" << +source.Red << "," << +source.Green << "," << +source.Blue
                << "): " << 100.0 * kept / pixels << "% as its screen colour";
        }
    }
}

// By default the picture lies in the middle of the whole 616x432 area, the
// rest colour 0; the picture's own pixels and palette are those of the
// conversion without the border.
TEST(Padding, ThePictureLiesInTheMiddleOfTheWholeArea) {
    struct Case {
        int Width, Height;             // the picture given
        bool FitScale;                 // scaled to fit, or cropped
        int Left, Top, Right, Bottom;  // where it lies in the file (inclusive)
    };
    const Case cases[] = {
        {300, 400, true, 146, 0, 469, 431},   // portrait: 324x432
        {1280, 720, true, 0, 42, 615, 388},   // wide: 616x347
        {30, 30, true, 92, 0, 523, 431},      // small, enlarged: 432x432
        {616, 432, true, 0, 0, 615, 431},     // the area itself: no border
        {45, 17, false, 285, 207, 329, 223},  // small, at its own size
        {1, 1, false, 307, 215, 307, 215},    // one pixel
        {900, 20, false, 0, 206, 615, 225},   // cut at the right, 616x20
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Width << "x" << c.Height << (c.FitScale ? " scaled" : " cropped"));
        // Light colours throughout, so that the darkest, colour 0, is
        // among them and the border is told from the picture by place.
        Image picture{c.Width, c.Height, {}};
        for (int y = 0; y < c.Height; ++y) {
            for (int x = 0; x < c.Width; ++x) {
                picture.Pixels.push_back({static_cast<std::uint8_t>(150 + (x * 97) % 100),
                                          static_cast<std::uint8_t>(150 + (y * 61) % 100),
                                          static_cast<std::uint8_t>(200 + (x + y) % 50)});
            }
        }
        const auto alone = picture_import::Convert(picture, {.FitScale = c.FitScale, .Pad = false});
        const auto padded = picture_import::Convert(picture, {.FitScale = c.FitScale});
        ASSERT_EQ(padded.Width, 616);
        ASSERT_EQ(padded.Height, 432);
        ASSERT_EQ(alone.Width, c.Right - c.Left + 1);
        ASSERT_EQ(alone.Height, c.Bottom - c.Top + 1);
        EXPECT_EQ(padded.Colours, alone.Colours);
        int wrong = 0;
        for (int y = 0; y < 432; ++y) {
            for (int x = 0; x < 616; ++x) {
                const bool inside = x >= c.Left && x <= c.Right && y >= c.Top && y <= c.Bottom;
                const int want = inside ? alone.At(x - c.Left, y - c.Top) : 0;
                wrong += padded.At(x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // What the converter hands the encoder for a host's served picture, the
    // page's and the command's defaults alike.
    EXPECT_TRUE(picture_import::ConvertOptions{}.Pad);
}

}  // namespace
