// Mapping pixels to the palette. Each pixel takes the palette colour nearest
// in CIELAB; with dithering, what it misses by (in linear light, so that the
// mixture keeps the picture's brightness) is passed on to the pixels not yet
// done by the Floyd-Steinberg weights, the rows running left to right and
// right to left in turn so that no drift builds up along one direction.
#include <algorithm>
#include <array>

#include "pcx_tool/core/core.hpp"

namespace pcx_tool {

namespace {

struct Linear {
    float Red = 0;
    float Green = 0;
    float Blue = 0;
};

struct PaletteSpace {
    std::array<Lab, kPaletteSize> Labs{};
    std::array<Linear, kPaletteSize> Lights{};

    explicit PaletteSpace(const Palette& palette) {
        for (int i = 0; i < kPaletteSize; ++i) {
            const Rgb shown = ToRgb(palette[i]);
            Labs[i] = ToLab(shown);
            Lights[i] = {ToLinear(shown.Red), ToLinear(shown.Green), ToLinear(shown.Blue)};
        }
    }

    std::uint8_t Nearest(const Lab& colour) const {
        int best = 0;
        float best_distance = 0;
        for (int i = 0; i < kPaletteSize; ++i) {
            const float dl = colour.L - Labs[i].L;
            const float da = colour.A - Labs[i].A;
            const float db = colour.B - Labs[i].B;
            const float distance = dl * dl + da * da + db * db;
            if (i == 0 || distance < best_distance) {
                best = i;
                best_distance = distance;
            }
        }
        return static_cast<std::uint8_t>(best);
    }
};

void MapPlainly(const Image& picture, const PaletteSpace& space, IndexedImage& out) {
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
        out.Pixels[i] = space.Nearest(ToLab(picture.Pixels[i]));
    }
}

// The error carried on may take a colour somewhat beyond black or white, or
// the error after a light pixel next to dark ones would be cut off and the
// area come out too light; bounded, so that colours the palette cannot
// reach do not pile it up without end.
float Bound(float wanted) {
    return std::clamp(wanted, -0.5f, 1.5f);
}

void MapWithDiffusion(const Image& picture, const PaletteSpace& space, IndexedImage& out) {
    const int width = picture.Width;
    // Errors owed to this row and to the next, one slot of margin each side.
    std::vector<Linear> here(static_cast<std::size_t>(width) + 2);
    std::vector<Linear> next(here.size());
    for (int y = 0; y < picture.Height; ++y) {
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        std::fill(next.begin(), next.end(), Linear{});
        for (int n = 0; n < width; ++n) {
            const int x = forward ? n : width - 1 - n;
            const Rgb& p = picture.At(x, y);
            const Linear& owed = here[x + 1];
            const Linear wanted{Bound(ToLinear(p.Red) + owed.Red),
                                Bound(ToLinear(p.Green) + owed.Green),
                                Bound(ToLinear(p.Blue) + owed.Blue)};
            const std::uint8_t index = space.Nearest(LabFromLinear(
                std::clamp(wanted.Red, 0.0f, 1.0f), std::clamp(wanted.Green, 0.0f, 1.0f),
                std::clamp(wanted.Blue, 0.0f, 1.0f)));
            out.At(x, y) = index;
            const Linear& got = space.Lights[index];
            const Linear error{wanted.Red - got.Red, wanted.Green - got.Green,
                               wanted.Blue - got.Blue};
            auto give = [&](Linear& to, float weight) {
                to.Red += error.Red * weight;
                to.Green += error.Green * weight;
                to.Blue += error.Blue * weight;
            };
            give(here[x + 1 + step], 7.0f / 16);
            give(next[x + 1 - step], 3.0f / 16);
            give(next[x + 1], 5.0f / 16);
            give(next[x + 1 + step], 1.0f / 16);
        }
        std::swap(here, next);
    }
}

}  // namespace

IndexedImage Quantize(const Image& picture, const Palette& palette, bool dither) {
    IndexedImage out;
    out.Width = picture.Width;
    out.Height = picture.Height;
    out.Pixels.resize(picture.Pixels.size());
    out.Colours = palette;
    const PaletteSpace space(palette);
    if (dither) {
        MapWithDiffusion(picture, space, out);
    } else {
        MapPlainly(picture, space, out);
    }
    return out;
}

}  // namespace pcx_tool
