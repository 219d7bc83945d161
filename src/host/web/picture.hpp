// A picture the browser decoded, made into my.pcx by the converter's own
// steps (its scaling to the screen and its choice of colours).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::web {

struct Conversion {
    std::vector<uint8_t> Bytes;  // the PCX file
    std::string Error;           // empty unless there is no file
};

// rgba: width x height pixels of red, green, blue and alpha (not
// premultiplied), row by row from the top; transparent parts go over black.
Conversion PcxFromRgba(const uint8_t* rgba, int width, int height);

}  // namespace host::web
