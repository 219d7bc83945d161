// A picture the browser decoded, made into my.pcx by the converter's own
// steps (its scaling to the screen and its choice of colours).
//
// The page asks DecodeSize what size to have the browser decode a picture
// at, then hands the pixels over in strips of rows, which are scaled to the
// screen as they come: memory grows with the screen and one strip, not with
// the picture, and whatever the picture, what the conversion took is given
// back at its end.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "picture_import/convert/convert.hpp"
#include "result/result.hpp"

namespace host::web {

// The PCX file, or why there is none.
using Conversion = result::Result<std::vector<uint8_t>>;

// The size to decode a picture of width x height at, upright, from the
// file's first bytes. A JPEG at the smallest n/8 of its size that still
// covers what the screen shows of it, as the converter's JPEG reader
// decodes it (the browser's decoder scales as it decodes, which saves most
// of a big photo's time and memory); any other picture at its own size, up
// to kBrowserPixels, beyond which the browser brings it down to that many.
inline constexpr long long kBrowserPixels = 1LL << 24;
picture_import::Size DecodeSize(std::span<const uint8_t> head, int width, int height);

// One picture, strip by strip: Begin, AddRows until every row has come,
// Finish. Begin again starts afresh.
class PictureConversion {
  public:
    // width x height pixels will come; fails for an empty picture or one of
    // more pixels than the converter takes.
    result::Result<void> Begin(int width, int height);
    // rows rows of red, green, blue and alpha (not premultiplied), from row
    // first down; transparent parts go over black.
    void AddRows(const uint8_t* rgba, int first, int rows);
    // The PCX file; the conversion's memory is released.
    Conversion Finish();

  private:
    int width_ = 0;
    int height_ = 0;
    int rows_ = 0;                // rows that came
    picture_import::Image kept_;  // at the screen's size already: as it is
    std::unique_ptr<picture_import::Resampler> resampler_;  // otherwise scaled as it comes
    std::vector<picture_import::Rgb> row_;
};

}  // namespace host::web
