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

#include <cstdio>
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

// The program's loader reads its file in blocks, 50128 bytes (the header
// and the first block of data) and then 50000 at a time, and stops once
// it has taken twice what its window yields (see picture/decode.cpp): the
// largest window, 480 rows of four planes of 254 bytes, takes 975360 of
// the data, in 20 blocks. No byte of a PCX file beyond these is ever read.
constexpr std::size_t kMostPcxBytesRead = 128 + 20 * 50000;

// What of a file a picture of its kind can need, or why it cannot be read
// (the system's message, or one of ours). The first block is read first
// and the kind told from it: a file that shows no kind of picture is read
// no further (that is all a reader looks at to refuse it), a PCX file only
// as far as the program's loader reads (kMostPcxBytesRead), a WebP file as
// far as its RIFF header says, and a file larger than the memory budget
// is refused before its bytes are read.
Result<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path);

Result<Image> ReadImage(const std::filesystem::path& path, Extent extent = Extent::Whole);

// The PCX file for a picture file: decoded, then ConvertToPcx. With
// pcx_as_is, a PCX file is given back unchanged (what a host serves as
// "my.pcx"); without it, a PCX is refused like any file no reader takes.
Result<std::vector<std::uint8_t>> MakePcx(std::span<const std::uint8_t> bytes,
                                          const ConvertOptions& options, bool pcx_as_is);
Result<std::vector<std::uint8_t>> ReadAsPcx(const std::filesystem::path& path,
                                            const ConvertOptions& options, bool pcx_as_is);

// A file that appears whole or not at all: written under a temporary name
// in its folder, renamed into place by Commit. Only a regular file is
// replaced, keeping its mode (and owner, where the process may set it);
// a symlink to one is written through, so that the link stays; anything
// else at the name (a folder, a device, a FIFO, a symlink to one of them
// or to nothing) is refused. Dropped without Commit, or when the process
// is ended by SIGINT or SIGTERM (RemoveTemporariesOnSignals), the
// temporary file is removed. Reasons name the file.
class PendingFile {
  public:
    static Result<PendingFile> Create(const std::filesystem::path& path);
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    ~PendingFile();

    // The temporary file, open for writing; Stream() the same as a stdio
    // stream, which Commit flushes.
    int Descriptor() const { return fd_; }
    std::FILE* Stream();
    Result<void> Write(std::span<const std::uint8_t> bytes);
    // What was written goes in place; fails (and removes it) when any
    // write, the flush or the close went wrong.
    Result<void> Commit();
    // The file that Commit replaces (a symlink's target).
    const std::filesystem::path& Target() const { return target_; }

  private:
    PendingFile(std::filesystem::path named, std::filesystem::path target, std::string temp,
                int fd);
    Result<void> Failure(int error);
    void Discard();

    std::filesystem::path named_;   // as the caller named it, for messages
    std::filesystem::path target_;  // what is replaced
    std::string temp_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    int slot_ = -1;  // in the list that the signal handler removes
    int error_ = 0;  // the first write's errno
};

// Writes bytes as a PendingFile.
Result<void> WriteFileAtomically(const std::filesystem::path& path,
                                 std::span<const std::uint8_t> bytes);

// Creates path anew and writes bytes to it: never replacing anything that
// is there, never through a symlink (a dangling one included); a file
// whose writing fails is removed again.
Result<void> WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// From now on SIGINT and SIGTERM remove every PendingFile's temporary file
// before they end the process as they would have.
void RemoveTemporariesOnSignals();

}  // namespace picture_import
