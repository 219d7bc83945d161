// The converter's core: from 8-bit RGB pixels to the bytes of "my.pcx",
// with nothing of any picture file format but PCX, so that whatever decodes
// a picture (the converter's readers, a browser) hands it on here.
//
// The road of a picture: FitToScreen (or CropToScreen) brings it to at most
// 616x432, the part of the 640x480 screen that the program's loader shows
// from (24, 48) on; ChoosePalette picks 16 of the 64 colours the screen can
// show; Quantize maps every pixel to one of them, with error diffusion if
// asked; PadToScreen centres the result on the whole 616x432 in colour 0;
// EncodePcx writes the four-plane run-length file. Convert runs the middle
// steps in that order; ConvertToPcx all of them, giving the file's bytes.
//
// The caps on a picture's size live here too, with the one check of them
// (CheckSize) that every reader makes and FromRgba makes for pixels that a
// host decoded itself, so that no host keeps caps of its own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "result/result.hpp"

namespace picture_import {

#if defined(AFFINE_FUZZ_CAPS)
// Fuzzing builds keep the same checks at a 256th of the sizes, so that a
// small file claiming the largest picture costs a run milliseconds rather
// than seconds of filling it in.
constexpr int kCapShift = 8;
#else
constexpr int kCapShift = 0;
#endif
// A quarter more than the largest camera pictures (200 megapixels), far
// below what a forged header could claim.
constexpr long long kMaxPixels = 1LL << (28 - kCapShift);
// Decoders that must hold a whole picture (lossless and animated WebP,
// HEIC and AVIF, a browser's) take no more than this.
constexpr long long kMaxWholePixels = 1LL << (26 - kCapShift);
// What reading one picture may take at most, in memory: the file, the
// decoder's buffers and what the reader keeps, so that a process that
// converts a picture stays within 256 MB. Each reader works out what its
// decoder will hold for the picture the header claims, and refuses one
// that would pass the budget before decoding it, saying what it would
// need (PictureBuilder::Afford); the caps above come on top.
constexpr long long kMemoryBudgetBytes = (256LL << 20) >> kCapShift;

// The loader places the picture at (24, 48); the screen ends at (639, 479).
constexpr int kVisibleWidth = 616;
constexpr int kVisibleHeight = 432;
constexpr int kPaletteSize = 16;

struct Rgb {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// 8-bit sRGB pixels, row by row from the top.
struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<Rgb> Pixels;

