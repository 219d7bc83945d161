// Pictures the user opens on the page, under the picture library's rules,
// so that the page refuses what the window refuses, in the window's words:
// a PCX file that the program reads as it is, is served as it is; another
// file of a kind the library reads goes to the browser to decode (the page
// has none of the readers' libraries), and its pixels to the library's
// converter; anything else is refused.
//
// The browser decodes at the size DecodeSize gives, and the pixels come to
// the converter in strips of rows (PictureConversion), scaled to the screen
// as they come: memory grows with the screen and one strip, not with the
// picture, and what a conversion took is given back at its end.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "picture_import/convert/convert.hpp"
#include "result/result.hpp"

namespace host::web {

struct FileVerdict {
    enum class Action { Serve, Decode, Refuse };
    Action What = Action::Refuse;
    long long MaxPixels = 0;  // Decode: the most pixels the picture may have
    std::string Reason;       // Refuse: why
    // Decode: a JPEG, which a browser's decoder scales by eighths as it
    // decodes, as the JPEG reader's does.
    bool ScaledWhileDecoded = false;
};
FileVerdict JudgeFile(std::span<const std::uint8_t> bytes);

// How many pixels the page hands the converter at most: the browser holds
// the picture whole, as the readers that hold a whole picture do.
long long WholePixels();

// A decoded picture's size against the cap that JudgeFile gave.
result::Result<void> CheckDecodedSize(int width, int height, long long max_pixels);

// The size to have the browser decode a picture of width x height at
// (upright). A JPEG at the smallest n/8 of its size that still covers what
// the screen shows of it, as the JPEG reader decodes it: the browser's
// decoder scales as it decodes, which saves most of a big photo's time and
// memory. Any other picture at its own size, up to WholePixels, beyond
// which the browser brings it down to that many.
picture_import::Size DecodeSize(const FileVerdict& verdict, int width, int height);

// The PCX file, or why there is none.
using Conversion = result::Result<std::vector<std::uint8_t>>;

// One picture the browser decoded, strip by strip: Begin, AddRows until
// every row has come, Finish. Begin again starts afresh.
class PictureConversion {
  public:
    // width x height pixels will come: checked as a reader that holds the
    // whole picture checks it (WholePixels), before a pixel comes.
    result::Result<void> Begin(int width, int height);
    // rows rows of red, green, blue and alpha (not premultiplied), from row
    // first down; transparent parts go over black.
    void AddRows(const std::uint8_t* rgba, int first, int rows);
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
