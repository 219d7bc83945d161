// The bytes of a GIF89a file, written by our own code so that every host
// (the page's too, where no GIF library is at hand) makes the same file.
// The image data is compressed as the GIF library of the native build has
// always done it, code for code, so movies stay byte for byte as they were:
// greedy longest match, a clear code first, the code size growing one code
// late, a clear code once the table reaches 4095 codes, and the data in
// sub-blocks of 255 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace host {

using GifColour = std::array<uint8_t, 3>;

class GifEncoder {
  public:
    // Header, logical screen and global colour table (a power of two of
    // colours, 2 to 256).
    void Begin(int width, int height, std::span<const GifColour> colours);
    // An application extension: the 11-byte name and code, then its blocks.
    void Application(std::span<const uint8_t> name, std::span<const uint8_t> block);
    // A graphic control extension: disposal "leave in place", the delay in
    // hundredths of a second, the colour that is see-through (-1: none).
    void Delay(int centiseconds, int transparent = -1);
    // One image: its place, an optional local colour table (empty: none) and
    // width * height colour numbers, each below the colour tables' size.
    void Image(int left, int top, int width, int height, std::span<const GifColour> local,
               std::span<const uint8_t> pixels);
    void End();

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // Hands the bytes written so far over, so that a file can be written as
    // it grows.
    std::vector<uint8_t> Take();

  private:
    void Put16(int value);
    void PutColours(std::span<const GifColour> colours);
    int global_bits_ = 1;
    std::vector<uint8_t> bytes_;
};

// The colour numbers of one image compressed as GIF's LZW, in sub-blocks and
// with the closing empty block; min_code_size first. Bits is the number of
// bits of the colour table (1 to 8).
void GifCompress(std::span<const uint8_t> pixels, int bits, std::vector<uint8_t>& out);

}  // namespace host
