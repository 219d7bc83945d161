// Colour choice on a photograph: ours against netpbm's plain road (pnmquant
// to 16 colours, ppmtopcx), both as the screen shows them, both against the
// photograph scaled the way the converter scales it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "picture_import/picture_import.hpp"
#include "test_support.hpp"

namespace {

using pcx_test::ScratchDir;
using picture_import::Image;
using picture_import::Rgb;

// Both pictures must have the same size and at least one pixel: b is indexed by a's count, and an
// empty a would divide zero by zero. Black against white gives the largest distance, sqrt(3) * 255
// = 441.7.
double MeanRgbDistance(const Image& a, const Image& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
        const double dr = a.Pixels[i].Red - b.Pixels[i].Red;
        const double dg = a.Pixels[i].Green - b.Pixels[i].Green;
        const double db = a.Pixels[i].Blue - b.Pixels[i].Blue;
        sum += std::sqrt(dr * dr + dg * dg + db * db);
    }
    return sum / static_cast<double>(a.Pixels.size());
}

// CIE76 with its own sRGB to CIELAB (D65), so that the measure does not lean
// on the converter's.
std::array<double, 3> Lab(Rgb c) {
    // Undoes the sRGB curve, which is a straight line near black and a power above it. The switch
    // falls between v = 10 (0.039, divided by 12.92) and v = 11 (0.043, raised to 2.4).
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const double r = linear(c.Red), g = linear(c.Green), b = linear(c.Blue);
    // Each row is divided by its own sum, the white point, so that white gives 1 in all three:
    // 0.4124 + 0.3576 + 0.1805 = 0.9505. White then ends as L = 100 with a and b at 0.
    const double xyz[3] = {(0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.9505,
                           0.2126 * r + 0.7152 * g + 0.0722 * b,
                           (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.0890};
    double f[3];
    for (int i = 0; i < 3; ++i) {
        // The cube root is too steep near zero, so small values take a straight line instead.
        // Black gives f = 16 / 116, and so L = 116 * 16 / 116 - 16 = 0.
        f[i] = xyz[i] > 0.008856 ? std::cbrt(xyz[i]) : 7.787 * xyz[i] + 16.0 / 116;
    }
    return {116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}

// Same conditions on the two pictures as for the RGB mean. CIE76 is the plain Euclidean distance
// in Lab, hence the three-argument hypot.
double MeanDeltaE76(const Image& a, const Image& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
        const auto p = Lab(a.Pixels[i]);
        const auto q = Lab(b.Pixels[i]);
        sum += std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
    }
    return sum / static_cast<double>(a.Pixels.size());
}

// Takes a PCX back to RGB through netpbm's reader, then maps each pixel to the colour the screen
// gives it. All three candidates pass through here, so they are judged alike. An empty result is
// handed on for the caller to assert on.
std::optional<Image> ShownByScreen(const ScratchDir& dir, const pcx_test::fs::path& pcx) {
    auto seen = pcx_test::ViaPcxToPpm(dir, pcx);
    if (seen) {
        for (Rgb& p : seen->Pixels) {
            p = pcx_test::Shown(p);
        }
    }
    return seen;
}

TEST(Quality, BeatsNetpbmOnAPhotograph) {
    for (const char* tool : {"convert", "pnmquant", "ppmtopcx", "pcxtoppm"}) {
        if (!pcx_test::HaveCommand(tool)) {
            GTEST_SKIP() << tool << " is not installed (Debian packages imagemagick, netpbm)";
        }
    }
    ScratchDir dir;
    auto q = [](const pcx_test::fs::path& p) { return "'" + p.string() + "'"; };
    // rose: is a picture built into ImageMagick, 70x46, so the test needs no photograph of its
    // own. Fitted to 616 wide it grows 8.8 times, and 46 * 8.8 = 404.8 gives the 405 rows asserted
    // below.
    ASSERT_EQ(dir.Run("convert rose: " + q(dir / "rose.ppm")).ExitCode, 0);
    const picture_import::Result<picture_import::Image> rose =
        picture_import::ReadImage(dir / "rose.ppm");
    ASSERT_TRUE(rose.Ok()) << rose.Error();
    const Image reference = picture_import::FitToScreen(*rose);
    ASSERT_EQ(reference.Width, 616);
    ASSERT_EQ(reference.Height, 405);
    // Netpbm starts from the picture already scaled, so its error comes from the colours alone and
    // not from a different way of scaling.
    pcx_test::WriteBytes(dir / "reference.ppm", pcx_test::PpmText(reference));

    const std::string tool = AFFINE_DEMO_PCX;
    // The picture alone, to be measured against the scaled photograph.
    ASSERT_EQ(
        dir.Run(tool + " --no-pad " + q(dir / "rose.ppm") + " " + q(dir / "ours.pcx")).ExitCode, 0);
    ASSERT_EQ(
        dir.Run(tool + " --no-pad --no-dither " + q(dir / "rose.ppm") + " " + q(dir / "plain.pcx"))
            .ExitCode,
        0);
    // Four planes give 4 bits a pixel, just enough for the 16 colours that pnmquant leaves.
    ASSERT_EQ(dir.Run("pnmquant 16 " + q(dir / "reference.ppm") + " | ppmtopcx -planes=4 >" +
                      q(dir / "netpbm.pcx"))
                  .ExitCode,
              0);
    const auto ours = ShownByScreen(dir, dir / "ours.pcx");
    const auto plain = ShownByScreen(dir, dir / "plain.pcx");
    const auto netpbm = ShownByScreen(dir, dir / "netpbm.pcx");
    ASSERT_TRUE(ours.has_value()) << "pcxtoppm refused ours.pcx";
    ASSERT_TRUE(plain.has_value()) << "pcxtoppm refused plain.pcx";
    ASSERT_TRUE(netpbm.has_value()) << "pcxtoppm refused netpbm.pcx";
    // The means index both pictures by the reference's pixel count, so a size mismatch has to stop
    // the test before they run.
    for (const Image* image : {&*ours, &*plain, &*netpbm}) {
        ASSERT_EQ(image->Width, reference.Width);
        ASSERT_EQ(image->Height, reference.Height);
    }

    const double ours_rgb = MeanRgbDistance(reference, *ours);
    const double plain_rgb = MeanRgbDistance(reference, *plain);
    const double netpbm_rgb = MeanRgbDistance(reference, *netpbm);
    const double ours_lab = MeanDeltaE76(reference, *ours);
    const double plain_lab = MeanDeltaE76(reference, *plain);
    const double netpbm_lab = MeanDeltaE76(reference, *netpbm);
    std::printf("rose: 616x405, mean error against the scaled photograph\n");
    std::printf("  affine-demo-pcx:             RGB distance %6.2f   CIE76 %6.2f\n", ours_rgb,
                ours_lab);
    std::printf("  affine-demo-pcx --no-dither: RGB distance %6.2f   CIE76 %6.2f\n", plain_rgb,
                plain_lab);
    std::printf("  pnmquant 16 | ppmtopcx:      RGB distance %6.2f   CIE76 %6.2f\n", netpbm_rgb,
                netpbm_lab);
    RecordProperty("ours_rgb", std::to_string(ours_rgb));
    RecordProperty("netpbm_rgb", std::to_string(netpbm_rgb));
    // Dithering spreads error over neighbours and can raise the distance at single pixels, yet the
    // dithered picture must still win. The undithered one must win as well, which shows that the
    // choice of colours is better by itself. Both measures have to agree, so a gain in RGB cannot
    // hide a loss in Lab.
    EXPECT_LT(ours_rgb, netpbm_rgb);
    EXPECT_LT(ours_lab, netpbm_lab);
    EXPECT_LT(plain_rgb, netpbm_rgb);
    EXPECT_LT(plain_lab, netpbm_lab);
}

}  // namespace
