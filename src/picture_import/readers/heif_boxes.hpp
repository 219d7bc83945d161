// What libheif decides only while it decodes, read from the file's boxes
// beforehand: the size of the canvas that a derived primary picture (a
// grid of tiles, an overlay) is drawn on, which its own header need not
// state truly, and the largest picture decoded on the way to it (a tile),
// and what decoding it takes (its codec, chroma and bit depth, from its
// av1C or hvcC), so that the memory a decode takes is known before it is
// taken.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace picture_import {

struct HeifLayout {
    long long CanvasWidth = 0;  // the primary picture as drawn
    long long CanvasHeight = 0;
    bool Derived = false;              // drawn from other pictures (tiles)
    long long LargestCodedPixels = 0;  // of the pictures decoded to draw it
    // What the decoder and libheif's conversion to 8-bit RGB take at their
    // peak, in half bytes a pixel, for the costliest kind of those
    // pictures; a derived picture's canvas is made in that kind too.
    int DecodeHalves = 0;
    // No picture of a kind this reader takes (HEVC or AV1 with a size and
    // data, or one derived from such), or drawn from an item that is
    // none: libheif asserts on some of these.
    bool MadeOfOther = false;
};

// Nothing when the boxes cannot be read this far (libheif then refuses the
// file, or decodes a plain coded picture, whose size its header states),
// or when there is more than the one meta box a file may have.
std::optional<HeifLayout> ReadHeifLayout(std::span<const std::uint8_t> bytes);

}  // namespace picture_import
