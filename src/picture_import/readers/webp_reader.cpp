// WebP through libwebp, from memory. A still lossy picture is scaled down
// by the decoder while it decodes, toward twice the size the builder wants
// (its own scaling works on the coded values; the last halving is ours, in
// linear light). Lossless pictures, pictures with alpha and animations are
// held whole by the decoder, so they take no more than kMaxWholePixels. Of
// an animation, the first frame as it shows on the canvas.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>
#include <string>

#include "picture_import/readers/picture_builder.hpp"

namespace picture_import {

namespace {

Result<Image> Bad(const char* what) {
    return Fail(std::string("bad WebP: ") + what);
}

const char* StatusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "a feature this decoder lacks";
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "the picture data ends early";
        default:
            return "the picture data is broken";
    }
}

// Hands the builder rows of RGBA, alpha over black.
void AddRgbaRows(PictureBuilder& builder, const std::uint8_t* rgba, int width, int height,
                 int stride) {
    std::vector<Rgb> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        RgbaToRgb(rgba + static_cast<std::size_t>(y) * stride, width, row.data());
        builder.Row(y, row.data(), width);
    }
}

struct AnimationCloser {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

Result<Image> FirstFrame(std::span<const std::uint8_t> bytes, Extent extent) {
    const WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        return Bad("the decoder does not start");
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    // The canvas size is in the header; the decoder allocates the canvas as
    // it starts, so the size is checked first.
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
        return Bad("the header is broken");
    }
    PictureBuilder builder(extent);
    if (Result<void> begun = builder.Begin(features.width, features.height, 1, kMaxWholePixels);
        !begun) {
        return Fail(begun.Error());
    }
    std::unique_ptr<WebPAnimDecoder, AnimationCloser> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder) {
        return Bad("the animation is broken");
    }
    WebPAnimInfo info;
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info) ||
        static_cast<int>(info.canvas_width) != features.width ||
        static_cast<int>(info.canvas_height) != features.height ||
        !WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) {
        return Bad("the first frame is broken");
    }
    AddRgbaRows(builder, canvas, features.width, features.height, features.width * 4);
    return builder.Finish();
}

}  // namespace

Result<Image> DecodeWebp(std::span<const std::uint8_t> bytes, Extent extent) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return Bad("the decoder does not start");
    }
    const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
    if (status != VP8_STATUS_OK) {
        return Bad(StatusText(status));
    }
    if (config.input.has_animation) {
        return FirstFrame(bytes, extent);
    }
    const bool held_whole = config.input.format != 1 || config.input.has_alpha;
    PictureBuilder builder(extent);
    if (Result<void> begun = builder.Begin(config.input.width, config.input.height, 1,
                                           held_whole ? kMaxWholePixels : kMaxPixels);
        !begun) {
        return Fail(begun.Error());
    }
    const Size wanted = builder.Wanted();
    const int width = std::min(config.input.width, 2 * wanted.Width);
    const int height = std::min(config.input.height, 2 * wanted.Height);
    if (width != config.input.width || height != config.input.height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = width;
        config.options.scaled_height = height;
    }
    config.output.colorspace = MODE_RGBA;
    const VP8StatusCode decoded = WebPDecode(bytes.data(), bytes.size(), &config);
    if (decoded != VP8_STATUS_OK) {
        WebPFreeDecBuffer(&config.output);
        return Bad(StatusText(decoded));
    }
    builder.Decoded(config.output.width, config.output.height);
    AddRgbaRows(builder, config.output.u.RGBA.rgba, config.output.width, config.output.height,
                config.output.u.RGBA.stride);
    WebPFreeDecBuffer(&config.output);
    return builder.Finish();
}

}  // namespace picture_import
