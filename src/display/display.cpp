// Mode set through the video BIOS; pixels straight through the graphics
// controller and the display window, with the registers programmed anew on
// every call.
#include "display/display.hpp"

#include "machine/pc.hpp"

namespace display {

int16_t MaxX = 0;
int16_t MaxY = 0;
real::Real AspectRatio = real::Zero;
int16_t PixelX = 0;
int16_t PixelY = 0;
uint8_t PixelColor = 0;
PixelObserver Observer = nullptr;

namespace {

struct ModeLimits {
    uint8_t Modes[4];
    int ModeCount;
    int16_t MaxX;
    int16_t MaxY;
    real::Real AspectRatio;
};

// AspectRatio: pixel rows covering, on a 4:3 screen, the distance of one
// pixel column.
constexpr ModeLimits kModeTable[] = {
    {{0x04, 0x05, 0x0D, 0x13}, 4, 319, 199, real::MakeReal(0x80, 0x55, 0x55, 0x55, 0x55, 0x55)},
    {{0x06, 0x0E}, 2, 639, 199, real::MakeReal(0x7F, 0x55, 0x55, 0x55, 0x55, 0x55)},
    {{0x0F, 0x10}, 2, 639, 349, real::MakeReal(0x80, 0xAB, 0xAA, 0xAA, 0xAA, 0x3A)},
    {{0x11, 0x12}, 2, 639, 479, real::MakeReal(0x81, 0x00, 0x00, 0x00, 0x00, 0x00)},
};

using machine::kBitMaskIndex;
using machine::kGraphicsModeIndex;
using machine::kReadMapSelectIndex;

void SetGraphicsRegister(uint8_t index, uint8_t value) {
    machine::OutIndexed(machine::kGraphicsController, index, value);
}

uint16_t PixelOffset(uint16_t xu, uint16_t yu) {
    return static_cast<uint16_t>(xu / 8 + 80 * yu);
}

}  // namespace

void SetMode(bool Clear, uint8_t Mode) {
    for (const ModeLimits& row : kModeTable) {
        for (int i = 0; i < row.ModeCount; ++i) {
            if (row.Modes[i] == Mode) {
                AspectRatio = row.AspectRatio;
                MaxX = row.MaxX;
                MaxY = row.MaxY;
            }
        }
    }
    uint8_t number = Mode;
    if (!Clear) {
        number |= 0x80;
    }
    machine::BiosSetMode(number);
}

namespace {

// The routines' bodies, inline in the front ends too: the transfer makes
// a GetPixel and a PutPixel call for every sample point.
[[gnu::always_inline]] inline void Plot() {
    const auto x = static_cast<uint16_t>(PixelX);
    const auto y = static_cast<uint16_t>(PixelY);
    // Unsigned comparison: a negative coordinate is a large number and drops.
    if (x < static_cast<uint16_t>(MinX) || y < static_cast<uint16_t>(MinY) ||
        x > static_cast<uint16_t>(MaxX) || y > static_cast<uint16_t>(MaxY)) {
        return;
    }
    SetGraphicsRegister(kGraphicsModeIndex, machine::kWriteMode2);
    const uint16_t offset = PixelOffset(x, y);
    SetGraphicsRegister(kBitMaskIndex, static_cast<uint8_t>(0x80 >> (x % 8)));
    machine::ReadDisplay(offset);  // loads the latches with the other seven pixels
    machine::WriteDisplay(offset, PixelColor);
    SetGraphicsRegister(kGraphicsModeIndex, machine::kWriteMode0);
}

[[gnu::always_inline]] inline void Read() {
    SetGraphicsRegister(kGraphicsModeIndex, machine::kWriteMode0);
    const auto x = static_cast<uint16_t>(PixelX);
    const auto y = static_cast<uint16_t>(PixelY);
    const uint16_t offset = PixelOffset(x, y);
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
    uint8_t color = 0;
    for (int plane = 3; plane >= 0; --plane) {
        SetGraphicsRegister(kReadMapSelectIndex, static_cast<uint8_t>(plane));
        color = static_cast<uint8_t>(color * 2 + ((machine::ReadDisplay(offset) & mask) ? 1 : 0));
    }
    PixelColor = color;
}

}  // namespace

void PlotPixel() {
    Plot();
}

void ReadPixel() {
    Read();
}

// The observer takes the arguments from the fixed variables, so that the
// common path keeps nothing across its call.
void PutPixel(int16_t X, int16_t Y, uint8_t Color) {
    PixelX = X;
    PixelY = Y;
    PixelColor = Color;
    if (Observer != nullptr) [[unlikely]] {
        Observer(true, PixelX, PixelY, PixelColor);
    }
    Plot();
}

uint8_t GetPixel(int16_t X, int16_t Y) {
    PixelX = X;
    PixelY = Y;
    Read();
    if (Observer != nullptr) [[unlikely]] {
        Observer(false, PixelX, PixelY, PixelColor);
    }
    return PixelColor;
}

void Reset() {
    MaxX = 0;
    MaxY = 0;
    AspectRatio = real::Zero;
    PixelX = 0;
    PixelY = 0;
    PixelColor = 0;
}

}  // namespace display
