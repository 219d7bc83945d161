#include "host/web/picture.hpp"

#include "picture_import/convert/convert.hpp"

namespace host::web {

namespace {
// As many pixels as the converter's own readers take.
constexpr long long kMaxPixels = 1LL << 26;
}  // namespace

Conversion PcxFromRgba(const uint8_t* rgba, int width, int height) {
    Conversion result;
    if (width < 1 || height < 1) {
        result.Error = "the picture is empty";
        return result;
    }
    if (static_cast<long long>(width) * height > kMaxPixels) {
        result.Error = "the picture has more than 2^26 pixels";
        return result;
    }
    picture_import::Image picture;
    picture.Width = width;
    picture.Height = height;
    picture.Pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < picture.Pixels.size(); ++i) {
        const uint8_t* p = rgba + i * 4;
        auto over_black = [&](uint8_t c) { return static_cast<uint8_t>((c * p[3] + 127) / 255); };
        picture.Pixels[i] = {over_black(p[0]), over_black(p[1]), over_black(p[2])};
    }
    result.Bytes = picture_import::ConvertToPcx(picture);
    return result;
}

}  // namespace host::web
