// sRGB, linear light and CIELAB; the screen's four levels per component.
#include <algorithm>
#include <array>
#include <cmath>

#include "pcx_tool/core/core.hpp"

namespace pcx_tool {

namespace {

// Converts colours through two sRGB tables, which are filled on first use and then shared.
// ToLinear looks a byte up in one and FromLinear searches the other, so neither calls pow per
// pixel. ToLab chains ToLinear into LabFromLinear, while ToRgb and FromColourMap go between
// four-level and 8-bit components.
double DecodeSrgb(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

struct SrgbTables {
    std::array<float, 256> Linear{};
    // Linear[i] < Boundary[i] <= Linear[i + 1]: where rounding goes up to i + 1.
    std::array<float, 255> Boundary{};

    SrgbTables() {
        for (int i = 0; i < 256; ++i) {
            Linear[i] = static_cast<float>(DecodeSrgb(i / 255.0));
        }
        for (int i = 0; i < 255; ++i) {
            Boundary[i] = static_cast<float>(DecodeSrgb((i + 0.5) / 255.0));
        }
    }
};

const SrgbTables& Tables() {
    static const SrgbTables tables;
    return tables;
}

// Near 0 the cube root is too steep, so small values take a straight line that meets it at t =
// 216/24389, where both give 6/29. At t = 0 the line gives 16/116, which makes L 0 for black.
float LabF(float t) {
    constexpr float kEpsilon = 216.0f / 24389.0f;
    constexpr float kKappa = 24389.0f / 27.0f;
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0f) / 116.0f;
}

}  // namespace

float ToLinear(std::uint8_t srgb) {
    return Tables().Linear[srgb];
}

// Counts the boundaries not above the value, so one equal to Boundary[i] gives i + 1. Anything
// below 0 gives 0 and anything above 1 gives 255, without a clamp.
std::uint8_t FromLinear(float linear) {
    const auto& boundary = Tables().Boundary;
    return static_cast<std::uint8_t>(std::upper_bound(boundary.begin(), boundary.end(), linear) -
                                     boundary.begin());
}

Lab LabFromLinear(float red, float green, float blue) {
    // sRGB primaries, D65 white, XYZ already divided by the white point.
    const float x = (0.4124564f * red + 0.3575761f * green + 0.1804375f * blue) / 0.95047f;
    const float y = 0.2126729f * red + 0.7151522f * green + 0.0721750f * blue;
    const float z = (0.0193339f * red + 0.1191920f * green + 0.9503041f * blue) / 1.08883f;
    const float fx = LabF(x);
    const float fy = LabF(y);
    const float fz = LabF(z);
    return Lab{116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

Lab ToLab(Rgb colour) {
    return LabFromLinear(ToLinear(colour.Red), ToLinear(colour.Green), ToLinear(colour.Blue));
}

Rgb ToRgb(EgaColour colour) {
    return Rgb{static_cast<std::uint8_t>(colour.Red * 0x55),
               static_cast<std::uint8_t>(colour.Green * 0x55),
               static_cast<std::uint8_t>(colour.Blue * 0x55)};
}

// Keeps the top two bits: 0x55, 0xAA and 0xFF give 1, 2 and 3, which undoes ToRgb.
EgaColour FromColourMap(Rgb entry) {
    return EgaColour{static_cast<std::uint8_t>(entry.Red >> 6),
                     static_cast<std::uint8_t>(entry.Green >> 6),
                     static_cast<std::uint8_t>(entry.Blue >> 6)};
}

}  // namespace pcx_tool
