// A picture the browser decoded, made into my.pcx by the converter's own
// steps (its scaling to the screen and its choice of colours).
#pragma once

#include <cstdint>
#include <vector>

#include "result/result.hpp"

namespace host::web {

// The PCX file, or why there is none.
using Conversion = result::Result<std::vector<uint8_t>>;

// rgba: width x height pixels of red, green, blue and alpha (not
// premultiplied), row by row from the top; transparent parts go over black.
Conversion PcxFromRgba(const uint8_t* rgba, int width, int height);

}  // namespace host::web
