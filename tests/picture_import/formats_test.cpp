// The readers on files made by other programs (ImageMagick, libjpeg-turbo's
// and libwebp's tools, exif): every format gives its areas of colour where
// they belong, photos stand upright by their EXIF orientation, broken files
// and forged sizes are refused with a reason.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "picture_import/picture_import.hpp"
#include "test_support.hpp"

namespace {

using pcx_test::ScratchDir;
using picture_import::Image;
using picture_import::Rgb;

// Four areas of screen colours, each 100x50, on a 200x100 picture.
constexpr Rgb kTopLeft{255, 0, 0}, kTopRight{0, 0, 255}, kBottomLeft{255, 255, 255},
    kBottomRight{0, 170, 0};

bool HaveTools() {
    return pcx_test::HaveCommand("convert") && pcx_test::HaveCommand("cwebp") &&
           pcx_test::HaveCommand("img2webp") && pcx_test::HaveCommand("cjpeg") &&
           pcx_test::HaveCommand("exif");
}

#define REQUIRE_TOOLS()                                                                   \
    if (!HaveTools()) {                                                                   \
        GTEST_SKIP() << "needs imagemagick, webp, libjpeg-turbo-progs and exif (Debian)"; \
    }

// The four-area picture (width x height, the areas its quarters) as
// areas.png in dir.
void MakeAreas(const ScratchDir& dir, int width = 200, int height = 100) {
    const std::string w = std::to_string(width - 1), h = std::to_string(height - 1);
    const std::string cx = std::to_string(width / 2), cy = std::to_string(height / 2);
    const std::string cx1 = std::to_string(width / 2 - 1), cy1 = std::to_string(height / 2 - 1);
    const auto run = dir.Run(
        "cd '" + dir.Path().string() + "' && convert -size " + std::to_string(width) + "x" +
        std::to_string(height) + " xc:'#ff0000' -fill '#0000ff' -draw 'rectangle " + cx + ",0 " +
        w + "," + cy1 + "' -fill '#ffffff' -draw 'rectangle 0," + cy + " " + cx1 + "," + h +
        "' -fill '#00aa00' -draw 'rectangle " + cx + "," + cy + " " + w + "," + h + "' areas.png");
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
}

// Every channel within tolerance.
bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.Red - b.Red) <= tolerance && std::abs(a.Green - b.Green) <= tolerance &&
           std::abs(a.Blue - b.Blue) <= tolerance;
}

Rgb Grey(Rgb c) {
    const auto y =
        static_cast<std::uint8_t>(0.299 * c.Red + 0.587 * c.Green + 0.114 * c.Blue + 0.5);
    return {y, y, y};
}

