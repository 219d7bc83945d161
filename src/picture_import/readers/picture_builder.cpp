// The stored picture turned upright: orientation o shows at (X, Y) the
// stored pixel StoredAt(o, X, Y); o 5 to 8 exchange the sides.
#include "picture_import/readers/picture_builder.hpp"

#include <algorithm>
#include <cstdio>

namespace picture_import {

namespace {

struct Point {
    int X = 0;
    int Y = 0;
};

// The stored pixel shown at (x, y) of the upright picture, for a stored
// picture of w x h.
Point StoredAt(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
        case 2:  // mirrored left to right
            return {w - 1 - x, y};
        case 3:  // turned half round
            return {w - 1 - x, h - 1 - y};
        case 4:  // mirrored top to bottom
            return {x, h - 1 - y};
        case 5:  // mirrored along the main diagonal
            return {y, x};
        case 6:  // to be turned a quarter clockwise
            return {y, h - 1 - x};
        case 7:  // mirrored along the other diagonal
            return {w - 1 - y, h - 1 - x};
        case 8:  // to be turned a quarter anticlockwise
            return {w - 1 - y, x};
        default:
            return {x, y};
    }
}

Image Upright(const Image& stored, int orientation) {
    if (orientation <= 1 || orientation > 8) {
        return stored;
    }
    const bool transposed = orientation >= 5;
    Image out;
    out.Width = transposed ? stored.Height : stored.Width;
    out.Height = transposed ? stored.Width : stored.Height;
    out.Pixels.resize(stored.Pixels.size());
    for (int y = 0; y < out.Height; ++y) {
        for (int x = 0; x < out.Width; ++x) {
            const Point p = StoredAt(orientation, x, y, stored.Width, stored.Height);
            out.At(x, y) = stored.At(p.X, p.Y);
        }
    }
    return out;
}

}  // namespace

Result<void> PictureBuilder::Begin(long long width, long long height, int orientation,
                                   long long max_pixels) {
    if (extent_ == Extent::Whole) {
        max_pixels = std::min(max_pixels, kMaxWholePixels);
    }
    if (Result<void> size = CheckSize(width, height, max_pixels); !size) {
        return size;
    }
    orientation_ = orientation >= 1 && orientation <= 8 ? orientation : 1;
    stored_ = {static_cast<int>(width), static_cast<int>(height)};
    const Size upright = Transposed() ? Size{stored_.Height, stored_.Width} : stored_;
    Size target = upright;
    if (extent_ == Extent::Screen) {
        target = FitSize(upright.Width, upright.Height);
    } else if (extent_ == Extent::TopLeft) {
        target = {std::min(upright.Width, kVisibleWidth), std::min(upright.Height, kVisibleHeight)};
    }
    target_ = Transposed() ? Size{target.Height, target.Width} : target;
    Decoded(stored_.Width, stored_.Height);
    return {};
}

long long PictureBuilder::KeptBytes() const {
    const long long target = static_cast<long long>(target_.Width) * target_.Height;
    if (extent_ == Extent::Screen) {
        // The sums in linear light, and the picture made of them.
        return target * (3 * sizeof(float) + sizeof(Rgb));
    }
    // The kept pixels, and their copy when they are turned upright.
    return target * static_cast<long long>(sizeof(Rgb)) * (orientation_ == 1 ? 1 : 2);
}

Result<void> PictureBuilder::Afford(std::string_view what, long long decoder_bytes,
                                    std::size_t file_bytes) const {
    // The process itself (the program, its libraries, their tables) takes
    // some of the budget before any picture.
    constexpr long long kProcessBytes = (16LL << 20) >> kCapShift;
    const long long needed =
        decoder_bytes + static_cast<long long>(file_bytes) + KeptBytes() + kProcessBytes;
    if (needed <= kMemoryBudgetBytes) {
        return {};
    }
    return Fail(std::string(what) + " too large: " + std::to_string(stored_.Width) + "x" +
                std::to_string(stored_.Height) + " needs " + InMegabytes(needed) +
                " of memory (this program takes up to " + std::to_string(kMemoryBudgetBytes >> 20) +
                " MB)");
}

