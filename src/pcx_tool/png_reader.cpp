// PNG through libpng, from memory: every colour type and depth becomes 8-bit
// RGBA, and transparent parts go over black, the colour around the picture on
// the screen.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "pcx_tool/pcx_tool.hpp"

namespace pcx_tool {

namespace {

// Decodes a PNG held in memory into RGB pixels over black. DecodePng sets up libpng with one
// PngSource, which serves both as the read position and as the place for the error text.
// DecodeRgba then drives libpng and fills an RGBA buffer that DecodePng owns. A failure in there
// jumps back to its setjmp and comes out as false, so the libpng structures are released on one
// path either way.
struct PngSource {
    std::span<const std::uint8_t> Bytes;
    std::size_t Position = 0;
    char Error[200] = {};
};

// Delivers all count bytes or none. Position never passes the size, so the subtraction cannot
// wrap, and png_error does not return, so the copy is reached only with enough data.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->Bytes.size() - source->Position < count) {
        png_error(png, "the picture data ends early");
    }
    std::memcpy(out, source->Bytes.data() + source->Position, count);
    source->Position += count;
}

// libpng requires that an error handler not return, hence the jump. The message is copied first,
// cut to 199 characters if longer.
void KeepError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->Error, sizeof source->Error, "%s", message);
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Only plain data lives in this frame, so the jump back from libpng skips no
// destructor; the pixels go into storage the caller owns.
bool DecodeRgba(png_structp png, png_infop info, std::vector<std::uint8_t>* rgba,
                png_uint_32* width, png_uint_32* height) {
    // Returns 0 when first called; a jump from KeepError arrives here again with 1.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_user_limits(png, 0x100000, 0x100000);
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    // Each side may be up to 2^20, so the product needs its own limit, checked before the buffer
    // is sized: 8192 x 8192 just passes.
    if (static_cast<unsigned long long>(*width) * *height > (1ULL << 26)) {
        png_error(png, "the picture is too large");
    }
    png_set_expand(png);  // palette and low bit depths to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Must come before png_read_update_info. It gives 7 passes for an interlaced picture and 1
    // otherwise.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(*width) * 4) {
        png_error(png, "unexpected PNG layout");
    }
    rgba->resize(static_cast<std::size_t>(*width) * *height * 4);
    // Each pass goes over the same rows again, because an interlaced pass fills in only some
    // pixels and needs the earlier ones kept.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < *height; ++y) {
            png_read_row(png, rgba->data() + static_cast<std::size_t>(y) * *width * 4, nullptr);
        }
    }
    // Reads on to the end of the file, so damage after the pixels can still fail the picture.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

ReadResult DecodePng(std::span<const std::uint8_t> bytes) {
    PngSource source{bytes, 0, {}};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, KeepError, IgnoreWarning);
    if (png == nullptr) {
        return ReadResult{std::nullopt, "out of memory for the PNG reader"};
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return ReadResult{std::nullopt, "out of memory for the PNG reader"};
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    std::vector<std::uint8_t> rgba;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    const bool ok = DecodeRgba(png, info, &rgba, &width, &height);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        return ReadResult{std::nullopt, std::string("bad PNG: ") + source.Error};
    }

    Image picture;
    picture.Width = static_cast<int>(width);
    picture.Height = static_cast<int>(height);
    picture.Pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
        const std::uint8_t* p = &rgba[4 * i];
        auto over_black = [&](std::uint8_t c) {
            // Rounds to nearest: c = 200 at alpha 128 gives 25727 / 255 = 100. Alpha 255 leaves c
            // unchanged and alpha 0 gives 0.
            return static_cast<std::uint8_t>((c * p[3] + 127) / 255);
        };
        picture.Pixels[i] = {over_black(p[0]), over_black(p[1]), over_black(p[2])};
    }
    return ReadResult{std::move(picture), {}};
}

}  // namespace pcx_tool
