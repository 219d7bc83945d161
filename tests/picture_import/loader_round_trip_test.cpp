// What the converter writes, the program's own loader shows: every pixel
// of the picture at (24, 48) on, clipped at the screen's edges, and the
// palette registers holding the chosen screen colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "display/display.hpp"
#include "machine/machine.hpp"
#include "picture/picture.hpp"
#include "picture_import/picture_import.hpp"
#include "support/fake_host.hpp"
#include "support/planes.hpp"

namespace {

namespace fs = std::filesystem;

// The palette register value of a screen colour.
uint8_t RegisterValue(picture_import::EgaColour c) {
    return testing_support::PaletteRegister(c.Red, c.Green, c.Blue);
}

class LoaderRoundTrip : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("affine-round-trip-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void ExpectShown(const picture_import::IndexedImage& picture) {
        const auto bytes = picture_import::EncodePcx(picture);
        const picture_import::Result<void> written =
            picture_import::WriteFileAtomically(dir / "my.pcx", bytes);
        ASSERT_TRUE(written.Ok()) << written.Error();
        testing_support::FakeHost host;
        machine::Machine m(host, dir);
        ResetProgramState();
        ASSERT_EQ(machine::Run(m,
                               [] {
                                   display::SetMode(true, 0x12);
                                   picture::ShowPicture();
                               }),
                  0);
        EXPECT_EQ(m.OpenFileCount(), 0);
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(m.Video().Attr.Palette[k], RegisterValue(picture.Colours[k])) << k;
        }
        int mismatches = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const int shown = testing_support::PlaneColour(m.Video().Planes, x, y);
                const int px = x - 24, py = y - 48;
                const bool inside = px >= 0 && py >= 0 && px < picture.Width && py < picture.Height;
                const int expected = inside ? picture.At(px, py) : 0;
                if (shown != expected && ++mismatches <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << shown
                                  << ", expected " << expected;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    static void ResetProgramState() {
        display::Reset();
        picture::Reset();
    }
};

picture_import::IndexedImage RandomPicture(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    picture_import::IndexedImage picture;
    picture.Width = width;
    picture.Height = height;
    picture.Pixels.resize(static_cast<size_t>(width) * height);
    for (auto& pixel : picture.Pixels) {
        // Runs and single pixels both, so the encoder's runs are exercised.
        pixel = static_cast<uint8_t>(random() % 3 == 0 ? random() % 16 : (random() % 2) * 15);
    }
    for (int k = 0; k < 16; ++k) {
        picture.Colours[k] = {static_cast<uint8_t>(random() % 4),
                              static_cast<uint8_t>(random() % 4),
                              static_cast<uint8_t>(random() % 4)};
    }
    return picture;
}

TEST_F(LoaderRoundTrip, OddSizesAndTheFullVisibleArea) {
    const picture_import::Size sizes[] = {{1, 1}, {13, 7}, {17, 3}, {616, 432}};
    unsigned seed = 1;
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
        ExpectShown(RandomPicture(size.Width, size.Height, seed++));
    }
}

TEST_F(LoaderRoundTrip, ConvertedPhotographLikePicture) {
    // A smooth gradient through the converter's own colour choice and
    // dithering, then shown by the loader.
    picture_import::Image image;
    image.Width = 300;
    image.Height = 200;
    image.Pixels.resize(300 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            image.At(x, y) = {static_cast<uint8_t>(x * 255 / 299),
                              static_cast<uint8_t>(y * 255 / 199),
                              static_cast<uint8_t>((x + y) % 256)};
        }
    }
    const auto picture = picture_import::Convert(image, {});
    ASSERT_LE(picture.Width, 616);
    ASSERT_LE(picture.Height, 432);
    ExpectShown(picture);
}

}  // namespace

// A PCX file is served only as far as the loader can read it: the widest
// and tallest window, whose data is nothing but runs of count 0 for 19
// blocks and literals after them, takes its 20th block and stops. The
// bytes served, kMostPcxBytesRead of a longer file, show just as the
// whole file on disk does.
TEST_F(LoaderRoundTrip, AServedPcxHoldsEveryByteTheLoaderReads) {
    std::vector<uint8_t> file(128, 0);
    auto put16 = [&file](int at, int v) {
        file[at] = static_cast<uint8_t>(v & 0xFF);
        file[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    };
    file[0] = 10, file[1] = 5, file[2] = 1, file[3] = 1, file[65] = 4;
    put16(4, 0), put16(6, -48), put16(8, 2031), put16(10, 431), put16(66, 254);
    for (int i = 0; i < 48; ++i) {
        file[16 + i] = static_cast<uint8_t>(i * 37);
    }
    for (int i = 0; i < 19 * 50000 / 2; ++i) {
        file.insert(file.end(), {0xC0, 0x00});
    }
    std::mt19937 random(7);
    while (file.size() < 1500000) {
        file.push_back(static_cast<uint8_t>(random() % 0xC0));
    }
    const fs::path whole = dir / "whole.pcx";
    ASSERT_TRUE(picture_import::WriteFileAtomically(whole, file).Ok());
    const auto served = picture_import::ReadAsPcx(whole, {}, true);
    ASSERT_TRUE(served.Ok()) << served.Error();
    EXPECT_EQ(served->size(), picture_import::kMostPcxBytesRead);
    EXPECT_TRUE(std::equal(served->begin(), served->end(), file.begin()));

    auto shown = [this](const std::vector<uint8_t>* as_served, const fs::path& on_disk) {
        testing_support::FakeHost host;
        machine::Machine m(host, dir);
        if (as_served != nullptr) {
            m.Files().Serve("my.pcx", *as_served);
        } else {
            fs::copy_file(on_disk, dir / "my.pcx", fs::copy_options::overwrite_existing);
        }
        ResetProgramState();
        EXPECT_EQ(machine::Run(m,
                               [] {
                                   display::SetMode(true, 0x12);
                                   picture::ShowPicture();
                               }),
                  0);
        return m.Video().Planes;
    };
    const auto from_disk = shown(nullptr, whole);
    const auto from_served = shown(&*served, whole);
    EXPECT_TRUE(from_disk == from_served);
    // The literals of the 20th block were shown: the bound is not loose.
    std::vector<uint8_t> short_by_a_block(file.begin(), file.begin() + 128 + 19 * 50000);
    EXPECT_FALSE(shown(&short_by_a_block, whole) == from_disk);
}