std::string InMegabytes(long long bytes) {
    char text[32];
    if (bytes >= 1'000'000'000) {
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
    } else {
        std::snprintf(text, sizeof text, "%lld MB", (bytes + 500'000) / 1'000'000);
    }
    return text;
}

Size PictureBuilder::Wanted() const {
    if (extent_ != Extent::Screen) {
        return stored_;
    }
    return {std::min(stored_.Width, target_.Width), std::min(stored_.Height, target_.Height)};
}

void PictureBuilder::Decoded(int width, int height) {
    decoded_ = {width, height};
    resampler_.reset();
    kept_ = Image{};
    blocks_.clear();
    if (extent_ == Extent::Screen) {
        resampler_.emplace(width, height, target_.Width, target_.Height);
        return;
    }
    // The stored part that the upright top-left corner shows: the box of
    // the stored pixels at two opposite corners of the upright part.
    const int w = Transposed() ? target_.Height : target_.Width;
    const int h = Transposed() ? target_.Width : target_.Height;
    const Point a = StoredAt(orientation_, 0, 0, width, height);
    const Point b = StoredAt(orientation_, w - 1, h - 1, width, height);
    left_ = std::min(a.X, b.X);
    top_ = std::min(a.Y, b.Y);
    kept_.Width = target_.Width;
    kept_.Height = target_.Height;
    if (extent_ == Extent::Whole) {
        // Block by block as rows come, so that a file that claims more than
        // it holds costs little more than what it holds.
        blocks_.assign(static_cast<std::size_t>((kept_.Height + kBlockRows - 1) / kBlockRows), {});
    } else {
        kept_.Pixels.assign(static_cast<std::size_t>(kept_.Width) * kept_.Height, Rgb{});
    }
}

void PictureBuilder::Row(int y, const Rgb* pixels, int count, int first, int step) {
    if (y < 0 || y >= decoded_.Height || first < 0 || first >= decoded_.Width || step < 1) {
        return;
    }
    count = std::min(count, (decoded_.Width - 1 - first) / step + 1);
    if (count <= 0) {
        return;
    }
    if (resampler_) {
        resampler_->AddRow(y, pixels, count, first, step);
        return;
    }
    if (y < top_ || y >= top_ + kept_.Height) {
        return;
    }
    Rgb* out = nullptr;
    if (blocks_.empty()) {
        out = &kept_.At(0, y - top_);
    } else {
        auto& block = blocks_[static_cast<std::size_t>((y - top_) / kBlockRows)];
        if (block.empty()) {
            block.resize(static_cast<std::size_t>(kBlockRows) * kept_.Width);
        }
        out = &block[static_cast<std::size_t>((y - top_) % kBlockRows) * kept_.Width];
    }
    for (int k = 0; k < count; ++k) {
        const int x = first + k * step - left_;
        if (x >= 0 && x < kept_.Width) {
            out[x] = pixels[k];
        }
    }
}

Image PictureBuilder::Finish() {
    if (!blocks_.empty()) {
        kept_.Pixels.assign(static_cast<std::size_t>(kept_.Width) * kept_.Height, Rgb{});
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            const std::size_t begin = b * kBlockRows * kept_.Width;
            const std::size_t size = std::min(blocks_[b].size(), kept_.Pixels.size() - begin);
            std::copy_n(blocks_[b].begin(), size,
                        kept_.Pixels.begin() + static_cast<std::ptrdiff_t>(begin));
            blocks_[b] = {};
        }
        blocks_.clear();
    }
    const Image stored = resampler_ ? resampler_->Result() : std::move(kept_);
    return Upright(stored, orientation_);
}

}  // namespace picture_import
