// The conversion's steps in order, shared by every caller.
#include "picture_import/convert/convert.hpp"

#include <algorithm>

namespace picture_import {

IndexedImage PadToScreen(const IndexedImage& picture) {
    const int width = std::max(picture.Width, kVisibleWidth);
    const int height = std::max(picture.Height, kVisibleHeight);
    if (width == picture.Width && height == picture.Height) {
        return picture;
    }
    IndexedImage padded;
    padded.Width = width;
    padded.Height = height;
    padded.Colours = picture.Colours;
    padded.Pixels.assign(static_cast<std::size_t>(width) * height, 0);
    const int left = (width - picture.Width) / 2;
    const int top = (height - picture.Height) / 2;
    for (int y = 0; y < picture.Height; ++y) {
        const auto row = picture.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.Width;
        std::copy(row, row + picture.Width,
                  padded.Pixels.begin() + (static_cast<std::ptrdiff_t>(top + y) * width + left));
    }
    return padded;
}

IndexedImage Convert(const Image& picture, const ConvertOptions& options) {
    const Image fitted = options.FitScale ? FitToScreen(picture) : CropToScreen(picture);
    // The palette and the error diffusion see the picture alone: the border
    // is added afterwards in colour 0, the colour around the picture anyway.
    IndexedImage indexed = Quantize(fitted, ChoosePalette(fitted), options.Dither);
    return options.Pad ? PadToScreen(indexed) : indexed;
}

std::vector<std::uint8_t> ConvertToPcx(const Image& picture, const ConvertOptions& options) {
    return EncodePcx(Convert(picture, options));
}

}  // namespace picture_import
