#include "host/web/picture.hpp"

#include "picture_import/convert/convert.hpp"

namespace host::web {

namespace {
// As many pixels as the converter's own readers take.
constexpr long long kMaxPixels = 1LL << 26;
}  // namespace

Conversion PcxFromRgba(const uint8_t* rgba, int width, int height) {
    if (width < 1 || height < 1) {
        return result::Fail("the picture is empty");
    }
    if (static_cast<long long>(width) * height > kMaxPixels) {
        return result::Fail("the picture has more than 2^26 pixels");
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
    return picture_import::ConvertToPcx(picture);
}

}  // namespace host::web
