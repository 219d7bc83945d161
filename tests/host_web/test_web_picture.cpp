// The page's picture conversion: the size it has the browser decode at,
// and the strips of rows it hands over, which must make the same file as
// the converter makes of the whole picture at once, whatever the strips.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/web/picture.hpp"
#include "picture_import/convert/convert.hpp"

namespace {

using picture_import::Size;

TEST(WebDecodeSize, JpegByEighthsOthersWholeUpToTheBrowsersShare) {
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G'};
    struct Case {
        const std::vector<uint8_t>* Head;
        int Width, Height;
        Size Want;
    };
    const Case cases[] = {
        {&jpeg, 8000, 6000, {1000, 750}},  // an eighth covers 576x432
        {&jpeg, 6000, 8000, {750, 1000}},  // upright, portrait: 324x432
        {&jpeg, 4000, 3000, {1000, 750}},  // two eighths
        {&jpeg, 600, 400, {600, 400}},     // smaller than the screen: whole
        {&jpeg, 616, 432, {616, 432}},    {&png, 8000, 2000, {8000, 2000}},  // 2^24 pixels: whole
        {&png, 8000, 6000, {4729, 3547}},  // more: brought down to 2^24
        {&png, 300, 200, {300, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::web::DecodeSize(*c.Head, c.Width, c.Height), c.Want)
            << c.Width << "x" << c.Height << (c.Head == &jpeg ? " JPEG" : " PNG");
    }
    const Size shrunk = host::web::DecodeSize(png, 8000, 6000);
    EXPECT_LE(static_cast<long long>(shrunk.Width) * shrunk.Height, host::web::kBrowserPixels);
}

// Gradients, edges and some transparency, so that scaling, the palette and
// the diffusion all have work to do.
std::vector<uint8_t> Rgba(int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / width);
            p[1] = static_cast<uint8_t>(y * 255 / height);
            p[2] = static_cast<uint8_t>((x / 7 + y / 5) % 2 == 0 ? 40 : 200);
            p[3] = static_cast<uint8_t>(x < width / 8 ? 128 : 255);
        }
    }
    return rgba;
}

// The whole picture over black, converted at once.
std::vector<uint8_t> AtOnce(const std::vector<uint8_t>& rgba, int width, int height) {
    picture_import::Image image;
    image.Width = width;
    image.Height = height;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        auto over_black = [&](uint8_t c) {
            return static_cast<uint8_t>((c * rgba[i + 3] + 127) / 255);
        };
        image.Pixels.push_back(
            {over_black(rgba[i]), over_black(rgba[i + 1]), over_black(rgba[i + 2])});
    }
    return picture_import::ConvertToPcx(image);
}

TEST(WebPictureConversion, StripsMakeTheFileOfTheWholePicture) {
    struct Case {
        int Width, Height, Strip;
    };
    // Scaled up, the screen's own size (taken as it is), scaled down; in
    // strips of one row, of some rows with a short last strip, all at once.
    const Case cases[] = {{308, 216, 1},   {308, 216, 50},  {616, 432, 7},
                          {616, 432, 432}, {1000, 750, 64}, {1000, 750, 750}};
    host::web::PictureConversion conversion;
    for (const Case& c : cases) {
        const std::vector<uint8_t> rgba = Rgba(c.Width, c.Height);
        ASSERT_TRUE(conversion.Begin(c.Width, c.Height).Ok());
        for (int y = 0; y < c.Height; y += c.Strip) {
            const int rows = std::min(c.Strip, c.Height - y);
            conversion.AddRows(&rgba[static_cast<size_t>(y) * c.Width * 4], y, rows);
        }
        const host::web::Conversion pcx = conversion.Finish();
        ASSERT_TRUE(pcx.Ok()) << pcx.Error();
        EXPECT_TRUE(*pcx == AtOnce(rgba, c.Width, c.Height))
            << c.Width << "x" << c.Height << " in strips of " << c.Strip;
    }
}

TEST(WebPictureConversion, RefusesWhatCannotBeConverted) {
    host::web::PictureConversion conversion;
    EXPECT_EQ(conversion.Begin(0, 10).Error(), "the picture is empty");
    EXPECT_EQ(conversion.Begin(1 << 14, (1 << 12) + 1).Error(),
              "the picture has more than 2^26 pixels");
    EXPECT_EQ(conversion.Finish().Error(), "no picture came");
    const std::vector<uint8_t> rgba = Rgba(40, 30);
    ASSERT_TRUE(conversion.Begin(40, 30).Ok());
    conversion.AddRows(rgba.data(), 0, 29);
    EXPECT_EQ(conversion.Finish().Error(), "the picture came incomplete");
    // Finish ends it either way: nothing is left to finish.
    EXPECT_EQ(conversion.Finish().Error(), "no picture came");
}

}  // namespace
