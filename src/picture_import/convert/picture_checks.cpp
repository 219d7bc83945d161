// The size check that every reader makes, and pixels that a host decoded
// itself brought to the converter under the same rules.
#include <charconv>
#include <cstddef>
#include <string>

#include "picture_import/convert/convert.hpp"

namespace picture_import {

namespace {

std::string Decimal(long long value) {
    char digits[24];
    return {digits, std::to_chars(digits, digits + sizeof digits, value).ptr};
}

}  // namespace

result::Result<void> CheckSize(long long width, long long height, long long max_pixels) {
    const auto size = [&] { return Decimal(width) + "x" + Decimal(height); };
    if (width <= 0 || height <= 0) {
        return result::Fail("the picture is empty (" + size() + ")");
    }
    if (width > max_pixels / height) {
        return result::Fail("the picture is too large (" + size() + ")");
    }
    return {};
}

void RgbaToRgb(const std::uint8_t* rgba, int count, Rgb* out) {
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = rgba + 4 * i;
        // Most pixels are opaque, and over black an opaque one is itself.
        out[i] = p[3] == 0xFF
                     ? Rgb{p[0], p[1], p[2]}
                     : Rgb{OverBlack(p[0], p[3]), OverBlack(p[1], p[3]), OverBlack(p[2], p[3])};
    }
}

result::Result<Image> FromRgba(const std::uint8_t* rgba, int width, int height) {
    if (result::Result<void> size = CheckSize(width, height, kMaxWholePixels); !size) {
        return result::Fail(size.Error());
    }
    Image picture;
    picture.Width = width;
    picture.Height = height;
    picture.Pixels.resize(static_cast<std::size_t>(width) * height);
    RgbaToRgb(rgba, static_cast<int>(picture.Pixels.size()), picture.Pixels.data());
    return picture;
}

}  // namespace picture_import
