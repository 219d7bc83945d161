// Resampling in linear light, one side at a time: first every row to the new
// width, then every column of that to the new height.
#include <algorithm>
#include <cmath>

#include "pcx_tool/core/core.hpp"

namespace pcx_tool {

namespace {

// Resizes or crops pictures to the visible screen. Taps works out once per axis which source
// positions feed each target position, and Scale applies these lists to the rows and then to the
// columns. The result between the passes stays in linear floats, so rounding to bytes happens
// once, at the end. FitToScreen takes its size from FitSize and hands it to Scale; CropToScreen
// copies pixels unchanged.
struct Tap {
    int Index = 0;
    float Weight = 0;
};

// For each target position the source positions it is made of, weights
// summing to 1.
std::vector<std::vector<Tap>> Taps(int source, int target) {
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(target));
    const double step = static_cast<double>(source) / target;
    for (int i = 0; i < target; ++i) {
        auto& out = taps[i];
        if (target == source) {
            out.push_back({i, 1.0f});
        } else if (target < source) {
            // Area average: the share of each source pixel within [i, i + 1) x step.
            const double begin = i * step;
            const double end = (i + 1) * step;
            // Going from 5 to 2, step is 2.5: target 0 takes pixels 0 and 1 at 0.4 each and pixel
            // 2 at 0.2, and target 1 takes the other half of pixel 2.
            for (int j = static_cast<int>(begin); j < source && j < end; ++j) {
                const double overlap = std::min<double>(end, j + 1) - std::max<double>(begin, j);
                // Drops slivers that exist only through rounding of begin and end.
                if (overlap > 1e-12) {
                    out.push_back({j, static_cast<float>(overlap / step)});
                }
            }
        } else {
            // Linear interpolation between the two nearest pixel centres.
            const double u = std::clamp((i + 0.5) * step - 0.5, 0.0, source - 1.0);
            const int j = std::min(static_cast<int>(u), source - 1);
            const float t = static_cast<float>(u - j);
            out.push_back({j, 1.0f - t});
            if (t > 0 && j + 1 < source) {
                out.push_back({j + 1, t});
            }
        }
    }
    return taps;
}

}  // namespace

Size FitSize(int width, int height) {
    const long long w = width;
    const long long h = height;
    Size size;
    // Compares the two aspect ratios by cross-multiplying, in 64 bits so that the products do not
    // overflow an int. The relatively wider picture fills the width, the other fills the height.
    if (w * kVisibleHeight >= h * kVisibleWidth) {
        size.Width = kVisibleWidth;
        // Rounds h * kVisibleWidth / w to nearest in integers: (2a + b) / (2b) turns 5 / 2 into 12
        // / 4 = 3.
        size.Height = static_cast<int>((2 * h * kVisibleWidth + w) / (2 * w));
    } else {
        size.Height = kVisibleHeight;
        size.Width = static_cast<int>((2 * w * kVisibleHeight + h) / (2 * h));
    }
    // A very long, thin picture can round to 0 on its short side; it keeps at least one pixel.
    size.Width = std::clamp(size.Width, 1, kVisibleWidth);
    size.Height = std::clamp(size.Height, 1, kVisibleHeight);
    return size;
}

Image Scale(const Image& source, int width, int height) {
    if (width == source.Width && height == source.Height) {
        return source;
    }
    const auto across = Taps(source.Width, width);
    const auto down = Taps(source.Height, height);
    // Linear light, three floats per pixel, after the horizontal pass.
    std::vector<float> rows(static_cast<std::size_t>(width) * source.Height * 3);
    // Every source row is kept at the new width, since the vertical pass may draw on several of
    // them for one target row.
    for (int y = 0; y < source.Height; ++y) {
        float* out = &rows[static_cast<std::size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            float sum[3] = {0, 0, 0};
            for (const Tap& tap : across[x]) {
                const Rgb& p = source.At(tap.Index, y);
                sum[0] += tap.Weight * ToLinear(p.Red);
                sum[1] += tap.Weight * ToLinear(p.Green);
                sum[2] += tap.Weight * ToLinear(p.Blue);
            }
            std::copy(sum, sum + 3, out + 3 * x);
        }
    }
    Image scaled;
    scaled.Width = width;
    scaled.Height = height;
    scaled.Pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float sum[3] = {0, 0, 0};
            for (const Tap& tap : down[y]) {
                const float* p = &rows[(static_cast<std::size_t>(tap.Index) * width + x) * 3];
                for (int c = 0; c < 3; ++c) {
                    sum[c] += tap.Weight * p[c];
                }
            }
            scaled.At(x, y) = {FromLinear(sum[0]), FromLinear(sum[1]), FromLinear(sum[2])};
        }
    }
    return scaled;
}

Image FitToScreen(const Image& source) {
    const Size size = FitSize(source.Width, source.Height);
    return Scale(source, size.Width, size.Height);
}

// Keeps the top left part that fits. A side already small enough stays as it is, with no padding.
Image CropToScreen(const Image& source) {
    const int width = std::min(source.Width, kVisibleWidth);
    const int height = std::min(source.Height, kVisibleHeight);
    if (width == source.Width && height == source.Height) {
        return source;
    }
    Image cropped;
    cropped.Width = width;
    cropped.Height = height;
    cropped.Pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // Rows start source.Width pixels apart, although only the first width pixels of each are
        // copied.
        const auto row = source.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * source.Width;
        cropped.Pixels.insert(cropped.Pixels.end(), row, row + width);
    }
    return cropped;
}

}  // namespace pcx_tool
