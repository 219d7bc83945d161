// A record of the program's GetPixel and PutPixel calls, in order, through
// the display's observer: while a Recorder lives, each call is appended to
// its Calls.
#pragma once

#include <cstdint>
#include <vector>

#include "display/display.hpp"

namespace pixel_calls {

struct Call {
    bool Put;  // PutPixel; otherwise GetPixel
    int X;
    int Y;
    int Color;  // written, or read
};

class Recorder {
  public:
    Recorder() {
        Calls().clear();
        display::Observer = [](bool put, int16_t x, int16_t y, uint8_t color) {
            Calls().push_back({put, x, y, color});
        };
    }
    ~Recorder() { display::Observer = nullptr; }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The calls of the last recording.
    static std::vector<Call>& Calls() {
        static std::vector<Call> calls;
        return calls;
    }
};

}  // namespace pixel_calls