// The middle of each area, 30x20 pixels, within tolerance of its colour;
// the picture's size scaled by the same factor on both sides.
void ExpectAreas(const Image& picture, int width, int height, bool grey, int tolerance) {
    ASSERT_EQ(picture.Width, width);
    ASSERT_EQ(picture.Height, height);
    const Rgb want[4] = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    for (int area = 0; area < 4; ++area) {
        const Rgb colour = grey ? Grey(want[area]) : want[area];
        const int cx = (area % 2 * 2 + 1) * width / 4;
        const int cy = (area / 2 * 2 + 1) * height / 4;
        int wrong = 0;
        for (int y = cy - height / 10; y < cy + height / 10; ++y) {
            for (int x = cx - width * 3 / 20; x < cx + width * 3 / 20; ++x) {
                wrong += Near(picture.At(x, y), colour, tolerance) ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0) << "area " << area;
    }
}

TEST(Formats, EachGivesItsAreasWhereTheyBelong) {
    REQUIRE_TOOLS();
    struct Case {
        const char* File;
        const char* Make;  // a shell command in the scratch folder, from areas.png
        bool Grey;
        int Tolerance;
    };
    const Case cases[] = {
        {"a.jpg", "cjpeg -quality 95 areas.ppm > a.jpg", false, 12},
        {"progressive.jpg", "cjpeg -progressive -quality 95 areas.ppm > progressive.jpg", false,
         12},
        {"grey.jpg", "cjpeg -grayscale -quality 95 areas.ppm > grey.jpg", true, 4},
        {"cmyk.jpg", "convert areas.png -colorspace CMYK -quality 95 cmyk.jpg", false, 12},
        {"lossy.webp", "cwebp -quiet -q 95 areas.png -o lossy.webp", false, 16},
        {"lossless.webp", "cwebp -quiet -lossless areas.png -o lossless.webp", false, 0},
        {"animated.webp",
         "convert areas.png -fill black -draw 'rectangle 0,0 199,99' black.png && img2webp "
         "-lossless areas.png -d 100 black.png -o animated.webp",
         false, 0},
        {"a.gif", "convert areas.png a.gif", false, 0},
        {"interlaced.gif", "convert areas.png -interlace GIF interlaced.gif", false, 0},
        {"interlaced.png", "convert areas.png -interlace PNG interlaced.png", false, 0},
        {"a.heic", "convert areas.png -quality 90 a.heic", false, 16},
        {"a.avif", "convert areas.png -quality 90 a.avif", false, 16},
    };
    ScratchDir dir;
    MakeAreas(dir);
    ASSERT_EQ(dir.Run("cd '" + dir.Path().string() + "' && convert areas.png areas.ppm").ExitCode,
              0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const auto made = dir.Run("cd '" + dir.Path().string() + "' && " + c.Make);
        ASSERT_EQ(made.ExitCode, 0) << made.Err;
        const auto file = pcx_test::ReadBytes(dir / c.File);
        const auto whole = picture_import::DecodeImage(file);
        ASSERT_TRUE(whole.Ok()) << whole.Error();
        ExpectAreas(*whole, 200, 100, c.Grey, c.Tolerance);
        // Scaled while it is read, as the conversion reads it.
        const auto fitted = picture_import::DecodeImage(file, picture_import::Extent::Screen);
        ASSERT_TRUE(fitted.Ok()) << fitted.Error();
        ExpectAreas(*fitted, 616, 308, c.Grey, c.Tolerance);
        // And on the screen: each area in its own screen colour.
        if (!c.Grey) {
            const auto pcx = picture_import::MakePcx(
                file, {.FitScale = true, .Dither = false, .Pad = false}, false);
            ASSERT_TRUE(pcx.Ok()) << pcx.Error();
            const auto decoded = pcx_test::DecodePcx(*pcx);
            ASSERT_TRUE(decoded.has_value());
            Image shown{decoded->Width, decoded->Height, {}};
            for (std::uint8_t index : decoded->Index) {
                shown.Pixels.push_back(pcx_test::Shown(decoded->Map[index]));
            }
            ExpectAreas(shown, 616, 308, false, 0);
        }
    }
}

TEST(Formats, PhotosStandUprightInEveryExifOrientation) {
    REQUIRE_TOOLS();
    // What ImageMagick does to the upright picture to give the stored one
    // that orientation o turns upright again.
    const char* kStored[9] = {nullptr,     "",           "-flop",       "-rotate 180",
                              "-flip",     "-transpose", "-rotate -90", "-transverse",
                              "-rotate 90"};
    // Larger than the screen, so that the top-left part the screen shows
    // unscaled holds some of every area.
    ScratchDir dir;
    MakeAreas(dir, 1000, 600);
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(testing::Message() << "orientation " << o);
        const std::string name = "o" + std::to_string(o) + ".jpg";
        const auto made = dir.Run("cd '" + dir.Path().string() + "' && convert areas.png " +
                                  kStored[o] + " -quality 95 stored.jpg && exif --ifd=0 " +
                                  "--tag=0x0112 --set-value=" + std::to_string(o) +
                                  " --create-exif -o " + name + " stored.jpg");
        ASSERT_EQ(made.ExitCode, 0) << made.Err;
        const auto file = pcx_test::ReadBytes(dir / name);
        for (const auto extent : {picture_import::Extent::Whole, picture_import::Extent::Screen}) {
            const auto read = picture_import::DecodeImage(file, extent);
            ASSERT_TRUE(read.Ok()) << read.Error();
            const bool whole = extent == picture_import::Extent::Whole;
            ExpectAreas(*read, whole ? 1000 : 616, whole ? 600 : 370, false, 12);
        }
        // An XMP segment, which shares the EXIF segment's marker, may come
        // first: the orientation is still found.
        const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
                                "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
        std::vector<std::uint8_t> with_xmp = {0xFF,
                                              0xD8,
                                              0xFF,
                                              0xE1,
                                              static_cast<std::uint8_t>((xmp.size() + 2) >> 8),
                                              static_cast<std::uint8_t>(xmp.size() + 2)};
        with_xmp.insert(with_xmp.end(), xmp.begin(), xmp.end());
        with_xmp.insert(with_xmp.end(), file.begin() + 2, file.end());
        const auto read = picture_import::DecodeImage(with_xmp, picture_import::Extent::Screen);
        ASSERT_TRUE(read.Ok()) << read.Error();
        ExpectAreas(*read, 616, 370, false, 12);
        // The part the screen shows without scaling is the upright top-left.
        const auto cut = picture_import::DecodeImage(file, picture_import::Extent::TopLeft);
        ASSERT_TRUE(cut.Ok()) << cut.Error();
        ASSERT_EQ(cut->Width, 616);
        ASSERT_EQ(cut->Height, 432);
        EXPECT_TRUE(Near(cut->At(100, 100), kTopLeft, 12));
        EXPECT_TRUE(Near(cut->At(600, 100), kTopRight, 12));
        EXPECT_TRUE(Near(cut->At(100, 420), kBottomLeft, 12));
        EXPECT_TRUE(Near(cut->At(600, 420), kBottomRight, 12));
    }
}

