// Pictures written by another program: netpbm's ppmtopcx makes a 16-colour
// four-plane file, and the screen must show from (24, 48) what netpbm's
// pcxtoppm decodes from the same file, each colour at the levels of the two
// top bits of its components.
#include <cstdio>
#include <optional>
#include <sstream>

#include "picture_fixture.hpp"

namespace {

using picture_test::PictureTest;

// An RGB image held in memory, both as the input for ppmtopcx and as the result of pcxtoppm. Rgb
// holds three bytes per pixel, row by row from the top without padding, so pixel (x, y) starts at
// 3 * (y * Width + x).
struct Ppm {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgb;
};

// The shell's exit status is 0 only when both programs are found; their paths are discarded to
// keep the test output quiet.
bool HaveNetpbm() {
    return std::system(
               "command -v ppmtopcx >/dev/null 2>&1 && "
               "command -v pcxtoppm >/dev/null 2>&1") == 0;
}

void WritePpm(const std::filesystem::path& path, const Ppm& ppm) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << ppm.Width << " " << ppm.Height << "\n255\n";
    out.write(reinterpret_cast<const char*>(ppm.Rgb.data()),
              static_cast<std::streamsize>(ppm.Rgb.size()));
}

// Reads a binary PPM with 8-bit components. A missing file, an unexpected header or too few pixel
// bytes all give nullopt.
std::optional<Ppm> ReadPpm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Ppm ppm;
    int maxval = 0;
    in >> magic >> ppm.Width >> ppm.Height >> maxval;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would
    // swallow pixel bytes that happen to look like whitespace.
    in.get();
    if (magic != "P6" || maxval != 255 || ppm.Width <= 0 || ppm.Height <= 0) {
        return std::nullopt;
    }
    // Sizes are known to be positive here, and size_t{3} makes the whole product unsigned and
    // wide.
    ppm.Rgb.resize(size_t{3} * ppm.Width * ppm.Height);
    in.read(reinterpret_cast<char*>(ppm.Rgb.data()), static_cast<std::streamsize>(ppm.Rgb.size()));
    if (!in) {
        return std::nullopt;
    }
    return ppm;
}

// Sixteen colours spread over all component levels, and an image of bands,
// blocks and noise so that runs and literals both occur.
Ppm MakeImage(int width, int height, uint32_t seed) {
    static constexpr uint8_t kColors[16][3] = {
        {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x12, 0x9A, 0xF0}, {0x80, 0x00, 0x00},
        {0x40, 0x00, 0x00}, {0xAA, 0x55, 0xAA}, {0xC0, 0x80, 0x40}, {0x3F, 0x3F, 0x3F},
        {0x7F, 0xBF, 0x01}, {0x00, 0xC8, 0x64}, {0xE0, 0x20, 0x90}, {0x55, 0x55, 0xFF},
        {0xBB, 0xBB, 0x10}, {0x08, 0x70, 0x70}, {0xF5, 0x45, 0x05}, {0x9C, 0xD2, 0xE6},
    };
    Ppm ppm{width, height, {}};
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Blocks are 13 pixels wide and 9 high: at x = 30, y = 10 the index is 2 + 1 * 3 = 5.
            int index = ((x / 13) + (y / 9) * 3) % 16;
            // Rows 20 to 39, 80 to 99 and so on are noise, drawn afresh for each pixel; the fixed
            // seed repeats the same image on every run.
            if ((y / 20) % 3 == 1) {
                index = static_cast<int>(rng() % 16);
            }
            ppm.Rgb.insert(ppm.Rgb.end(), kColors[index], kColors[index] + 3);
        }
    }
    return ppm;
}

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

struct NetpbmCase {
    // Becomes the test's name suffix, so it may hold only letters, digits and underscores.
    const char* Name;
    int Width, Height, Xpos, Ypos;
};

class NetpbmTest : public PictureTest, public ::testing::WithParamInterface<NetpbmCase> {};

