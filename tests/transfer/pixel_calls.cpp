// The link-time wrappers of display::GetPixel and display::PutPixel (their
// mangled names are the linker's --wrap targets in CMakeLists.txt).
#include "pixel_calls.hpp"

namespace pixel_calls {

bool Recording = false;
std::vector<Call> Calls;

}  // namespace pixel_calls

extern "C" {

uint8_t __real__ZN7display8GetPixelEss(int16_t x, int16_t y);
void __real__ZN7display8PutPixelEssh(int16_t x, int16_t y, uint8_t color);

uint8_t __wrap__ZN7display8GetPixelEss(int16_t x, int16_t y) {
    const uint8_t color = __real__ZN7display8GetPixelEss(x, y);
    if (pixel_calls::Recording) {
        pixel_calls::Calls.push_back({false, x, y, color});
    }
    return color;
}

void __wrap__ZN7display8PutPixelEssh(int16_t x, int16_t y, uint8_t color) {
    if (pixel_calls::Recording) {
        pixel_calls::Calls.push_back({true, x, y, color});
    }
    __real__ZN7display8PutPixelEssh(x, y, color);
}

}  // extern "C"
