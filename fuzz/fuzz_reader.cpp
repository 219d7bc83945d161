// Arbitrary bytes for one of the converter's picture readers, chosen at
// build time (FUZZ_READER_NETPBM, _PNG, _JPEG, _GIF, _WEBP, _HEIF). The first
// byte picks the extent asked for (and for netpbm the kind, P1 to P6); the
// rest goes behind the format's signature so that every run reaches the
// reader. What must hold: a refused input says why and gives no picture; an
// accepted one has sides of at least 1, no more pixels than the cap, one
// pixel per place, and, when less than the whole was asked for, within the
// screen's 616x432 and of the size the whole picture makes. The fuzzer's -malloc_limit_mb holds
// every single allocation to what the caps allow. Any failed check aborts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "picture_import/picture_import.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_reader: %s\n", what);
        std::abort();
    }
}

void Append(Bytes& bytes, const uint8_t* data, size_t size) {
    bytes.insert(bytes.end(), data, data + size);
}

#if defined(FUZZ_READER_NETPBM)
constexpr auto kDecode = picture_import::DecodeNetpbm;
Bytes Framed(uint8_t first, const uint8_t* data, size_t size) {
    Bytes bytes{'P', static_cast<std::uint8_t>('1' + first % 6)};
    Append(bytes, data, size);
    return bytes;
}
#elif defined(FUZZ_READER_PNG)
constexpr auto kDecode = picture_import::DecodePng;
Bytes Framed(uint8_t, const uint8_t* data, size_t size) {
    Bytes bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Append(bytes, data, size);
    return bytes;
}
#elif defined(FUZZ_READER_JPEG)
constexpr auto kDecode = picture_import::DecodeJpeg;
Bytes Framed(uint8_t, const uint8_t* data, size_t size) {
    Bytes bytes{0xFF, 0xD8, 0xFF};
    Append(bytes, data, size);
    return bytes;
}
#elif defined(FUZZ_READER_GIF)
constexpr auto kDecode = picture_import::DecodeGif;
Bytes Framed(uint8_t, const uint8_t* data, size_t size) {
    Bytes bytes{'G', 'I', 'F', '8', '9', 'a'};
    Append(bytes, data, size);
    return bytes;
}
#elif defined(FUZZ_READER_WEBP)
// RIFF, the body's first four bytes (the chunk size), WEBP, the rest.
constexpr auto kDecode = picture_import::DecodeWebp;
Bytes Framed(uint8_t, const uint8_t* data, size_t size) {
    Bytes bytes{'R', 'I', 'F', 'F'};
    const size_t head = size < 4 ? size : 4;
    Append(bytes, data, head);
    bytes.resize(8, 0);
    for (char c : {'W', 'E', 'B', 'P'}) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    Append(bytes, data + head, size - head);
    return bytes;
}
#elif defined(FUZZ_READER_HEIF)
// The body's first four bytes (the file-type box's size), ftyp, the rest.
constexpr auto kDecode = picture_import::DecodeHeif;
Bytes Framed(uint8_t, const uint8_t* data, size_t size) {
    const size_t head = size < 4 ? size : 4;
    Bytes bytes(data, data + head);
    bytes.resize(4, 0);
    for (char c : {'f', 't', 'y', 'p'}) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    Append(bytes, data + head, size - head);
    return bytes;
}
#else
#error "define the reader to fuzz"
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
#if defined(FUZZ_READER_NETPBM)
    const int extent_number = data[0] / 6 % 3;
#else
    const int extent_number = data[0] % 3;
#endif
    const auto extent = static_cast<picture_import::Extent>(extent_number);
    const Bytes bytes = Framed(data[0], data + 1, size - 1);
    const picture_import::Result<picture_import::Image> read = kDecode(bytes, extent);
    if (!read) {
        Check(!read.Error().empty(), "a refusal without a reason");
        return 0;
    }
    const picture_import::Image& picture = *read;
    Check(picture.Width >= 1 && picture.Height >= 1, "an empty picture was accepted");
    Check(static_cast<long long>(picture.Width) * picture.Height <= picture_import::kMaxPixels,
          "a picture beyond the pixel cap");
    Check(picture.Pixels.size() == static_cast<size_t>(picture.Width) * picture.Height,
          "the pixels do not fill the picture");
    if (extent == picture_import::Extent::Whole) {
        return 0;
    }
    Check(picture.Width <= picture_import::kVisibleWidth &&
              picture.Height <= picture_import::kVisibleHeight,
          "a picture asked for the screen is larger than the screen");
    // The same file read whole, when that works too, has the size that the
    // screen's extent was made from.
    const picture_import::Result<picture_import::Image> whole =
        kDecode(bytes, picture_import::Extent::Whole);
    if (whole) {
        const int w = whole->Width, h = whole->Height;
        const picture_import::Size want =
            extent == picture_import::Extent::Screen
                ? picture_import::FitSize(w, h)
                : picture_import::Size{std::min(w, picture_import::kVisibleWidth),
                                       std::min(h, picture_import::kVisibleHeight)};
        Check(picture.Width == want.Width && picture.Height == want.Height,
              "the screen's extent does not match the whole picture's size");
    }
    return 0;
}
