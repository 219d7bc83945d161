// JPEG through libjpeg-turbo, from memory, row by row. The decoder scales
// down by itself (to n/8 of the size, n = 1..8, in the transform) toward
// the size the builder wants; the EXIF orientation, read with libexif from
// the APP1 segment, stands the picture upright.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

// jpeglib.h wants size_t and FILE declared before it, and jerror.h the
// configuration that jpeglib.h brings (which warnings there are).
#include <jpeglib.h>
// (after it)
#include <jerror.h>
#include <libexif/exif-data.h>

#include "picture_import/readers/picture_builder.hpp"

namespace picture_import {

namespace {

// What the decoder may hold at once, should a file need more than its
// header let us work out: the memory manager refuses before allocating
// beyond it.
constexpr long kMaxDecoderBytes = kMemoryBudgetBytes;
constexpr long long kMaxArithmeticPixels = 1LL << (24 - kCapShift);

struct ErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void KeepError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->Message);
    std::longjmp(errors->Jump, 1);
}

// Warnings about the coded data are errors: the decoder would go on and
// fill what it could not decode with grey (a file cut short, even one
// that ends with the end-of-picture marker, or damaged on the way). The
// rest go unheard, stray bytes before a marker among them: some cameras
// write them, and the picture is whole.
void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) {
        return;
    }
    switch (info->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
#if JPEG_LIB_VERSION >= 70 || defined(D_ARITH_CODING_SUPPORTED)
        case JWRN_ARITH_BAD_CODE:
#endif
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
            KeepError(info);
        default:
            break;
    }
}

// The orientation of the first EXIF segment that gives one. Other data
// shares the segment's marker (XMP, written first by some programs), so
// each one is told by its name.
int OrientationOf(const jpeg_decompress_struct& info) {
    constexpr unsigned char kExifName[6] = {'E', 'x', 'i', 'f', 0, 0};
    for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < sizeof kExifName ||
            std::memcmp(m->data, kExifName, sizeof kExifName) != 0) {
            continue;
        }
        ExifData* exif = exif_data_new_from_data(m->data, m->data_length);
        if (exif == nullptr) {
            continue;
        }
        int orientation = 0;
        if (ExifEntry* entry = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION);
            entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1) {
            orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif));
        }
        exif_data_unref(exif);
        if (orientation != 0) {
            return orientation;
        }
    }
    return 1;
}

// CMYK as most writers store it (the ones that mark it with an APP14
// segment): inverted, so that each byte is the amount of light left.
Rgb FromCmyk(const std::uint8_t* p, bool inverted) {
    auto part = [&](int c) {
        const int ink = inverted ? p[c] : 255 - p[c];
        const int black = inverted ? p[3] : 255 - p[3];
        return static_cast<std::uint8_t>((ink * black + 127) / 255);
    };
    return {part(0), part(1), part(2)};
}

