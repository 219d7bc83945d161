// The page's decoding of a picture it opens: the size it has the browser
// decode at, and the strips of rows it hands over, which must make the same
// file as the converter makes of the whole picture at once, whatever the
// strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/web/picture.hpp"
#include "picture_import/convert/convert.hpp"

namespace host::web {
namespace {

using picture_import::Size;

TEST(WebDecodeSize, JpegByEighthsOthersWholeUpToWhatIsHeldWhole) {
    const FileVerdict jpeg{FileVerdict::Action::Decode, picture_import::kMaxPixels, {}, true};
    const FileVerdict png{FileVerdict::Action::Decode, picture_import::kMaxPixels, {}, false};
    struct Case {
        const FileVerdict* Verdict;
        int Width, Height;
        Size Want;
    };
    const Case cases[] = {
        {&jpeg, 8000, 6000, {1000, 750}},     // an eighth covers 576x432
        {&jpeg, 6000, 8000, {750, 1000}},     // upright, portrait: 324x432
        {&jpeg, 4000, 3000, {1000, 750}},     // two eighths
        {&jpeg, 16320, 12240, {2040, 1530}},  // 200 megapixels: an eighth
        {&jpeg, 600, 400, {600, 400}},        // smaller than the screen: whole
        {&jpeg, 616, 432, {616, 432}},
        {&png, 8192, 8192, {8192, 8192}},    // 2^26 pixels: whole
        {&png, 16000, 8000, {11585, 5792}},  // more: brought down to 2^26
        {&png, 300, 200, {300, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeSize(*c.Verdict, c.Width, c.Height), c.Want)
            << c.Width << "x" << c.Height << (c.Verdict == &jpeg ? " JPEG" : " PNG");
    }
    const Size shrunk = DecodeSize(png, 16000, 8000);
    EXPECT_LE(static_cast<long long>(shrunk.Width) * shrunk.Height, WholePixels());
}

// Gradients, edges and some transparency, so that scaling, the palette and
// the diffusion all have work to do.
std::vector<std::uint8_t> Rgba(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = static_cast<std::uint8_t>((x / 7 + y / 5) % 2 == 0 ? 40 : 200);
            p[3] = static_cast<std::uint8_t>(x < width / 8 ? 128 : 255);
        }
    }
    return rgba;
}

TEST(WebPictureConversion, StripsMakeTheFileOfTheWholePicture) {
    struct Case {
        int Width, Height, Strip;
    };
    // Scaled up, the screen's own size (taken as it is), scaled down; in
    // strips of one row, of some rows with a short last strip, all at once.
    const Case cases[] = {{308, 216, 1},   {308, 216, 50},  {616, 432, 7},
                          {616, 432, 432}, {1000, 750, 64}, {1000, 750, 750}};
    PictureConversion conversion;
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> rgba = Rgba(c.Width, c.Height);
        ASSERT_TRUE(conversion.Begin(c.Width, c.Height).Ok());
        for (int y = 0; y < c.Height; y += c.Strip) {
            const int rows = std::min(c.Strip, c.Height - y);
            conversion.AddRows(&rgba[static_cast<std::size_t>(y) * c.Width * 4], y, rows);
        }
        const Conversion pcx = conversion.Finish();
        ASSERT_TRUE(pcx.Ok()) << pcx.Error();
        const result::Result<picture_import::Image> whole =
            picture_import::FromRgba(rgba.data(), c.Width, c.Height);
        ASSERT_TRUE(whole.Ok());
        EXPECT_TRUE(*pcx == picture_import::ConvertToPcx(*whole))
            << c.Width << "x" << c.Height << " in strips of " << c.Strip;
    }
}

TEST(WebPictureConversion, RefusesWhatCannotBeConverted) {
    PictureConversion conversion;
    EXPECT_EQ(conversion.Begin(0, 10).Error(), "the picture is empty (0x10)");
    EXPECT_EQ(conversion.Finish().Error(), "no picture came");
    const std::vector<std::uint8_t> rgba = Rgba(40, 30);
    ASSERT_TRUE(conversion.Begin(40, 30).Ok());
    conversion.AddRows(rgba.data(), 0, 29);
    EXPECT_EQ(conversion.Finish().Error(), "the picture came incomplete");
    // Finish ends it either way: nothing is left to finish.
    EXPECT_EQ(conversion.Finish().Error(), "no picture came");
}

}  // namespace
}  // namespace host::web
