/*
 * Encodes a screen into an in-memory palette PNG through libpng, and can pass the finished bytes
 * on to an atomic file write. PalettePng owns the libpng structs and the byte vector, Encode makes
 * the calls that write the image, and AppendToBytes collects what they produce. An error inside
 * libpng comes back from Encode as false and reaches the caller as a failed Result.
 */
#include "host/png_writer.hpp"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "picture_import/picture_import.hpp"

namespace host {

namespace {

// The io pointer is the vector that PalettePng registers with png_set_write_fn, so the vector must
// outlive the encoding. Output arrives in pieces, and each is appended in order.
void AppendToBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Given a null flush function, libpng would fall back to its default one, which takes the io
// pointer for a FILE*.
void NoFlush(png_structp) {}

// Only plain data lives in this frame, so the jump back from libpng skips
// no destructor.
bool Encode(png_structp png, png_infop info, const machine::Screen& screen) {
    // PalettePng installs no error handler, so a libpng error jumps back here and setjmp returns
    // non-zero. This must come before the other libpng calls in this frame.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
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
        // One byte per pixel, rows without padding: at a width of 640, row 2 starts at byte 1280.
        png_write_row(png, &screen.Pixels[static_cast<size_t>(y) * screen.Width]);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

result::Result<std::vector<uint8_t>> PalettePng(const machine::Screen& screen) {
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return result::Fail("out of memory for the PNG writer");
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return result::Fail("out of memory for the PNG writer");
    }
    png_set_write_fn(png, &bytes, AppendToBytes, NoFlush);
    const bool encoded = Encode(png, info, screen);
    // Both structs are released before the result is looked at, so success and failure share this
    // cleanup.
    png_destroy_write_struct(&png, &info);
    if (!encoded) {
        return result::Fail("the PNG could not be made");
    }
    return bytes;
}

result::Result<void> WritePalettePng(const machine::Screen& screen,
                                     const std::filesystem::path& path) {
    result::Result<std::vector<uint8_t>> png = PalettePng(screen);
    if (!png) {
        return result::Fail(path.string() + ": " + png.Error());
    }
    return picture_import::WriteFileAtomically(path, *png);
}

}  // namespace host