// Only plain data lives in this frame, so the jump back from libjpeg skips
// no destructor; the rows and the builder belong to the caller.
bool DecodeRows(jpeg_decompress_struct* info, ErrorManager* errors,
                std::span<const std::uint8_t> bytes, PictureBuilder* builder,
                std::vector<std::uint8_t>* samples, std::vector<Rgb>* row, std::string* refused) {
    if (setjmp(errors->Jump)) {
        return false;
    }
    jpeg_create_decompress(info);
    info->mem->max_memory_to_use = kMaxDecoderBytes;
    jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(info, TRUE);
    *refused = builder->Begin(info->image_width, info->image_height, OrientationOf(*info)).Error();
    if (!refused->empty()) {
        return false;
    }
    // A progressive file is held whole as coefficients. Each block of it
    // costs at least one bit of Huffman code in the first scan, which bounds
    // what a small file can claim; arithmetic coding can take less, so such
    // a file is held to a size whose coefficients are no burden.
    if (jpeg_has_multiple_scans(info) && info->arith_code &&
        static_cast<long long>(info->image_width) * info->image_height > kMaxArithmeticPixels) {
        *refused = "the picture is too large for an arithmetic-coded progressive JPEG (" +
                   std::to_string(info->image_width) + "x" + std::to_string(info->image_height) +
                   ")";
        return false;
    }
    if (jpeg_has_multiple_scans(info) && !info->arith_code) {
        long long blocks = 0;
        for (int c = 0; c < info->num_components; ++c) {
            const jpeg_component_info& component = info->comp_info[c];
            const long long across = (static_cast<long long>(info->image_width) *
                                          component.h_samp_factor / info->max_h_samp_factor +
                                      7) /
                                     8;
            const long long down = (static_cast<long long>(info->image_height) *
                                        component.v_samp_factor / info->max_v_samp_factor +
                                    7) /
                                   8;
            blocks += across * down;
        }
        if (blocks > 8 * static_cast<long long>(bytes.size())) {
            *refused = "the file is too small for the picture it claims (" +
                       std::to_string(info->image_width) + "x" +
                       std::to_string(info->image_height) + ")";
            return false;
        }
    }
    // A file of several scans (progressive, or one scan per component) is
    // held whole as coefficients: 64 of two bytes to a block, each
    // component's blocks filling whole units of its sampling. Every file
    // has rows of samples besides, a band of units high.
    long long held = 0;
    for (int c = 0; c < info->num_components; ++c) {
        const jpeg_component_info& component = info->comp_info[c];
        const long long h = component.h_samp_factor, v = component.v_samp_factor;
        const long long across = (component.width_in_blocks + h - 1) / h * h;
        const long long down = (component.height_in_blocks + v - 1) / v * v;
        if (jpeg_has_multiple_scans(info)) {
            held += across * down * DCTSIZE2 * static_cast<long long>(sizeof(JCOEF));
        }
        held += across * DCTSIZE * v * DCTSIZE * 3;
    }
    *refused = builder
                   ->Afford(jpeg_has_multiple_scans(info) ? "progressive JPEG" : "JPEG", held,
                            bytes.size())
                   .Error();
    if (!refused->empty()) {
        return false;
    }
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    info->scale_num = static_cast<unsigned>(ScaleEighths(static_cast<int>(info->image_width),
                                                         static_cast<int>(info->image_height),
                                                         builder->Wanted()));
    info->scale_denom = 8;
    info->dct_method = JDCT_ISLOW;
    jpeg_start_decompress(info);
    const int width = static_cast<int>(info->output_width);
    builder->Decoded(width, static_cast<int>(info->output_height));
    samples->resize(static_cast<std::size_t>(width) * info->output_components);
    row->resize(static_cast<std::size_t>(width));
    const bool inverted = info->saw_Adobe_marker;
    while (info->output_scanline < info->output_height) {
        const int y = static_cast<int>(info->output_scanline);
        JSAMPROW rows[1] = {samples->data()};
        jpeg_read_scanlines(info, rows, 1);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p =
                samples->data() + static_cast<std::size_t>(x) * info->output_components;
            (*row)[x] = cmyk ? FromCmyk(p, inverted) : Rgb{p[0], p[1], p[2]};
        }
        builder->Row(y, row->data(), width);
    }
    jpeg_finish_decompress(info);
    return true;
}

}  // namespace

Result<Image> DecodeJpeg(std::span<const std::uint8_t> bytes, Extent extent) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.Base);
    errors.Base.error_exit = KeepError;
    errors.Base.emit_message = OnMessage;
    PictureBuilder builder(extent);
    std::vector<std::uint8_t> samples;
    std::vector<Rgb> row;
    std::string refused;
    const bool ok = DecodeRows(&info, &errors, bytes, &builder, &samples, &row, &refused);
    jpeg_destroy_decompress(&info);
    if (!refused.empty()) {
        return Fail(refused);
    }
    if (!ok) {
        return Fail(std::string(kBadJpeg) + errors.Message);
    }
    return builder.Finish();
}

}  // namespace picture_import
