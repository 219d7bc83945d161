// Making "my.pcx" from an ordinary picture file: the readers, which give
// the converter (convert/convert.hpp) its 8-bit RGB pixels, the one conversion from a
// file to PCX bytes that the command and the hosts share, and the atomic
// file writer.
//
// Every reader is a function over the file's bytes in memory. The kind of
// file is told from its first bytes, never from its name. What a reader
// will allocate is bounded before it allocates it: the picture's claimed
// size is checked against kMaxPixels (and the tighter caps named below) as
// soon as the header is read, and a reader asked for less than the whole
// picture keeps only the part or the scaled size it was asked for, so that
// its memory grows with the screen and one row, not with the photo.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "picture_import/convert/convert.hpp"
#include "picture_import/kinds/kinds.hpp"
#include "result/result.hpp"

namespace picture_import {

using result::Fail;
using result::Result;

// How much of a picture a reader gives.
enum class Extent {
    Whole,    // every pixel at its own size
    Screen,   // scaled to fit 616x432 (FitSize) while it is read
    TopLeft,  // the top-left 616x432 at most (CropToScreen)
};
// The extent that Convert with these options works from.
Extent ExtentFor(const ConvertOptions& options);

// From the first bytes (KindFrom): PNG, netpbm (P1..P6), JPEG, GIF, WebP,
// HEIF (HEIC, AVIF, as libheif tells), and the program's own PCX.
PictureKind KindOf(std::span<const std::uint8_t> bytes);

// Pictures upright (JPEG's EXIF orientation, HEIF's rotation and mirroring
// applied), transparency over black:
// - PNG: any colour type and depth, interlaced or not;
// - netpbm P1..P6: any maxval, the first picture of the file;
// - JPEG: baseline and progressive, greyscale, RGB, YCbCr, CMYK and YCCK;
//   scaled down while decoding toward the screen size; a progressive file
//   (held whole as coefficients, up to 1 GiB) may claim no more blocks than
//   its bits can code, or 2^24 pixels when arithmetic-coded;
// - GIF: the first frame on its canvas (what it leaves uncovered is black);
// - WebP: a still picture (lossy scaled while decoding; lossless up to
//   kMaxWholePixels) or the first frame of an animation (up to
//   kMaxWholePixels);
// - HEIF: HEIC and AVIF, with the decoders of the installed libheif, up to
//   kMaxWholePixels.
// Each gives a picture or why there is none ("bad PNG: ...").
Result<Image> DecodeImage(std::span<const std::uint8_t> bytes, Extent extent = Extent::Whole);
Result<Image> DecodePng(std::span<const std::uint8_t> bytes, Extent extent = Extent::Whole);
Result<Image> DecodeNetpbm(std::span<const std::uint8_t> bytes, Extent extent = Extent::Whole);
Result<Image> DecodeJpeg(std::span<const std::uint8_t> bytes, Extent extent = Extent::Whole);
Result<Image> DecodeGif(std::span<const std::uint8_t> bytes, Extent extent = Extent::Whole);
Result<Image> DecodeWebp(std::span<const std::uint8_t> bytes, Extent extent = Extent::Whole);
Result<Image> DecodeHeif(std::span<const std::uint8_t> bytes, Extent extent = Extent::Whole);

// The whole file, or why not (the system's message). A file whose first
// block shows no kind of picture is read no further: that is all a reader
// looks at to refuse it.
Result<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path);

Result<Image> ReadImage(const std::filesystem::path& path, Extent extent = Extent::Whole);

// The PCX file for a picture file: decoded, then ConvertToPcx. With
// pcx_as_is, a PCX file is given back unchanged (what a host serves as
// "my.pcx"); without it, a PCX is refused like any file no reader takes.
Result<std::vector<std::uint8_t>> MakePcx(std::span<const std::uint8_t> bytes,
                                          const ConvertOptions& options, bool pcx_as_is);
Result<std::vector<std::uint8_t>> ReadAsPcx(const std::filesystem::path& path,
                                            const ConvertOptions& options, bool pcx_as_is);

// Writes to a temporary file beside path and renames it into place, so a
// failure leaves no file, and its reason names the file.
Result<void> WriteFileAtomically(const std::filesystem::path& path,
                                 std::span<const std::uint8_t> bytes);

}  // namespace picture_import