TEST(Formats, BrokenFilesAreRefusedWithTheReason) {
    REQUIRE_TOOLS();
    ScratchDir dir;
    MakeAreas(dir);
    struct Case {
        const char* File;
        const char* Make;
        std::size_t Keep;  // bytes kept of the file; 0: a third of it
        const char* Reason;
        bool EndMarker = false;  // the end-of-picture marker after what is kept
    };
    const Case cases[] = {
        {"a.jpg", "convert areas.png a.jpg", 400, "bad JPEG"},
        {"p.jpg", "convert areas.png -interlace JPEG p.jpg", 400, "bad JPEG"},
        // Cut, but ending as a whole file does: the decoder would fill the
        // rest with grey, and only warns.
        {"a.jpg", "convert areas.png a.jpg", 0, "bad JPEG: Corrupt JPEG data", true},
        {"p.jpg", "convert areas.png -interlace JPEG p.jpg", 0, "bad JPEG", true},
        {"a.webp", "cwebp -quiet areas.png -o a.webp", 60, "bad WebP"},
        {"l.webp", "cwebp -quiet -lossless areas.png -o l.webp", 40, "bad WebP"},
        {"a.gif", "convert areas.png a.gif", 40, "bad GIF"},
        {"a.heic", "convert areas.png a.heic", 300, "bad HEIF"},
        {"a.avif", "convert areas.png a.avif", 200, "bad HEIF"},
        {"a.png", "cp areas.png a.png", 60, "bad PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        ASSERT_EQ(dir.Run("cd '" + dir.Path().string() + "' && " + c.Make).ExitCode, 0);
        auto file = pcx_test::ReadBytes(dir / c.File);
        ASSERT_GT(file.size(), c.Keep);
        file.resize(c.Keep != 0 ? c.Keep : file.size() / 3);
        if (c.EndMarker) {
            file.insert(file.end(), {0xFF, 0xD9});
        }
        const auto read = picture_import::DecodeImage(file, picture_import::Extent::Screen);
        EXPECT_FALSE(read.Ok());
        EXPECT_NE(read.Error().find(c.Reason), std::string::npos) << read.Error();
    }
}

// A HEIF file of 531 bytes that states a 12x9 picture while its grid asks
// the decoder for a canvas of 15616x2563 (120 MB): refused before the
// canvas is made, not after.
TEST(Formats, AHeifGridBeyondItsStatedSizeIsRefused) {
    const auto file = pcx_test::ReadBytes(AFFINE_TEST_DATA "/grid_beyond_stated_size.heic");
    ASSERT_FALSE(file.empty());
    const auto read = picture_import::DecodeImage(file, picture_import::Extent::Screen);
    EXPECT_FALSE(read.Ok());
    EXPECT_NE(read.Error().find("bad HEIF"), std::string::npos) << read.Error();
    EXPECT_NE(read.Error().find("15616x2563"), std::string::npos) << read.Error();
}

// A GIF of one frame of colour 1 (the second of a two-colour table) on a
// screen of its own size, whose coded data ends after pixels of it: two
// pixels after each clear code, so that every code keeps to three bits.
std::vector<std::uint8_t> OneFrameGif(int screen_w, int screen_h, int frame_w, int frame_h,
                                      int pixels) {
    std::vector<std::uint8_t> f = {'G', 'I', 'F', '8', '9', 'a'};
    auto put16 = [&f](int v) {
        f.push_back(static_cast<std::uint8_t>(v & 0xFF));
        f.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    put16(screen_w);
    put16(screen_h);
    f.insert(f.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // black, white
    f.push_back(',');
    put16(0);
    put16(0);
    put16(frame_w);
    put16(frame_h);
    f.push_back(0);
    f.push_back(2);  // LZW minimum code size: clear 4, end 5
    std::vector<int> codes;
    for (int n = 0; n < pixels; n += 2) {
        codes.push_back(4);
        codes.insert(codes.end(), std::min(2, pixels - n), 1);
    }
    codes.push_back(5);
    std::vector<std::uint8_t> packed;
    unsigned bits = 0, have = 0;
    for (int code : codes) {
        bits |= static_cast<unsigned>(code) << have;
        for (have += 3; have >= 8; have -= 8, bits >>= 8) {
            packed.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        }
    }
    if (have > 0) {
        packed.push_back(static_cast<std::uint8_t>(bits));
    }
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
        f.push_back(static_cast<std::uint8_t>(n));
        f.insert(f.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                 packed.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    f.push_back(0);
    f.push_back(';');
    return f;
}

// A frame has a size of its own beside the screen's: it is held to the
// caps before it is decoded, and only its lines on the screen are decoded.
TEST(Formats, GifFramesKeepToTheCapsAndTheScreen) {
    const auto whole = OneFrameGif(2, 2, 2, 2, 4);
    const auto read = picture_import::DecodeGif(whole);
    ASSERT_TRUE(read.Ok()) << read.Error();
    EXPECT_EQ(read->Width, 2);
    EXPECT_EQ(read->At(1, 1), (Rgb{255, 255, 255}));

    // One pixel of screen, a frame of 2^32 pixels: refused on the claim.
    const auto huge = picture_import::DecodeGif(OneFrameGif(1, 1, 65535, 65535, 2));
    EXPECT_FALSE(huge.Ok());
    EXPECT_NE(huge.Error().find("frame is too large (65535x65535)"), std::string::npos)
        << huge.Error();

    // Lines below the screen are not decoded: a frame twice the screen's
    // height whose data ends with the screen's lines reads whole.
    const auto tall = picture_import::DecodeGif(OneFrameGif(2, 2, 2, 4, 4));
    ASSERT_TRUE(tall.Ok()) << tall.Error();
    EXPECT_EQ(tall->Height, 2);
    EXPECT_EQ(tall->At(0, 1), (Rgb{255, 255, 255}));
    // ... while one that ends within them is refused as ever.
    const auto cut = picture_import::DecodeGif(OneFrameGif(2, 2, 2, 4, 3));
    EXPECT_FALSE(cut.Ok());
    EXPECT_NE(cut.Error().find("bad GIF"), std::string::npos) << cut.Error();
}

// Pictures within the caps whose decoders would hold more than the memory
// budget: refused before decoding, saying what they would need.
TEST(Formats, PicturesBeyondTheMemoryBudgetAreRefusedFirst) {
    REQUIRE_TOOLS();
    ScratchDir dir;
    MakeAreas(dir);
    // A progressive JPEG holds every coefficient: 12000x12000 at 4:2:0 is
    // 430 MB of them. The file is padded so that its size could code them.
    ASSERT_EQ(dir.Run("cd '" + dir.Path().string() + "' && convert areas.png -interlace JPEG " +
                      "-sampling-factor 2x2 p.jpg")
                  .ExitCode,
              0);
    auto jpeg = pcx_test::ReadBytes(dir / "p.jpg");
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
            for (int at : {5, 7}) {
                jpeg[i + at] = 12000 >> 8;
                jpeg[i + at + 1] = 12000 & 0xFF;
            }
            break;
        }
    }
    jpeg.resize(jpeg.size() + 600000, 0);
    // A grid stating 8192x1 whose canvas is 9215x9215.
    auto heif = pcx_test::ReadBytes(AFFINE_TEST_DATA "/grid_beyond_stated_size.heic");
    ASSERT_FALSE(heif.empty());
    auto find = [&heif](const char* type, bool last) {
        std::size_t found = std::string::npos;
        for (std::size_t i = 0; i + 4 <= heif.size(); ++i) {
            if (std::memcmp(&heif[i], type, 4) == 0) {
                found = i;
                if (!last) {
                    break;
                }
            }
        }
        return found;
    };
    const std::size_t ispe = find("ispe", true), idat = find("idat", false);
    ASSERT_NE(ispe, std::string::npos);
    ASSERT_NE(idat, std::string::npos);
    const std::uint8_t stated[8] = {0, 0, 0x20, 0, 0, 0, 0, 1};
    std::memcpy(&heif[ispe + 8], stated, 8);
    const std::uint8_t canvas[4] = {0x23, 0xFF, 0x23, 0xFF};
    std::memcpy(&heif[idat + 8], canvas, 4);
    // An AVIF of 8192x3584 at 4:4:4 in 1 KB (a fuzzer's find): AV1
    // decoding takes about 16 bytes a pixel at 4:4:4, twice what 4:2:0
    // takes.
    const auto avif = pcx_test::ReadBytes(AFFINE_TEST_DATA "/avif_444_over_budget.avif");
    ASSERT_FALSE(avif.empty());
    struct Case {
        const char* Name;
        const std::vector<std::uint8_t>& File;
        const char* Reason;
    };
    const Case cases[] = {
        {"progressive JPEG", jpeg, "progressive JPEG too large: 12000x12000 needs 4"},
        {"AVIF at 4:4:4", avif, "HEIF picture too large: 8192x3584 needs 4"},
        {"HEIF grid", heif,
         "bad HEIF: the picture is drawn on a canvas of 9215x9215, larger than the 8192x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const auto extent :
             {picture_import::Extent::Screen, picture_import::Extent::TopLeft}) {
            const auto read = picture_import::DecodeImage(c.File, extent);
            EXPECT_FALSE(read.Ok());
            EXPECT_NE(read.Error().find(c.Reason), std::string::npos) << read.Error();
        }
    }
    // A WebP canvas of one column and 16777216 rows (a fuzzer's find, 84
    // bytes): scaled to the screen, the resampler's shares alone for so
    // many rows pass the budget (and libwebp took hundreds of megabytes
    // besides); cut to the top-left part, it is only a broken file.
    const auto tall = pcx_test::ReadBytes(AFFINE_TEST_DATA "/one_column_canvas.webp");
    ASSERT_FALSE(tall.empty());
    const auto scaled = picture_import::DecodeImage(tall, picture_import::Extent::Screen);
    EXPECT_NE(scaled.Error().find("picture too large: 1x16777216 needs"), std::string::npos)
        << scaled.Error();
    const auto cut = picture_import::DecodeImage(tall, picture_import::Extent::TopLeft);
    EXPECT_NE(cut.Error().find("bad WebP"), std::string::npos) << cut.Error();
}

// Headers patched to claim a picture far beyond any camera's: each reader
// refuses on the claim, before it decodes or allocates anything for it.
TEST(Formats, ForgedSizesAreRefused) {
    REQUIRE_TOOLS();
    ScratchDir dir;
    MakeAreas(dir);
    auto made = [&](const std::string& command, const char* name) {
        EXPECT_EQ(dir.Run("cd '" + dir.Path().string() + "' && " + command).ExitCode, 0);
        return pcx_test::ReadBytes(dir / name);
    };
    auto put16 = [](std::vector<std::uint8_t>& f, std::size_t at, int v, bool big) {
        f[at + (big ? 1 : 0)] = static_cast<std::uint8_t>(v & 0xFF);
        f[at + (big ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
    };
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> File;
        const char* Reason;
    };
    std::vector<Case> cases;
    // JPEG: the frame header's height and width (big-endian), made by
    // command, the frame marker being FFC0 (baseline), FFC2 (progressive) or
    // FFCA (progressive, arithmetic-coded).
    struct JpegCase {
        const char* Name;
        const char* Make;
        int Side;
        const char* Reason;
    };
    const JpegCase jpegs[] = {
        {"baseline", "convert areas.png f.jpg", 65000, "too large (65000x65000)"},
        {"progressive", "convert areas.png -interlace JPEG f.jpg", 65000,
         "too large (65000x65000)"},
        // Within the limit, but more than the file can hold.
        {"progressive, small", "convert areas.png -interlace JPEG f.jpg", 8000,
         "too small for the picture"},
        // Arithmetic coding can code a block in less than a bit.
        {"arithmetic progressive",
         "convert areas.png ppm:- | cjpeg -arithmetic -progressive > f.jpg", 8000,
         "too large for an arithmetic-coded"},
    };
    for (const JpegCase& c : jpegs) {
        auto f = made(c.Make, "f.jpg");
        for (std::size_t i = 0; i + 8 < f.size(); ++i) {
            if (f[i] == 0xFF && (f[i + 1] == 0xC0 || f[i + 1] == 0xC2 || f[i + 1] == 0xCA)) {
                put16(f, i + 5, c.Side, true);
                put16(f, i + 7, c.Side, true);
                break;
            }
        }
        cases.push_back({c.Name, f, c.Reason});
    }
    // PNG: the header chunk's width and height (big-endian at 16 and 20),
    // its checksum made good again.
    {
        auto f = made("cp areas.png a.png", "a.png");
        for (int at : {16, 20}) {
            const std::uint32_t side = 70000;
            for (int i = 0; i < 4; ++i) {
                f[at + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
            }
        }
        const auto crc = static_cast<std::uint32_t>(crc32(0, f.data() + 12, 17));
        for (int i = 0; i < 4; ++i) {
            f[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        }
        cases.push_back({"a.png", f, "too large (70000x70000)"});
    }
    {
        const std::string ppm = "P6 70000 70000 255\n\x01\x02\x03";
        cases.push_back({"a.ppm", {ppm.begin(), ppm.end()}, "too large (70000x70000)"});
    }
    // GIF: the canvas, little-endian at 6.
    {
        auto f = made("convert areas.png a.gif", "a.gif");
        put16(f, 6, 65000, false);
        put16(f, 8, 65000, false);
        cases.push_back({"a.gif", f, "too large (65000x65000)"});
    }
    // Lossless WebP: 14-bit sides less one, after the signature byte 2Fh at 20.
    {
        auto f = made("cwebp -quiet -lossless areas.png -o l.webp", "l.webp");
        const std::uint32_t bits = 0x3FFF | 0x3FFFu << 14 | (f[24] & 0xF0u) << 24;
        for (int i = 0; i < 4; ++i) {
            f[21 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
        cases.push_back({"l.webp", f, "too large (16384x16384)"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const auto extent : {picture_import::Extent::Whole, picture_import::Extent::Screen}) {
            const auto read = picture_import::DecodeImage(c.File, extent);
            EXPECT_FALSE(read.Ok());
            EXPECT_NE(read.Error().find(c.Reason), std::string::npos) << read.Error();
        }
    }
}

// Headers that claim a picture exactly at a cap, or one row of pixels
// beyond it, with no picture data after them: at the cap the reader goes on
// and fails for the missing data, one row more is refused for its size.
// The sides are written out rather than taken from the caps, so that a cap
// changed by mistake shows here. Nothing is allocated by the claimed size.
TEST(Formats, CapsHoldAtTheirExactBounds) {
    auto put32 = [](std::vector<std::uint8_t>& f, std::uint32_t v, bool big) {
        for (int i = 0; i < 4; ++i) {
            f.push_back(static_cast<std::uint8_t>(v >> (big ? 24 - 8 * i : 8 * i)));
        }
    };
    auto ppm = [](int width, int height) {
        const std::string text =
            "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n\x01\x02\x03";
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    // The header chunk of an 8-bit RGB picture, an empty data chunk and the
    // end chunk, each with its checksum.
    auto png = [&](int width, int height) {
        std::vector<std::uint8_t> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
            put32(f, static_cast<std::uint32_t>(data.size()), true);
            const std::size_t start = f.size();
            f.insert(f.end(), type, type + 4);
            f.insert(f.end(), data.begin(), data.end());
            put32(f, static_cast<std::uint32_t>(crc32(0, f.data() + start, f.size() - start)),
                  true);
        };
        std::vector<std::uint8_t> header;
        put32(header, static_cast<std::uint32_t>(width), true);
        put32(header, static_cast<std::uint32_t>(height), true);
        header.insert(header.end(), {8, 2, 0, 0, 0});  // depth, RGB, no interlace
        chunk("IHDR", header);
        chunk("IDAT", {});
        chunk("IEND", {});
        return f;
    };
    // A lossless WebP: the signature byte, 14-bit sides less one, then four
    // bytes of a bit stream that stops short.
    auto webp = [&](int width, int height) {
        std::vector<std::uint8_t> f = {'R', 'I', 'F', 'F'};
        put32(f, 4 + 8 + 10, false);
        f.insert(f.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
        put32(f, 10, false);
        f.push_back(0x2F);
        put32(f,
              static_cast<std::uint32_t>(width - 1) | static_cast<std::uint32_t>(height - 1) << 14,
              false);
        f.insert(f.end(), {0, 0, 0, 0, 0});
        return f;
    };
    using picture_import::Extent;
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> File;
        Extent Reading;
        const char* Reason;
    };
    // 2^28 = 16384 x 16384 for a picture scaled while it is read (and one
    // cut to the screen), 2^26 = 8192 x 8192 for one held whole.
    const Case cases[] = {
        {"netpbm scaled, at the cap", ppm(16384, 16384), Extent::Screen, "data ends early"},
        {"netpbm scaled, a row more", ppm(16384, 16385), Extent::Screen, "too large (16384x16385)"},
        {"netpbm cut, at the cap", ppm(16384, 16384), Extent::TopLeft, "data ends early"},
        {"netpbm cut, a row more", ppm(16384, 16385), Extent::TopLeft, "too large (16384x16385)"},
        {"PNG scaled, at the cap", png(16384, 16384), Extent::Screen, "bad PNG"},
        {"PNG scaled, a row more", png(16384, 16385), Extent::Screen, "too large (16384x16385)"},
        {"PNG whole, at the cap", png(8192, 8192), Extent::Whole, "bad PNG"},
        {"PNG whole, a row more", png(8192, 8193), Extent::Whole, "too large (8192x8193)"},
        // Lossless WebP is held whole even when it is scaled, four bytes a
        // pixel: at its cap it needs more than the memory budget.
        {"lossless WebP scaled, within the budget", webp(7000, 7000), Extent::Screen, "bad WebP"},
        {"lossless WebP scaled, at the cap", webp(8192, 8192), Extent::Screen,
         "lossless WebP too large: 8192x8192 needs 292 MB"},
        {"lossless WebP scaled, a row more", webp(8192, 8193), Extent::Screen,
         "too large (8192x8193)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto read = picture_import::DecodeImage(c.File, c.Reading);
        EXPECT_FALSE(read.Ok());
        EXPECT_NE(read.Error().find(c.Reason), std::string::npos) << read.Error();
    }
}

}  // namespace
