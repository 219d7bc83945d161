// PNG through libpng, from memory, row by row: every colour type and depth
// becomes 8-bit RGBA, and transparent parts go over black, the colour around
// the picture on the screen.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "picture_import/readers/picture_builder.hpp"

namespace picture_import {

namespace {

struct PngSource {
    std::span<const std::uint8_t> Bytes;
    std::size_t Position = 0;
    char Error[200] = {};
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->Bytes.size() - source->Position < count) {
        png_error(png, "the picture data ends early");
    }
    std::memcpy(out, source->Bytes.data() + source->Position, count);
    source->Position += count;
}

void KeepError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->Error, sizeof source->Error, "%s", message);
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Only plain data lives in this frame, so the jump back from libpng skips no
// destructor; the row and the builder belong to the caller. An interlaced
// picture is read pass by pass, each pass's pixels handed on where they
// lie, so that no pass waits in memory for the next.
bool DecodeRows(png_structp png, png_infop info, PictureBuilder* builder,
                std::vector<std::uint8_t>* rgba, std::vector<Rgb>* row, std::string* refused) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_user_limits(png, 0x100000, 0x100000);
    // Every chunk's CRC is checked, the compressed data's included; the
    // checksum of the inflated data on top of it cost a fifth of the time
    // of the largest pictures.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    *refused = builder->Begin(width, height).Error();
    if (refused->empty()) {
        // A row at 16 bits a sample, and as the builder takes it.
        const auto* source = static_cast<const PngSource*>(png_get_io_ptr(png));
        *refused = builder->Afford("PNG", 16LL * width, source->Bytes.size()).Error();
    }
    if (!refused->empty()) {
        return false;
    }
    png_set_expand(png);  // palette and low bit depths to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) {
        png_error(png, "unexpected PNG layout");
    }
    rgba->resize(static_cast<std::size_t>(width) * 4);
    row->resize(width);
    const int passes = interlaced ? PNG_INTERLACE_ADAM7_PASSES : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
        const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
        if (columns == 0 || rows == 0) {
            continue;  // libpng skips a pass that holds no pixel
        }
        const int first_x = interlaced ? PNG_PASS_START_COL(pass) : 0;
        const int step_x = interlaced ? 1 << PNG_PASS_COL_SHIFT(pass) : 1;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, rgba->data(), nullptr);
            const auto y = static_cast<int>(
                interlaced ? PNG_PASS_START_ROW(pass) + (r << PNG_PASS_ROW_SHIFT(pass)) : r);
            RgbaToRgb(rgba->data(), static_cast<int>(columns), row->data());
            builder->Row(y, row->data(), static_cast<int>(columns), first_x, step_x);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

// libpng takes storage for some chunks as their length says before it
// reads them, so a few forged bytes could ask for gigabytes; a chunk that
// runs past the end of the file is refused here first.
bool ChunksFit(std::span<const std::uint8_t> bytes) {
    std::size_t at = 8;  // after the signature
    while (bytes.size() - at >= 8) {
        const std::uint32_t length = static_cast<std::uint32_t>(bytes[at]) << 24 |
                                     bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
        if (length > bytes.size() - at - 8) {
            return false;
        }
        if (std::memcmp(&bytes[at + 4], "IEND", 4) == 0) {
            return true;
        }
        at += 8 + std::size_t{length} + 4;  // length and type, data, CRC
        if (at > bytes.size()) {
            return false;
        }
    }
    return false;
}

}  // namespace

Result<Image> DecodePng(std::span<const std::uint8_t> bytes, Extent extent) {
    if (!ChunksFit(bytes)) {
        return Fail("bad PNG: the picture data ends early");
    }
    PngSource source{bytes, 0, {}};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, KeepError, IgnoreWarning);
    if (png == nullptr) {
        return Fail("out of memory for the PNG reader");
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Fail("out of memory for the PNG reader");
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    PictureBuilder builder(extent);
    std::vector<std::uint8_t> rgba;
    std::vector<Rgb> row;
    std::string refused;
    const bool ok = DecodeRows(png, info, &builder, &rgba, &row, &refused);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!refused.empty()) {
        return Fail(refused);
    }
    if (!ok) {
        return Fail(std::string("bad PNG: ") + source.Error);
    }
    return builder.Finish();
}

}  // namespace picture_import
