#include "host/web/picture.hpp"

#include "picture_import/convert/convert.hpp"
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
            break;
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

Conversion PcxFromRgba(const std::uint8_t* rgba, int width, int height) {
    const result::Result<picture_import::Image> picture =
        picture_import::FromRgba(rgba, width, height);
    if (!picture) {
        return result::Fail(picture.Error());
    }
    return picture_import::ConvertToPcx(*picture);
}

}  // namespace host::web