    Rgb& At(int x, int y) { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
    const Rgb& At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

// One of the 64 colours of the 16-colour mode: each component a level 0..3,
// shown at level thirds of full intensity.
struct EgaColour {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    friend bool operator==(const EgaColour&, const EgaColour&) = default;
};

// The colour as shown: level x 55h per component (00h, 55h, AAh, FFh).
Rgb ToRgb(EgaColour colour);
// The colour the loader makes of a colour map entry: the two top bits of each
// byte are the level.
EgaColour FromColourMap(Rgb entry);

// Colour spaces: sRGB bytes, linear light 0..1, CIELAB (D65).
float ToLinear(std::uint8_t srgb);
// ToLinear of every byte, for loops over many pixels.
const std::array<float, 256>& LinearLevels();
std::uint8_t FromLinear(float linear);  // clamped to 0..1 and rounded
struct Lab {
    float L = 0;
    float A = 0;
    float B = 0;
};
Lab LabFromLinear(float red, float green, float blue);
Lab ToLab(Rgb colour);

using Palette = std::array<EgaColour, kPaletteSize>;

// Colour numbers 0..15, row by row from the top.
struct IndexedImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;
    Palette Colours{};

    std::uint8_t& At(int x, int y) { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
    std::uint8_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

// The largest size within 616x432 with the picture's aspect (each side >= 1).
struct Size {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
Size FitSize(int width, int height);

// A JPEG decoder scales by n/8 (n from 1 to 8) as it decodes, each side
// becoming side x n / 8 rounded up. The smallest n that keeps both sides at
// least the wanted size, and the size that n gives: what the JPEG reader
// decodes a picture at, and what the web page has the browser decode at.
int ScaleEighths(int width, int height, Size wanted);
Size ScaledByEighths(int width, int height, int eighths);

// Resampled in linear light: area average along a side that shrinks, linear
// interpolation along one that grows, a plain copy at the same size.
Image Scale(const Image& source, int width, int height);

// Scale as a stream: rows go in as a decoder gives them, in any order and
// in pieces (an interlaced file sends every row in several passes), and
// only the picture at its new size is kept, so that memory grows with the
// result and not with the source. Every source pixel must arrive once.
class Resampler {
  public:
    Resampler(int source_width, int source_height, int width, int height);
    // Source row y's pixels at x = first, first + step, ... (count of them).
    void AddRow(int y, const Rgb* pixels, int count, int first = 0, int step = 1);
    Image Result() const;

  private:
    struct Share {
        int Target = 0;
        float Weight = 0;
    };
    // What each source position gives to which target positions.
    struct Shares {
        std::vector<Share> All;
        std::vector<int> Begin;  // source position i owns All[Begin[i], Begin[i + 1])
    };
    static Shares SharesOf(int source, int target);
    // The same the other way round: what each target position takes from
    // which source positions, in rising order (Target holds the source).
    static Shares TakesOf(int source, int target);
    // row_ added with its weights into the sums of the target rows that
    // source row y falls in.
    void AddDown(int y);

    int width_;
    int height_;
    int source_width_;
    Shares across_;
    Shares across_takes_;  // for whole rows, added up target by target
    Shares down_;
    std::vector<float> row_;   // one source row resampled across, linear RGB
    std::vector<float> sums_;  // the result so far, linear RGB
};
Image FitToScreen(const Image& source);
// The top-left 616x432 at most; smaller pictures stay as they are.
Image CropToScreen(const Image& source);

// 16 of the 64 screen colours that fit the picture best in CIELAB, ordered
// from dark to light: colour 0 (the screen around the picture) is the darkest
// and colour 15 (the frame cursor's) the lightest. A picture of at most 16
// colours gets the nearest screen colour of each.
Palette ChoosePalette(const Image& picture);

// Nearest palette colour in CIELAB; when dither is set, serpentine
// Floyd-Steinberg error diffusion in linear light instead, each pixel taking
// the colour nearest in linear light to what it is owed.
IndexedImage Quantize(const Image& picture, const Palette& palette, bool dither);

// The picture centred on 616x432 of colour 0 (a side already that long or
// longer stays as it is). The loader changes only the rows and columns that
// a file covers, so a picture that fills the area replaces whatever was
// shown before it, while the picture itself keeps every pixel and colour.
IndexedImage PadToScreen(const IndexedImage& picture);

// Every caller that passes no options (the hosts' served pictures, the web
// page's, the command's defaults) gets the same file.
struct ConvertOptions {
    bool FitScale = true;  // false: crop to 616x432 instead
    bool Dither = true;
    bool Pad = true;  // PadToScreen; false: the file holds the picture alone
};
IndexedImage Convert(const Image& picture, const ConvertOptions& options);

// PCX version 5, run-length coded, four planes of one bit, the smallest
// BytesPerLine that holds a row, Xmin = Ymin = 0, the colour map holding
// level x 55h. Runs end at the end of every plane row. Sides from 1 to 65535.
std::vector<std::uint8_t> EncodePcx(const IndexedImage& picture);

// The whole conversion in memory: what the command writes and what a host
// serves as "my.pcx".
std::vector<std::uint8_t> ConvertToPcx(const Image& picture, const ConvertOptions& options = {});

// A picture's size as stated (width x height): fails with "the picture is
// empty (WxH)", or "the picture is too large (WxH)" above max_pixels.
result::Result<void> CheckSize(long long width, long long height,
                               long long max_pixels = kMaxPixels);

// Alpha over black, the colour around the picture on the screen.
inline std::uint8_t OverBlack(std::uint8_t value, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((value * alpha + 127) / 255);
}
// RGBA bytes to pixels, alpha over black.
void RgbaToRgb(const std::uint8_t* rgba, int count, Rgb* out);

// Pixels decoded elsewhere (by a browser) as a picture for ConvertToPcx:
// width x height of red, green, blue and alpha (not premultiplied), row by
// row from the top. The size is checked as a reader that holds the whole
// picture checks it (kMaxWholePixels) before a pixel is read; transparent
// parts go over black.
result::Result<Image> FromRgba(const std::uint8_t* rgba, int width, int height);

}  // namespace picture_import
