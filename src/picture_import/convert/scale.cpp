// Resampling in linear light, one side at a time: every row to the new
// width as it comes, then added with its weights into the rows of the new
// height that it falls in.
#include <algorithm>
#include <cmath>

#include "picture_import/convert/convert.hpp"

namespace picture_import {

namespace {

// For each target position i, in rising order, the source positions j it
// is made of, in rising order, with weights summing to 1: f(i, j, weight).
// Worked out as they are needed, so that a picture of millions of rows
// costs no list of lists.
template <typename F>
void ForEachTap(int source, int target, F&& f) {
    const double step = static_cast<double>(source) / target;
    for (int i = 0; i < target; ++i) {
        if (target == source) {
            f(i, i, 1.0f);
        } else if (target < source) {
            // Area average: the share of each source pixel within [i, i + 1) x step.
            const double begin = i * step;
            const double end = (i + 1) * step;
            for (int j = static_cast<int>(begin); j < source && j < end; ++j) {
                const double overlap = std::min<double>(end, j + 1) - std::max<double>(begin, j);
                if (overlap > 1e-12) {
                    f(i, j, static_cast<float>(overlap / step));
                }
            }
        } else {
            // Linear interpolation between the two nearest pixel centres.
            const double u = std::clamp((i + 0.5) * step - 0.5, 0.0, source - 1.0);
            const int j = std::min(static_cast<int>(u), source - 1);
            const float t = static_cast<float>(u - j);
            f(i, j, 1.0f - t);
            if (t > 0 && j + 1 < source) {
                f(i, j + 1, t);
            }
        }
    }
}

}  // namespace

Size FitSize(int width, int height) {
    const long long w = width;
    const long long h = height;
    Size size;
    if (w * kVisibleHeight >= h * kVisibleWidth) {
        size.Width = kVisibleWidth;
        size.Height = static_cast<int>((2 * h * kVisibleWidth + w) / (2 * w));
    } else {
        size.Height = kVisibleHeight;
        size.Width = static_cast<int>((2 * w * kVisibleHeight + h) / (2 * h));
    }
    size.Width = std::clamp(size.Width, 1, kVisibleWidth);
    size.Height = std::clamp(size.Height, 1, kVisibleHeight);
    return size;
}

int ScaleEighths(int width, int height, Size wanted) {
    for (int n = 1; n < 8; ++n) {
        const Size scaled = ScaledByEighths(width, height, n);
        if (scaled.Width >= wanted.Width && scaled.Height >= wanted.Height) {
            return n;
        }
    }
    return 8;
}

Size ScaledByEighths(int width, int height, int eighths) {
    return {static_cast<int>((static_cast<long long>(width) * eighths + 7) / 8),
            static_cast<int>((static_cast<long long>(height) * eighths + 7) / 8)};
}

Image Scale(const Image& source, int width, int height) {
    if (width == source.Width && height == source.Height) {
        return source;
    }
    Resampler resampler(source.Width, source.Height, width, height);
    for (int y = 0; y < source.Height; ++y) {
        resampler.AddRow(y, &source.At(0, y), source.Width);
    }
    return resampler.Result();
}

Resampler::Shares Resampler::SharesOf(int source, int target) {
    Shares shares;
    shares.Begin.assign(static_cast<std::size_t>(source) + 1, 0);
    ForEachTap(source, target, [&](int, int j, float) { ++shares.Begin[j + 1]; });
    for (int j = 0; j < source; ++j) {
        shares.Begin[j + 1] += shares.Begin[j];
    }
    shares.All.resize(static_cast<std::size_t>(shares.Begin[source]));
    // Target positions in rising order for each source position, so that
    // the sums add up in the order a plain weighted sum would. Begin[j]
    // serves as source j's cursor meanwhile, and ends at Begin[j + 1].
    ForEachTap(source, target, [&](int i, int j, float weight) {
        shares.All[shares.Begin[j]++] = {i, weight};
    });
    for (int j = source; j > 0; --j) {
        shares.Begin[j] = shares.Begin[j - 1];
    }
    shares.Begin[0] = 0;
    return shares;
}

Resampler::Shares Resampler::TakesOf(int source, int target) {
    Shares takes;
    takes.Begin.reserve(static_cast<std::size_t>(target) + 1);
    takes.Begin.push_back(0);
    ForEachTap(source, target, [&](int i, int j, float weight) {
        while (static_cast<int>(takes.Begin.size()) <= i) {
            takes.Begin.push_back(static_cast<int>(takes.All.size()));
        }
        takes.All.push_back({j, weight});
    });
    while (static_cast<int>(takes.Begin.size()) <= target) {
        takes.Begin.push_back(static_cast<int>(takes.All.size()));
    }
    return takes;
}

Resampler::Resampler(int source_width, int source_height, int width, int height)
    : width_(width),
      height_(height),
      source_width_(source_width),
      across_(SharesOf(source_width, width)),
      across_takes_(TakesOf(source_width, width)),
      down_(SharesOf(source_height, height)),
      row_(static_cast<std::size_t>(width) * 3),
      sums_(static_cast<std::size_t>(width) * height * 3) {}

void Resampler::AddRow(int y, const Rgb* pixels, int count, int first, int step) {
    // Every pixel of the largest pictures passes here: the tables and
    // buffers are taken out of their containers once a row.
    const std::array<float, 256>& linear = LinearLevels();
    float* row = row_.data();
    if (first == 0 && step == 1 && count == source_width_) {
        // A whole row, each target position summed in a register: the same
        // products added in the same order as below, so the same sums.
        const int* begin = across_takes_.Begin.data();
        const Share* all = across_takes_.All.data();
        for (int t = 0; t < width_; ++t) {
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (int s = begin[t]; s < begin[t + 1]; ++s) {
                const Rgb& p = pixels[all[s].Target];
                const float weight = all[s].Weight;
                sum[0] += weight * linear[p.Red];
                sum[1] += weight * linear[p.Green];
                sum[2] += weight * linear[p.Blue];
            }
            for (int c = 0; c < 3; ++c) {
                row[static_cast<std::size_t>(t) * 3 + c] = sum[c];
            }
        }
        AddDown(y);
        return;
    }
    std::fill(row_.begin(), row_.end(), 0.0f);
    const int* begin = across_.Begin.data();
    const Share* all = across_.All.data();
    for (int k = 0; k < count; ++k) {
        const int x = first + k * step;
        const Rgb& p = pixels[k];
        const float light[3] = {linear[p.Red], linear[p.Green], linear[p.Blue]};
        for (int s = begin[x]; s < begin[x + 1]; ++s) {
            const Share& share = all[s];
            float* out = row + static_cast<std::size_t>(share.Target) * 3;
            for (int c = 0; c < 3; ++c) {
                out[c] += share.Weight * light[c];
            }
        }
    }
    AddDown(y);
}

void Resampler::AddDown(int y) {
    for (int s = down_.Begin[y]; s < down_.Begin[y + 1]; ++s) {
        const Share& share = down_.All[s];
        float* out = &sums_[static_cast<std::size_t>(share.Target) * width_ * 3];
        for (std::size_t i = 0; i < row_.size(); ++i) {
            out[i] += share.Weight * row_[i];
        }
    }
}

Image Resampler::Result() const {
    Image result;
    result.Width = width_;
    result.Height = height_;
    result.Pixels.resize(static_cast<std::size_t>(width_) * height_);
    for (std::size_t i = 0; i < result.Pixels.size(); ++i) {
        const float* p = &sums_[i * 3];
        result.Pixels[i] = {FromLinear(p[0]), FromLinear(p[1]), FromLinear(p[2])};
    }
    return result;
}

Image FitToScreen(const Image& source) {
    const Size size = FitSize(source.Width, source.Height);
    return Scale(source, size.Width, size.Height);
}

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
        const auto row = source.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * source.Width;
        cropped.Pixels.insert(cropped.Pixels.end(), row, row + width);
    }
    return cropped;
}

}  // namespace picture_import
