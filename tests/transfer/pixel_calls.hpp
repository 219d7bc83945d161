// A record of the program's GetPixel and PutPixel calls, in order.
//
// The test program is linked with --wrap for both routines, so every call
// from the program's objects passes through here on its way to the display;
// while Recording is set, each is appended to Calls.
#pragma once

#include <cstdint>
#include <vector>

namespace pixel_calls {

struct Call {
    bool Put;  // PutPixel; otherwise GetPixel
    int X;
    int Y;
    int Color;  // written, or read
};

extern bool Recording;
extern std::vector<Call> Calls;

}  // namespace pixel_calls
