// Our GIF encoder against the GIF library's: for images that exercise every
// turn of the compressor (noise that fills the code table and clears it,
// flat areas of long strings, one-pixel images, tables of 2 to 256 colours,
// a local table) both write the same bytes.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/gif_encoder.hpp"

namespace {

using host::GifColour;

// Width and Height size both the screen and the image, and Name becomes part of a file name in
// ByLibrary, so it must hold only characters a path allows.
struct Case {
    const char* Name;
    int Width, Height;
    int Bits;       // of the global table
    int LocalBits;  // 0: the image has no table of its own
    int Kind;       // 0 noise, 1 flat, 2 stripes, 3 noise over few colours
};

std::vector<uint8_t> Pixels(const Case& c) {
    // Pixel values index the table that applies to the image, so a local table decides their
    // range: "local8" draws from 8 colours although its global table holds 16.
    const int colours = 1 << (c.LocalBits != 0 ? c.LocalBits : c.Bits);
    std::vector<uint8_t> pixels(size_t(c.Width) * c.Height);
    // The fixed seed gives the same pixels on every run, so a failing case can be repeated.
    std::mt19937 random(1234);
    for (size_t i = 0; i < pixels.size(); ++i) {
        switch (c.Kind) {
            case 0:
                pixels[i] = uint8_t(random() % colours);
                break;
            case 1:
                pixels[i] = uint8_t(colours - 1);
                break;
            case 2:
                // The index runs through the whole image and does not restart at each row. As 640
                // is not a multiple of 7, the runs of seven are cut at different places from row
                // to row.
                pixels[i] = uint8_t((i / 7) % colours);
                break;
            default:
                // The minimum keeps the index inside a table of two colours, where three values
                // would overrun it.
                pixels[i] = uint8_t(random() % std::min(colours, 3));
                break;
        }
    }
    return pixels;
}

// Blue falls by one with each entry, so no two entries are equal even where red and green wrap
// past 255. The seed shifts red alone: the global table (0) and a local one (5) of equal size
// still differ, and writing one for the other shows in the bytes.
std::vector<GifColour> Table(int bits, int seed) {
    std::vector<GifColour> table(size_t{1} << bits);
    for (size_t k = 0; k < table.size(); ++k) {
        table[k] = {uint8_t(k * 7 + seed), uint8_t(k * 13), uint8_t(255 - k)};
    }
    return table;
}

// The library makes maps only for power-of-two counts, which Table guarantees. The caller owns the
// result and frees it with GifFreeMapObject.
ColorMapObject* Map(const std::vector<GifColour>& table) {
    ColorMapObject* map = GifMakeMapObject(int(table.size()), nullptr);
    for (size_t k = 0; k < table.size(); ++k) {
        map->Colors[k] = {table[k][0], table[k][1], table[k][2]};
    }
    return map;
}

// The same file through the GIF library, as the movie writer used to write it.
std::vector<uint8_t> ByLibrary(const Case& c, const std::vector<uint8_t>& pixels) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("affine_gif_encoder_" + std::to_string(::getpid()) + "_" + c.Name + ".gif");
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    EXPECT_NE(gif, nullptr);
    if (gif == nullptr) {
        return {};
    }
    // The version goes into the header that EGifPutScreenDesc writes, so it has to be set first.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = Map(Table(c.Bits, 0));
    EXPECT_NE(EGifPutScreenDesc(gif, c.Width, c.Height, 4, 0, global), GIF_ERROR);
    // The library keeps its own copy of the map, so this one can go at once.
    GifFreeMapObject(global);
    static const GifByteType kName[] = "NETSCAPE2.0";
    static const GifByteType kLoop[] = {1, 0, 0};
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    // The count 11 leaves out the literal's terminating zero; Ours spells the name as single
    // characters for the same reason.
    EGifPutExtensionBlock(gif, 11, kName);
    EGifPutExtensionBlock(gif, 3, kLoop);
    EGifPutExtensionTrailer(gif);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = 300;
    // Left at zero by the initialiser, this field would name colour 0 as transparent.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // A graphics control block applies to the image that follows it, so it is written before the
    // image descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    ColorMapObject* local = c.LocalBits != 0 ? Map(Table(c.LocalBits, 5)) : nullptr;
    EXPECT_NE(EGifPutImageDesc(gif, 3, 2, c.Width, c.Height, false, local), GIF_ERROR);
    if (local != nullptr) {
        GifFreeMapObject(local);
    }
    std::vector<GifPixelType> line(size_t(c.Width));
    for (int y = 0; y < c.Height; ++y) {
        // EGifPutLine takes a pointer to non-const pixels, so each row goes through a scratch line
        // and the shared input stays as it was for both encoders.
        std::copy_n(pixels.begin() + ptrdiff_t(y) * c.Width, c.Width, line.begin());
        EXPECT_NE(EGifPutLine(gif, line.data(), c.Width), GIF_ERROR);
    }
    // Closing writes the trailer and flushes the file, so the bytes can be read back only after
    // this.
    EXPECT_NE(EGifCloseFile(gif, &error), GIF_ERROR);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(path);
    return bytes;
}

// Mirrors ByLibrary call for call: the position 3,2, the delay of 300, the loop block and the
// table seeds must be changed in both or the comparison fails. An empty local table stands for
// none.
std::vector<uint8_t> Ours(const Case& c, const std::vector<uint8_t>& pixels) {
    host::GifEncoder gif;
    const std::vector<GifColour> global = Table(c.Bits, 0);
    gif.Begin(c.Width, c.Height, global);
    static constexpr uint8_t kName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static constexpr uint8_t kLoop[] = {1, 0, 0};
    gif.Application(kName, kLoop);
    gif.Delay(300);
    std::vector<GifColour> local;
    if (c.LocalBits != 0) {
        local = Table(c.LocalBits, 5);
    }
    gif.Image(3, 2, c.Width, c.Height, local, pixels);
    gif.End();
    return gif.Bytes();
}

TEST(GifEncoder, WritesTheGifLibrarysBytes) {
    // 640x480 of noise over 16 colours clears the table many times; so does
    // 256-colour noise, sooner; flat images grow strings to their longest.
    const Case cases[] = {
        {"noise16", 640, 480, 4, 0, 0},   {"flat16", 640, 480, 4, 0, 1},
        {"stripes16", 640, 480, 4, 0, 2}, {"few16", 320, 200, 4, 0, 3},
        {"noise256", 300, 200, 8, 0, 0},  {"noise2", 200, 150, 1, 0, 0},
        {"flat2", 100, 100, 1, 0, 1},     {"noise4", 257, 63, 2, 0, 0},
        {"pixel", 1, 1, 4, 0, 0},         {"row", 640, 1, 4, 0, 2},
        {"local8", 160, 100, 4, 3, 0},    {"local256", 64, 64, 4, 8, 0},
        {"clear_edge", 4093, 1, 8, 0, 2}, {"local_flat", 640, 480, 4, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> pixels = Pixels(c);
        const std::vector<uint8_t> ours = Ours(c, pixels);
        const std::vector<uint8_t> theirs = ByLibrary(c, pixels);
        // An empty result means that the library's file could not be opened or read back, so there
        // is nothing to compare with.
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(ours.size(), theirs.size());
        // Comparing inside EXPECT_TRUE keeps the contents of long vectors out of the failure
        // message; the sizes above give the first hint.
        EXPECT_TRUE(ours == theirs);
    }
}

}  // namespace
