// What every reader hands its rows to. The builder keeps only what the
// caller asked for (the whole picture, the part the screen shows, or the
// picture scaled to fit the screen, resampled as the rows arrive), and turns
// the result upright by the file's orientation at the end, when it is small.
#pragma once

#include <string>
#include <string_view>

#include "picture_import/picture_import.hpp"

namespace picture_import {

class PictureBuilder {
  public:
    explicit PictureBuilder(Extent extent) : extent_(extent) {}

    // The picture as stored and the EXIF orientation (1..8; anything else
    // counts as 1) that stands it upright. Fails when the picture is
    // empty or has more than max_pixels (CheckSize).
    Result<void> Begin(long long width, long long height, int orientation = 1,
                       long long max_pixels = kMaxPixels);

    // After Begin: fails, naming what (a "progressive JPEG") and what it
    // would need, when decoder_bytes (what the decoder holds for the
    // picture), the file's bytes and what the builder keeps for the extent
    // pass the memory budget.
    Result<void> Afford(std::string_view what, long long decoder_bytes,
                        std::size_t file_bytes) const;
    // What the builder itself holds for the extent asked, at most.
    long long KeptBytes() const;

    // The least size, as stored, that rows may come at and still give the
    // same result: a decoder that can scale down while decoding picks the
    // smallest of its scales that keeps to at least this.
    Size Wanted() const;
    // The rows come at this size, a decoder's own scaling of the stored one.
    void Decoded(int width, int height);

    // Pixels of row y at x = first, first + step, ...; pixels never given
    // are black.
    void Row(int y, const Rgb* pixels, int count, int first = 0, int step = 1);

    Image Finish();

  private:
    bool Transposed() const { return orientation_ >= 5; }

    Extent extent_;
    int orientation_ = 1;
    Size stored_;
    Size decoded_;
    Size target_;  // as stored
    // Whole and TopLeft: the rows kept, the part [left, left + width) x
    // [top, top + height) of the decoded picture.
    int left_ = 0;
    int top_ = 0;
    Image kept_;
    // Whole: the rows so far, kBlockRows to a block.
    static constexpr int kBlockRows = 64;
    std::vector<std::vector<Rgb>> blocks_;
    std::optional<Resampler> resampler_;
};

// A number of bytes as people read it: "390 MB", "1.6 GB".
std::string InMegabytes(long long bytes);

}  // namespace picture_import
