// Mapping pixels to the palette. Without dithering each pixel takes the
// palette colour nearest in CIELAB. With dithering, what a pixel misses by
// (in linear light, so that the mixture keeps the picture's brightness) is
// passed on to the pixels not yet done by the Floyd-Steinberg weights, the
// rows running left to right and right to left in turn so that no drift
// builds up along one direction; and the colour is then chosen nearest in
// linear light too, by the same measure as the error it leaves. A choice by
// another measure need not pay the owed error back: a flat area can then
// settle on a colour that is not its own (a green a shade off full green
// drawn in light yellow-green), the error it leaves held steady for good.
#include <algorithm>
#include <array>

#include "picture_import/convert/convert.hpp"

namespace picture_import {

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
        return NearestBy([&](int i) {
            const float dl = colour.L - Labs[i].L;
            const float da = colour.A - Labs[i].A;
            const float db = colour.B - Labs[i].B;
            return dl * dl + da * da + db * db;
        });
    }

    std::uint8_t NearestInLight(const Linear& colour) const {
        return NearestBy([&](int i) {
            const float dr = colour.Red - Lights[i].Red;
            const float dg = colour.Green - Lights[i].Green;
            const float db = colour.Blue - Lights[i].Blue;
            return dr * dr + dg * dg + db * db;
        });
    }

  private:
    // The first palette entry with the least distance (squared) to it.
    template <typename Distance>
    static std::uint8_t NearestBy(Distance distance_to) {
        int best = 0;
        float best_distance = distance_to(0);
        for (int i = 1; i < kPaletteSize; ++i) {
            const float distance = distance_to(i);
            if (distance < best_distance) {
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

// Per component, the least and the most the palette can show. A pixel is
// asked for no more than that: error beyond it could never be paid back and
// would only pile up and spill into the next area.
struct Reach {
    Linear Least{1, 1, 1};
    Linear Most{0, 0, 0};

    explicit Reach(const PaletteSpace& space) {
        for (const Linear& l : space.Lights) {
            Least = {std::min(Least.Red, l.Red), std::min(Least.Green, l.Green),
                     std::min(Least.Blue, l.Blue)};
            Most = {std::max(Most.Red, l.Red), std::max(Most.Green, l.Green),
                    std::max(Most.Blue, l.Blue)};
        }
    }

    Linear Bound(const Linear& wanted) const {
        return {std::clamp(wanted.Red, Least.Red, Most.Red),
                std::clamp(wanted.Green, Least.Green, Most.Green),
                std::clamp(wanted.Blue, Least.Blue, Most.Blue)};
    }
};

void MapWithDiffusion(const Image& picture, const PaletteSpace& space, IndexedImage& out) {
    const int width = picture.Width;
    const Reach reach(space);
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
            const Linear wanted =
                reach.Bound({ToLinear(p.Red) + owed.Red, ToLinear(p.Green) + owed.Green,
                             ToLinear(p.Blue) + owed.Blue});
            const std::uint8_t index = space.NearestInLight(wanted);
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

}  // namespace picture_import
