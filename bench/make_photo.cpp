// make_photo WIDTH HEIGHT FILE: writes a baseline JPEG (quality 90, chroma
// halved both ways, as cameras store them) of a photo-like picture: smooth
// colour over the frame, objects with edges, and fine grain, so that the
// decoder has about as much to do per pixel as with a real photo. Rows are
// made and written one at a time, so a 200-megapixel file costs one row of
// memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// jpeglib.h wants size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

std::uint8_t Clamp(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_photo WIDTH HEIGHT FILE\n");
        return 64;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (width <= 0 || height <= 0 || out == nullptr) {
        std::fprintf(stderr, "make_photo: bad size or cannot write %s\n", argv[3]);
        return 1;
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    const int cell = width / 24 + 1;
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            // Blocks of flat colour (objects with edges) over a gradient.
            const std::uint32_t block = Hash(static_cast<std::uint32_t>(x / cell * 977 + y / cell));
            const bool object = (block & 3) == 0;
            const int grain =
                static_cast<int>(Hash(static_cast<std::uint32_t>(y) * 65537u + x) & 15) - 8;
            const int r = object ? static_cast<int>(block >> 8 & 255) : 255 * x / width;
            const int g = object ? static_cast<int>(block >> 16 & 255) : 255 * y / height;
            const int b =
                object ? static_cast<int>(block >> 24) : 128 + 64 * (x + y) / (width + height);
            row[3 * x] = Clamp(r + grain);
            row[3 * x + 1] = Clamp(g + grain);
            row[3 * x + 2] = Clamp(b + grain);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(out) == 0 ? 0 : 1;
}
