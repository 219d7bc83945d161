// What a picture file is, told from its bytes with no decoder library: its
// kind, whether it is a PCX that hosts serve as it is, and whether a JPEG
// ends before its end marker. The readers ask these, and so does the web
// page, which has none of the readers' libraries and lets the browser
// decode instead: both refuse the same files with the same words.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "result/result.hpp"

namespace picture_import {

enum class PictureKind { Unknown, Png, Netpbm, Jpeg, Gif, Webp, Heif, Pcx };

// Whether an ISO media file (the box "ftyp" at byte 4) holds a HEIF
// picture (HEIC, AVIF) rather than a film, which shares the container.
using HeifCheck = bool (*)(std::span<const std::uint8_t> bytes);

// From the first bytes, never from a name: PNG, JPEG, GIF, WebP, HEIF (as
// is_heif tells), netpbm (P1..P6), the program's own PCX (IsServablePcx),
// tried in that order.
PictureKind KindFrom(std::span<const std::uint8_t> bytes, HeifCheck is_heif);

// A PCX file that the program reads as it is: the manufacturer byte 10, a
// version of 0 to 5 but 1 (no program ever wrote a version 1), run-length
// coding, and a whole 128-byte header.
bool IsServablePcx(std::span<const std::uint8_t> bytes);

// Why a file of no kind that a reader takes is refused.
inline constexpr const char* kEmptyFile = "the file is empty";
inline constexpr const char* kNotAPicture =
    "not a picture that this program reads (PNG, JPEG, WebP, GIF, HEIC, AVIF, PBM, PGM, PPM)";

// How every refusal of a JPEG by the reader begins.
inline constexpr std::string_view kBadJpeg = "bad JPEG: ";

// Whether a JPEG's bytes reach its end marker: fails, when the file ends
// before it, with the reader's refusal of such a file, "bad JPEG: Premature
// end of JPEG file" (libjpeg's words). A browser shows what it could decode
// of such a file and makes up the rest; the window's reader refuses it.
// The segments are walked as libjpeg's marker reader walks them (see
// kinds.cpp); any other fault is left to the decoder.
result::Result<void> JpegComplete(std::span<const std::uint8_t> bytes);

}  // namespace picture_import
