// WebP through libwebp, from memory. A picture is decoded as the builder
// asks for it: scaled down by the decoder while it decodes, toward twice
// the size wanted (its own scaling works on the coded values; the last
// halving is ours, in linear light), or cut to the top-left part kept.
// Lossless pictures and the alpha of lossy ones are held whole by the
// decoder while it decodes, so they take no more than kMaxWholePixels. Of
// an animation, the first frame as it shows on the canvas, decoded as a
// still picture is and held to the same caps: the animation decoder would
// hold two whole canvases.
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

struct DemuxCloser {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

// A bitstream (a still file, or an animation's frame) into builder, its
// top-left corner at (left, top) of a picture of width x height. The
// decoder scales it down when it covers the whole picture and the builder
// wants it smaller, and cuts it to the part the builder keeps of the
// top-left; otherwise it decodes it at its size. What it holds meanwhile
// is worked out first, and must keep to the budget.
Result<void> DecodeInto(std::span<const std::uint8_t> bits, PictureBuilder& builder, Extent extent,
                        int left, int top, int width, int height, std::size_t file_bytes) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return Fail("bad WebP: the decoder does not start");
    }
    if (const VP8StatusCode status = WebPGetFeatures(bits.data(), bits.size(), &config.input);
        status != VP8_STATUS_OK) {
        return Fail(std::string("bad WebP: ") + StatusText(status));
    }
    const WebPBitstreamFeatures& input = config.input;
    if (left < 0 || top < 0 || input.width > width - left || input.height > height - top) {
        return Fail("bad WebP: the first frame lies outside the canvas");
    }
    int out_width = input.width;
    int out_height = input.height;
    bool scaled = false;
    if (extent == Extent::Screen && left == 0 && top == 0 && input.width == width &&
        input.height == height) {
        const Size wanted = builder.Wanted();
        out_width = std::min(input.width, 2 * wanted.Width);
        out_height = std::min(input.height, 2 * wanted.Height);
        scaled = out_width != input.width || out_height != input.height;
        if (scaled) {
            config.options.use_scaling = 1;
            config.options.scaled_width = out_width;
            config.options.scaled_height = out_height;
        }
    } else if (extent == Extent::TopLeft) {
        out_width = std::min(input.width, kVisibleWidth - left);
        out_height = std::min(input.height, kVisibleHeight - top);
        if (out_width <= 0 || out_height <= 0) {
            return {};  // nothing of it in the part kept
        }
        if (out_width != input.width || out_height != input.height) {
            config.options.use_cropping = 1;
            config.options.crop_width = out_width;
            config.options.crop_height = out_height;
        }
    }
    // The output, and what the decoder holds whole: a lossless picture's
    // pixels, four bytes each, or the alpha plane of a lossy one.
    const long long pixels = static_cast<long long>(input.width) * input.height;
    const bool lossless = input.format == 2;
    const long long held = 4LL * out_width * out_height +
                           (lossless          ? 4 * pixels
                            : input.has_alpha ? pixels
                                              : 0) +
                           64LL * input.width;
    if (Result<void> afforded = builder.Afford(lossless          ? "lossless WebP"
                                               : input.has_alpha ? "WebP with transparency"
                                                                 : "WebP",
                                               held, file_bytes);
        !afforded) {
        return afforded;
    }
    config.output.colorspace = MODE_RGBA;
    const VP8StatusCode decoded = WebPDecode(bits.data(), bits.size(), &config);
    if (decoded != VP8_STATUS_OK) {
        WebPFreeDecBuffer(&config.output);
        return Fail(std::string("bad WebP: ") + StatusText(decoded));
    }
    if (scaled) {
        builder.Decoded(config.output.width, config.output.height);
    }
    const std::uint8_t* rgba = config.output.u.RGBA.rgba;
    std::vector<Rgb> row(static_cast<std::size_t>(config.output.width));
    for (int y = 0; y < config.output.height; ++y) {
        RgbaToRgb(rgba + static_cast<std::size_t>(y) * config.output.u.RGBA.stride,
                  config.output.width, row.data());
        builder.Row(top + y, row.data(), config.output.width, left);
    }
    WebPFreeDecBuffer(&config.output);
    return {};
}

// The first frame of an animation over the transparent canvas, which shows
// black where the frame leaves it uncovered.
Result<Image> FirstFrame(std::span<const std::uint8_t> bytes, Extent extent) {
    const WebPData data{bytes.data(), bytes.size()};
    WebPBitstreamFeatures features;
    std::unique_ptr<WebPDemuxer, DemuxCloser> demux(WebPDemux(&data));
    if (!demux) {
        return Bad("the animation is broken");
    }
    const int width = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    const int height = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    // The frame decides what is held whole, as for a still picture.
    PictureBuilder builder(extent);
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) {
        return Bad("the first frame is broken");
    }
    const bool held_whole =
        WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features) != VP8_STATUS_OK ||
        features.format != 1 || features.has_alpha;
    if (Result<void> begun =
            builder.Begin(width, height, 1, held_whole ? kMaxWholePixels : kMaxPixels);
        !begun) {
        WebPDemuxReleaseIterator(&frame);
        return Fail(begun.Error());
    }
    const Result<void> decoded =
        DecodeInto({frame.fragment.bytes, frame.fragment.size}, builder, extent, frame.x_offset,
                   frame.y_offset, width, height, bytes.size());
    WebPDemuxReleaseIterator(&frame);
    if (!decoded) {
        return Fail(decoded.Error());
    }
    return builder.Finish();
}

}  // namespace

Result<Image> DecodeWebp(std::span<const std::uint8_t> bytes, Extent extent) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status != VP8_STATUS_OK) {
        return Bad(StatusText(status));
    }
    if (features.has_animation) {
        return FirstFrame(bytes, extent);
    }
    const bool held_whole = features.format != 1 || features.has_alpha;
    PictureBuilder builder(extent);
    if (Result<void> begun = builder.Begin(features.width, features.height, 1,
                                           held_whole ? kMaxWholePixels : kMaxPixels);
        !begun) {
        return Fail(begun.Error());
    }
    if (Result<void> decoded =
            DecodeInto(bytes, builder, extent, 0, 0, features.width, features.height, bytes.size());
        !decoded) {
        return Fail(decoded.Error());
    }
    return builder.Finish();
}

}  // namespace picture_import
