// Pictures the user opens on the page, under the picture library's rules,
// so that the page refuses what the window refuses, in the window's words:
// a PCX file that the program reads as it is, is served as it is; another
// file of a kind the library reads goes to the browser to decode (the page
// has none of the readers' libraries), and its pixels to the library's
// converter; anything else is refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "result/result.hpp"

namespace host::web {

struct FileVerdict {
    enum class Action { Serve, Decode, Refuse };
    Action What = Action::Refuse;
    long long MaxPixels = 0;  // Decode: the most pixels the picture may have
    std::string Reason;       // Refuse: why
};
FileVerdict JudgeFile(std::span<const std::uint8_t> bytes);

// How many pixels the page hands the converter at most: the browser holds
// the picture whole, as the readers that hold a whole picture do.
long long WholePixels();

// A decoded picture's size against the cap that JudgeFile gave.
result::Result<void> CheckDecodedSize(int width, int height, long long max_pixels);

// The PCX file, or why there is none.
using Conversion = result::Result<std::vector<std::uint8_t>>;

// rgba: width x height pixels as the browser decoded them (red, green, blue
// and alpha, not premultiplied), row by row from the top.
Conversion PcxFromRgba(const std::uint8_t* rgba, int width, int height);

}  // namespace host::web
