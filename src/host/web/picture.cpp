#include "host/web/picture.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "picture_import/kinds/kinds.hpp"

namespace host::web {

namespace {

// Telling a HEIF picture from a film in the same container takes libheif:
// the browser tries every such file, and says so when it cannot read it.
bool MayBeHeif(std::span<const std::uint8_t>) {
    return true;
}

}  // namespace

FileVerdict JudgeFile(std::span<const std::uint8_t> bytes) {
    using picture_import::PictureKind;
    using Action = FileVerdict::Action;
    if (bytes.empty()) {
        return {Action::Refuse, 0, picture_import::kEmptyFile};
    }
    switch (picture_import::KindFrom(bytes, MayBeHeif)) {
        case PictureKind::Pcx:
            return {Action::Serve, 0, {}};
        case PictureKind::Unknown:
            return {Action::Refuse, 0, picture_import::kNotAPicture};
        case PictureKind::Jpeg:
            if (result::Result<void> whole = picture_import::JpegComplete(bytes); !whole) {
                return {Action::Refuse, 0, whole.Error()};
            }
            return {Action::Decode, picture_import::kMaxPixels, {}, true};
        case PictureKind::Heif:
            // Its reader holds the whole picture.
            return {Action::Decode, picture_import::kMaxWholePixels, {}};
        default:
            break;
    }
    // The readers of WebP hold a lossless or animated picture whole, and
    // cap it at kMaxWholePixels; telling those apart takes libwebp, so the
    // page holds every WebP to the readers' larger cap.
    return {Action::Decode, picture_import::kMaxPixels, {}};
}

long long WholePixels() {
    return picture_import::kMaxWholePixels;
}

result::Result<void> CheckDecodedSize(int width, int height, long long max_pixels) {
    return picture_import::CheckSize(width, height, max_pixels);
}

picture_import::Size DecodeSize(const FileVerdict& verdict, int width, int height) {
    if (width < 1 || height < 1) {
        return {width, height};
    }
    if (verdict.ScaledWhileDecoded) {
        const picture_import::Size fit = picture_import::FitSize(width, height);
        const picture_import::Size wanted = {std::min(width, fit.Width),
                                             std::min(height, fit.Height)};
        return picture_import::ScaledByEighths(width, height,
                                               picture_import::ScaleEighths(width, height, wanted));
    }
    const long long pixels = static_cast<long long>(width) * height;
    if (pixels <= WholePixels()) {
        return {width, height};
    }
    const double shrink = std::sqrt(static_cast<double>(WholePixels()) / pixels);
    return {std::max(1, static_cast<int>(width * shrink)),
            std::max(1, static_cast<int>(height * shrink))};
}

result::Result<void> PictureConversion::Begin(int width, int height) {
    *this = PictureConversion();
    if (result::Result<void> size = CheckDecodedSize(width, height, WholePixels()); !size) {
        return size;
    }
    width_ = width;
    height_ = height;
    row_.resize(static_cast<std::size_t>(width));
    // As FitToScreen: a picture of the screen's size already is taken as
    // it is, any other resampled.
    const picture_import::Size fit = picture_import::FitSize(width, height);
    if (fit.Width == width && fit.Height == height) {
        kept_.Width = width;
        kept_.Height = height;
        kept_.Pixels.resize(static_cast<std::size_t>(width) * height);
    } else {
        resampler_ =
            std::make_unique<picture_import::Resampler>(width, height, fit.Width, fit.Height);
    }
    return {};
}

void PictureConversion::AddRows(const std::uint8_t* rgba, int first, int rows) {
    for (int r = 0; r < rows; ++r) {
        const int y = first + r;
        if (y < 0 || y >= height_) {
            continue;
        }
        picture_import::Rgb* out = resampler_ ? row_.data() : &kept_.At(0, y);
        picture_import::RgbaToRgb(rgba + static_cast<std::size_t>(r) * width_ * 4, width_, out);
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
