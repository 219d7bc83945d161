// HEIC and AVIF through libheif, from memory: the primary picture, with
// the file's rotation and mirroring applied by libheif, decoded whole (the
// library decodes no smaller), so no more than kMaxWholePixels.
#include <libheif/heif.h>
#include <sched.h>

#include <algorithm>
#include <memory>
#include <string>

#include "picture_import/readers/heif_boxes.hpp"
#include "picture_import/readers/picture_builder.hpp"

namespace picture_import {

namespace {

struct ContextCloser {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleCloser {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageCloser {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

Result<Image> Bad(const heif_error& error) {
    return Fail(std::string("bad HEIF: ") +
                (error.message != nullptr ? error.message : "unknown error"));
}

// dav1d, libheif's AV1 decoder, starts as many threads as the calling
// thread may use CPUs, and keeps picture buffers for each: on one CPU it
// takes half the memory, and a single picture is decoded about as fast.
// The threads it starts inherit the calling thread's CPUs, so the thread
// is held to the CPU it runs on while the picture is decoded.
class OneCpu {
  public:
    OneCpu() {
        if (sched_getaffinity(0, sizeof saved_, &saved_) != 0) {
            return;
        }
        const int cpu = sched_getcpu();
        if (cpu < 0 || !CPU_ISSET(cpu, &saved_)) {
            return;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        held_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCpu() {
        if (held_) {
            sched_setaffinity(0, sizeof saved_, &saved_);
        }
    }
    OneCpu(const OneCpu&) = delete;
    OneCpu& operator=(const OneCpu&) = delete;

  private:
    cpu_set_t saved_{};
    bool held_ = false;
};

}  // namespace

Result<Image> DecodeHeif(std::span<const std::uint8_t> bytes, Extent extent) {
    std::unique_ptr<heif_context, ContextCloser> context(heif_context_alloc());
    if (!context) {
        return Fail("out of memory for the HEIF reader");
    }
    // The longest side libheif takes while it reads the file.
    constexpr int kMaxSide = 1 << (15 - kCapShift / 2);
    heif_context_set_maximum_image_size_limit(context.get(), kMaxSide);
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), bytes.data(),
                                                                  bytes.size(), nullptr);
    if (error.code != heif_error_Ok) {
        return Bad(error);
    }
    heif_image_handle* raw_handle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &raw_handle);
    if (error.code != heif_error_Ok) {
        return Bad(error);
    }
    std::unique_ptr<heif_image_handle, HandleCloser> handle(raw_handle);
    PictureBuilder builder(extent);
    const int stated_width = heif_image_handle_get_width(handle.get());
    const int stated_height = heif_image_handle_get_height(handle.get());
    // Rotation may exchange the sides later; the number of pixels stays.
    if (Result<void> begun = builder.Begin(stated_width, stated_height, 1, kMaxWholePixels);
        !begun) {
        return Fail(begun.Error());
    }
    // A grid picture is decoded onto a canvas of the size its grid gives,
    // not the size the file states: a few hundred bytes stating 12x9 asked
    // for 15616x2563. The canvas may not be larger than what is stated, and
    // the memory of the decode is worked out from what it will really
    // make: a coded picture on its own, or a derived picture's canvas (the
    // stated size) and its largest tile, each at what decoding its kind of
    // picture takes a pixel, and never less than eight bytes a pixel.
    const long long stated_pixels = static_cast<long long>(stated_width) * stated_height;
    // libheif reads some broken structures and then asserts while it
    // decodes them (a derived picture made of an item that is none, a
    // reference list cut short): what it decodes must be readable here.
    const std::optional<HeifLayout> layout = ReadHeifLayout(bytes);
    if (!layout) {
        return Fail("bad HEIF: the boxes that say how the picture is made cannot be read");
    }
    if (layout->MadeOfOther) {
        return Fail(
            "bad HEIF: the picture is no HEVC or AV1 picture with its data, nor made of "
            "such pictures");
    }
    long long decoded_pixels = stated_pixels;
    if (layout->Derived) {
        // Each side fits 32 bits, so their product fits 64 unsigned ones.
        const unsigned long long canvas_pixels =
            static_cast<unsigned long long>(layout->CanvasWidth) *
            static_cast<unsigned long long>(layout->CanvasHeight);
        if (canvas_pixels > static_cast<unsigned long long>(stated_pixels) ||
            std::max(layout->CanvasWidth, layout->CanvasHeight) >
                std::max<long long>(stated_width, stated_height)) {
            return Fail("bad HEIF: the picture is drawn on a canvas of " +
                        std::to_string(layout->CanvasWidth) + "x" +
                        std::to_string(layout->CanvasHeight) + ", larger than the " +
                        std::to_string(stated_width) + "x" + std::to_string(stated_height) +
                        " it states");
        }
        // Tiles of more pixels than any budget: held there, so that the sum
        // cannot overflow.
        constexpr long long kMostCounted = 1LL << 40;
        decoded_pixels += std::min(layout->LargestCodedPixels, kMostCounted);
    }
    const long long decoder_bytes = decoded_pixels * std::max(16, layout->DecodeHalves) / 2;
    if (Result<void> afforded = builder.Afford("HEIF picture", decoder_bytes, bytes.size());
        !afforded) {
        return Fail(afforded.Error());
    }
    // Tiles one after the other, each decoder's buffers gone before the
    // next tile's.
    heif_context_set_max_decoding_threads(context.get(), 0);
    // No picture decoded, canvas or tile, may pass the stated longer side
    // by more than a tile.
    constexpr int kTileAllowance = 1024;
    heif_context_set_maximum_image_size_limit(
        context.get(), std::min(kMaxSide, std::max(stated_width, stated_height) + kTileAllowance));
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    heif_image* raw_image = nullptr;
    const OneCpu one_cpu;
    error = heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                              nullptr);
    if (error.code != heif_error_Ok) {
        return Bad(error);
    }
    std::unique_ptr<heif_image, ImageCloser> image(raw_image);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (pixels == nullptr || width <= 0 || height <= 0 ||
        heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8) {
        return Fail("bad HEIF: the decoder gave no 8-bit picture");
    }
    builder = PictureBuilder(extent);
    if (Result<void> begun = builder.Begin(width, height, 1, kMaxWholePixels); !begun) {
        return Fail(begun.Error());
    }
    std::vector<Rgb> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = pixels + static_cast<std::size_t>(y) * stride;
        if (alpha) {
            RgbaToRgb(p, width, row.data());
        } else {
            for (int x = 0; x < width; ++x) {
                row[x] = {p[3 * x], p[3 * x + 1], p[3 * x + 2]};
            }
        }
        builder.Row(y, row.data(), width);
    }
    return builder.Finish();
}

}  // namespace picture_import