TEST_P(NetpbmTest, ScreenShowsWhatPcxtoppmDecodes) {
    if (!HaveNetpbm()) {
        GTEST_SKIP() << "netpbm (ppmtopcx, pcxtoppm) is not installed";
    }
    const NetpbmCase& c = GetParam();
    const auto in = dir.Path() / "in.ppm";
    const auto pcx = dir.Path() / "my.pcx";
    const auto out = dir.Path() / "out.ppm";
    WritePpm(in, MakeImage(c.Width, c.Height, 99));
    std::ostringstream convert;
    convert << "ppmtopcx -quiet -planes=4 -xpos=" << c.Xpos << " -ypos=" << c.Ypos << " '"
            << in.string() << "' > '" << pcx.string() << "'";
    ASSERT_EQ(Shell(convert.str()), 0) << convert.str();
    ASSERT_EQ(Shell("pcxtoppm -quiet '" + pcx.string() + "' > '" + out.string() + "'"), 0);
    const auto decoded = ReadPpm(out);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->Width, c.Width);
    ASSERT_EQ(decoded->Height, c.Height);

    // A known pattern in the planes beforehand lets the test tell pixels left alone from pixels
    // drawn.
    FillPlanes();
    const auto before = m.Video().Planes;
    Show();
    const auto after = m.Video().Planes;

    // Every data pixel of the file's rows that the masks let through shows
    // what pcxtoppm decoded; the others (left of the window, or in the last
    // byte past the window's right edge bit) keep the old colour.
    const picture::PcxHeader& h = picture::PictureBuffer.Header;
    ASSERT_EQ(h.Xmin, c.Xpos);
    // Xmax is inclusive: 203 pixels from 0 end at 202.
    ASSERT_EQ(h.Xmax, c.Xpos + c.Width - 1);
    const int top = c.Ypos + 48;
    int compared = 0;
    for (int y = 0; y < c.Height && top + y <= 479; ++y) {
        for (int j = 0; j < c.Width; ++j) {
            const auto at = picture_test::DataPixel(h.Xmin, h.Xmax, h.BytesPerLine, j);
            // X grows with j, so the rest of the row is off screen too. With Xpos 0 the data
            // starts at x = 24, and j = 616 is the first to go.
            if (at.X > 639) {
                break;
            }
            if (at.Shown) {
                const uint8_t* rgb = &decoded->Rgb[3 * (size_t{1} * y * c.Width + j)];
                // Colours are compared as displayed, not by number, since the converter may number
                // the palette differently from kColors.
                const auto shown = m.Video().ShownColor(PlaneColor(at.X, top + y));
                for (int k = 0; k < 3; ++k) {
                    ASSERT_EQ(shown[k], testing_support::ShownComponent(rgb[k]))
                        << "pixel " << j << "," << y << " at " << at.X << "," << top + y;
                }
                ++compared;
            } else {
                // With Xpos 5 and Ypos -40, pixel j = 2 of row 0 lands at x = 26, y = 8, left of
                // the window's edge at 29: offset 643, bit 20h.
                const int o = (top + y) * 80 + at.X / 8;
                const int bit = 0x80 >> (at.X % 8);
                for (int p = 0; p < 4; ++p) {
                    ASSERT_EQ(after[p][o] & bit, before[p][o] & bit) << at.X << "," << top + y;
                }
            }
        }
    }
    // Guards against a pass in which hardly any pixel was shown and compared.
    EXPECT_GT(compared, c.Width * 3 / 4);
    EXPECT_EQ(m.OpenFileCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, NetpbmTest,
                         ::testing::Values(NetpbmCase{"odd_width", 203, 77, 0, 0},
                                           NetpbmCase{"full_screen", 640, 480, 0, 0},
                                           NetpbmCase{"unaligned_and_raised", 150, 60, 5, -40},
                                           NetpbmCase{"clipped_800x600", 800, 600, 0, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
