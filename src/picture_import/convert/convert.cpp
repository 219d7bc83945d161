// The conversion's steps in order, shared by every caller.
#include "picture_import/convert/convert.hpp"

namespace picture_import {

IndexedImage Convert(const Image& picture, const ConvertOptions& options) {
    const Image fitted = options.FitScale ? FitToScreen(picture) : CropToScreen(picture);
    return Quantize(fitted, ChoosePalette(fitted), options.Dither);
}

std::vector<std::uint8_t> ConvertToPcx(const Image& picture, const ConvertOptions& options) {
    return EncodePcx(Convert(picture, options));
}

}  // namespace picture_import
