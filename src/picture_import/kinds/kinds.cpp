// The kinds of picture files by their first bytes, and the walk over a
// JPEG's segments that finds a file ending early.
#include "picture_import/kinds/kinds.hpp"

#include <cstddef>
#include <cstring>
#include <string>

namespace picture_import {

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    return bytes.size() >= at + text.size() &&
           std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

}  // namespace

PictureKind KindFrom(std::span<const std::uint8_t> bytes, HeifCheck is_heif) {
    if (StartsWith(bytes, 0, "\x89PNG\r\n\x1a\n")) {
        return PictureKind::Png;
    }
    if (StartsWith(bytes, 0, "\xff\xd8\xff")) {
        return PictureKind::Jpeg;
    }
    if (StartsWith(bytes, 0, "GIF87a") || StartsWith(bytes, 0, "GIF89a")) {
        return PictureKind::Gif;
    }
    if (StartsWith(bytes, 0, "RIFF") && StartsWith(bytes, 8, "WEBP")) {
        return PictureKind::Webp;
    }
    if (StartsWith(bytes, 4, "ftyp") && is_heif(bytes)) {
        return PictureKind::Heif;
    }
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6') {
        return PictureKind::Netpbm;
    }
    if (IsServablePcx(bytes)) {
        return PictureKind::Pcx;
    }
    return PictureKind::Unknown;
}

bool IsServablePcx(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 128 && bytes[0] == 10 && bytes[1] <= 5 && bytes[1] != 1 && bytes[2] == 1;
}

// Why a walk over the segments and not a decoder: libjpeg cannot be had for
// the page's toolchain, and of the faults that the window's reader refuses,
// the file that ends early is the one a browser hides, showing the rows it
// got and making up the rest. Whether a file ends early is a matter of its
// segments alone: libjpeg gives up as soon as its input runs out before
// the end marker (EOI), while decoding a scan, reading a segment or looking
// for the next marker, and this walk runs out at the same places:
// - a marker is 0xFF, any fill bytes 0xFF, then a code other than 0; bytes
//   between segments (the coded data after SOS, stray bytes) are skipped,
//   and so is 0xFF 0x00, a 0xFF in the coded data;
// - RST0 to RST7 and TEM carry no length; every other segment a 16-bit
//   big-endian length that counts itself;
// - nothing after EOI is read.
// Where libjpeg stops with an error of its own first (a marker it does not
// know or a frame it does not decode, a second SOI or frame, a scan before
// the frame, a table's length below 2), the walk stops with no verdict, and
// the decoder says what is wrong.
result::Result<void> JpegComplete(std::span<const std::uint8_t> bytes) {
    if (!StartsWith(bytes, 0, "\xff\xd8")) {
        return {};
    }
    const std::size_t size = bytes.size();
    std::size_t at = 2;
    bool seen_frame = false;
    for (;;) {
        while (at < size && bytes[at] != 0xFF) {
            ++at;
        }
        while (at < size && bytes[at] == 0xFF) {
            ++at;
        }
        if (at >= size) {
            break;
        }
        const std::uint8_t code = bytes[at++];
        if (code == 0x00 || (code >= 0xD0 && code <= 0xD7) || code == 0x01) {
            continue;  // a 0xFF in coded data, a restart marker, TEM
        }
        if (code == 0xD9) {
            return {};  // EOI
        }
        const bool frame = code == 0xC0 || code == 0xC1 || code == 0xC2 || code == 0xC9 ||
                           code == 0xCA;  // the frames libjpeg decodes
        const bool segment = frame || code == 0xC4 || code == 0xCC || code == 0xDA ||
                             code == 0xDB || code == 0xDC || code == 0xDD ||
                             (code >= 0xE0 && code <= 0xEF) || code == 0xFE;
        if (!segment || (frame && seen_frame) || (code == 0xDA && !seen_frame)) {
            return {};  // libjpeg's own error comes first
        }
        seen_frame = seen_frame || frame;
        if (size - at < 2) {
            break;
        }
        std::size_t length = std::size_t{bytes[at]} << 8 | bytes[at + 1];
        if (length < 2) {
            // libjpeg passes over segments it does not read (APPn, COM,
            // DNL) by their length, skipping nothing of a bogus one, and
            // refuses a bogus length of one that it reads.
            const bool passed = (code >= 0xE0 && code <= 0xEF) || code == 0xFE || code == 0xDC;
            if (!passed) {
                return {};
            }
            length = 2;
        }
        if (size - at < length) {
            break;
        }
        at += length;
    }
    return result::Fail(std::string(kBadJpeg) + "Premature end of JPEG file");
}

}  // namespace picture_import
