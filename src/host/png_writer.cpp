#include "host/png_writer.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace host {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

result::Result<void> WritePalettePng(const machine::Screen& screen,
                                     const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return result::Fail(path.string() + ": " + std::strerror(errno));
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return result::Fail("out of memory for the PNG writer");
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return result::Fail(path.string() + ": the PNG could not be written");
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen.Width),
                 static_cast<png_uint_32>(screen.Height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int k = 0; k < 16; ++k) {
        palette[k] = {screen.Palette[k][0], screen.Palette[k][1], screen.Palette[k][2]};
    }
    png_set_PLTE(png, info, palette, 16);
    // More pixels per unit across than down where a pixel is narrow.
    png_set_pHYs(png, info, static_cast<png_uint_32>(screen.PixelAspectY),
                 static_cast<png_uint_32>(screen.PixelAspectX), PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int y = 0; y < screen.Height; ++y) {
        png_write_row(png, &screen.Pixels[static_cast<size_t>(y) * screen.Width]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file.get()) != 0) {
        return result::Fail(path.string() + ": " + std::strerror(errno));
    }
    return {};
}

}  // namespace host
