#include "host/web/picture.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host::web {

namespace {

// As many pixels as the converter's own readers take.
constexpr long long kMaxPixels = 1LL << 26;

bool IsJpeg(std::span<const uint8_t> head) {
    return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

}  // namespace

picture_import::Size DecodeSize(std::span<const uint8_t> head, int width, int height) {
    if (width < 1 || height < 1) {
        return {width, height};
    }
    if (IsJpeg(head)) {
        const picture_import::Size fit = picture_import::FitSize(width, height);
        const picture_import::Size wanted = {std::min(width, fit.Width),
                                             std::min(height, fit.Height)};
        return picture_import::ScaledByEighths(width, height,
                                               picture_import::ScaleEighths(width, height, wanted));
    }
    const long long pixels = static_cast<long long>(width) * height;
    if (pixels <= kBrowserPixels) {
        return {width, height};
    }
    const double shrink = std::sqrt(static_cast<double>(kBrowserPixels) / pixels);
    return {std::max(1, static_cast<int>(width * shrink)),
            std::max(1, static_cast<int>(height * shrink))};
}

result::Result<void> PictureConversion::Begin(int width, int height) {
    *this = PictureConversion();
    if (width < 1 || height < 1) {
        return result::Fail("the picture is empty");
    }
    if (static_cast<long long>(width) * height > kMaxPixels) {
        return result::Fail("the picture has more than 2^26 pixels");
    }
    width_ = width;
    height_ = height;
    row_.resize(static_cast<size_t>(width));
    // As FitToScreen: a picture of the screen's size already is taken as
    // it is, any other resampled.
    const picture_import::Size fit = picture_import::FitSize(width, height);
    if (fit.Width == width && fit.Height == height) {
        kept_.Width = width;
        kept_.Height = height;
        kept_.Pixels.resize(static_cast<size_t>(width) * height);
    } else {
        resampler_ =
            std::make_unique<picture_import::Resampler>(width, height, fit.Width, fit.Height);
    }
    return {};
}

void PictureConversion::AddRows(const uint8_t* rgba, int first, int rows) {
    for (int r = 0; r < rows; ++r) {
        const int y = first + r;
        if (y < 0 || y >= height_) {
            continue;
        }
        const uint8_t* p = rgba + static_cast<size_t>(r) * width_ * 4;
        picture_import::Rgb* out = resampler_ ? row_.data() : &kept_.At(0, y);
        for (int x = 0; x < width_; ++x, p += 4) {
            auto over_black = [&](uint8_t c) {
                return static_cast<uint8_t>((c * p[3] + 127) / 255);
            };
            out[x] = {over_black(p[0]), over_black(p[1]), over_black(p[2])};
        }
        if (resampler_) {
            resampler_->AddRow(y, row_.data(), width_);
        }
        ++rows_;
    }
}

Conversion PictureConversion::Finish() {
    PictureConversion done = std::move(*this);
    *this = PictureConversion();
    if (done.width_ == 0) {
        return result::Fail("no picture came");
    }
    if (done.rows_ != done.height_) {
        return result::Fail("the picture came incomplete");
    }
    if (done.resampler_) {
        done.kept_ = done.resampler_->Result();
        done.resampler_.reset();
    }
    return picture_import::ConvertToPcx(done.kept_);
}

}  // namespace host::web
