// sRGB, linear light and CIELAB; the screen's four levels per component.
#include <algorithm>
#include <array>
#include <cmath>

#include "picture_import/convert/convert.hpp"

namespace picture_import {

namespace {

double DecodeSrgb(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

struct SrgbTables {
    std::array<float, 256> Linear{};
    // Linear[i] < Boundary[i] <= Linear[i + 1]: where rounding goes up to i + 1.
    std::array<float, 255> Boundary{};
    // The level of the least light in each kSteps-th of the range, where the
    // search for a level starts: boundaries lie at least 1/3295 apart, more
    // than a step, so the search looks at one or two of them.
    static constexpr int kSteps = 4096;
    std::array<std::uint8_t, kSteps> Start{};

    SrgbTables() {
        for (int i = 0; i < 256; ++i) {
            Linear[i] = static_cast<float>(DecodeSrgb(i / 255.0));
        }
        for (int i = 0; i < 255; ++i) {
            Boundary[i] = static_cast<float>(DecodeSrgb((i + 0.5) / 255.0));
        }
        for (int s = 0; s < kSteps; ++s) {
            const float least = static_cast<float>(s) / kSteps;  // exact: kSteps is a power of 2
            Start[s] = static_cast<std::uint8_t>(
                std::upper_bound(Boundary.begin(), Boundary.end(), least) - Boundary.begin());
        }
    }
};

const SrgbTables& Tables() {
    static const SrgbTables tables;
    return tables;
}

float LabF(float t) {
    constexpr float kEpsilon = 216.0f / 24389.0f;
    constexpr float kKappa = 24389.0f / 27.0f;
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0f) / 116.0f;
}

}  // namespace

float ToLinear(std::uint8_t srgb) {
    return Tables().Linear[srgb];
}

const std::array<float, 256>& LinearLevels() {
    return Tables().Linear;
}

// The first level whose boundary lies above the light: a binary search over
// the boundaries gives the same, at a few times the cost for every pixel.
std::uint8_t FromLinear(float linear) {
    const SrgbTables& tables = Tables();
    if (!(linear >= 0.0f && linear < 1.0f)) {
        return linear < 0.0f ? 0 : 255;  // above the range, or not a number
    }
    int level = tables.Start[static_cast<int>(linear * SrgbTables::kSteps)];
    while (level < 255 && !(linear < tables.Boundary[level])) {
        ++level;
    }
    return static_cast<std::uint8_t>(level);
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

EgaColour FromColourMap(Rgb entry) {
    return EgaColour{static_cast<std::uint8_t>(entry.Red >> 6),
                     static_cast<std::uint8_t>(entry.Green >> 6),
                     static_cast<std::uint8_t>(entry.Blue >> 6)};
}

}  // namespace picture_import
