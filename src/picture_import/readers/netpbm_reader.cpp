// netpbm's PBM, PGM and PPM, plain and raw, read by hand: netpbm's own
// library reads from a FILE and ends the process on a broken file, and the
// format is a few lines of header before the samples.
#include <string>

#include "picture_import/readers/picture_builder.hpp"

namespace picture_import {

namespace {

struct NetpbmCursor {
    std::span<const std::uint8_t> Bytes;
    std::size_t Position = 0;

    bool AtEnd() const { return Position >= Bytes.size(); }
    int Peek() const { return AtEnd() ? -1 : Bytes[Position]; }

    void SkipSpaceAndComments() {
        while (!AtEnd()) {
            const int c = Peek();
            if (c == '#') {
                while (!AtEnd() && Peek() != '\n' && Peek() != '\r') {
                    ++Position;
                }
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++Position;
            } else {
                return;
            }
        }
    }

    // A decimal number after optional white space and comments; -1 if none.
    long long Number() {
        SkipSpaceAndComments();
        if (AtEnd() || Peek() < '0' || Peek() > '9') {
            return -1;
        }
        long long value = 0;
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
            value = value * 10 + (Peek() - '0');
            if (value > 0xFFFFFFFLL) {
                return -1;
            }
            ++Position;
        }
        return value;
    }
};

std::uint8_t ToByte(long long sample, long long maxval) {
    return static_cast<std::uint8_t>((sample * 255 + maxval / 2) / maxval);
}

}  // namespace

Result<Image> DecodeNetpbm(std::span<const std::uint8_t> bytes, Extent extent) {
    const int kind = bytes[1] - '0';
    NetpbmCursor in{bytes, 2};
    const long long width = in.Number();
    const long long height = in.Number();
    const bool bitmap = kind == 1 || kind == 4;
    const long long maxval = bitmap ? 1 : in.Number();
    if (width < 0 || height < 0 || maxval < 0) {
        return Fail("the netpbm header is incomplete or malformed");
    }
    if (maxval < 1 || maxval > 65535) {
        return Fail("the netpbm maxval " + std::to_string(maxval) + " is not within 1..65535");
    }
    const bool raw = kind >= 4;
    if (raw) {
        // Exactly one white-space byte separates the header from the samples.
        if (in.AtEnd()) {
            return Fail("the picture data is missing");
        }
        ++in.Position;
    }
    const int channels = (kind == 3 || kind == 6) ? 3 : 1;
    const std::size_t sample_bytes = maxval > 255 ? 2 : 1;
    const std::size_t row_bytes = kind == 4
                                      ? static_cast<std::size_t>((width + 7) / 8)
                                      : static_cast<std::size_t>(width) * channels * sample_bytes;
    // A plain-text sample takes at least one character.
    const std::size_t needed = raw ? row_bytes * static_cast<std::size_t>(height)
                                   : static_cast<std::size_t>(width * height) * channels;
    // The data must be there before the builder takes storage by the
    // picture's size (a resampler as wide as the header says): a few bytes
    // could otherwise claim a picture of 2^28 pixels. A size beyond the caps
    // is left to Begin to name.
    const bool within_caps = width > 0 && height > 0 && width <= kMaxPixels / height;
    if (within_caps && bytes.size() - in.Position < needed) {
        return Fail("the picture data ends early");
    }
    PictureBuilder builder(extent);
    if (Result<void> begun = builder.Begin(width, height); !begun) {
        return Fail(begun.Error());
    }
    if (Result<void> afforded = builder.Afford("netpbm picture", 3LL * width, bytes.size());
        !afforded) {
        return Fail(afforded.Error());
    }

    std::vector<Rgb> row(static_cast<std::size_t>(width));
    const std::uint8_t* data = bytes.data() + in.Position;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            long long sample[3] = {0, 0, 0};
            if (kind == 4) {
                const std::uint8_t packed = data[y * row_bytes + x / 8];
                sample[0] = ((packed >> (7 - x % 8)) & 1) ? 0 : 1;  // 1 is black
            } else if (kind == 1) {
                in.SkipSpaceAndComments();
                if (in.Peek() != '0' && in.Peek() != '1') {
                    return Fail(in.AtEnd() ? "the picture data ends early"
                                           : "the PBM data holds something other than 0 and 1");
                }
                sample[0] = in.Peek() == '0' ? 1 : 0;
                ++in.Position;
            } else {
                for (int c = 0; c < channels; ++c) {
                    long long value;
                    if (raw) {
                        const std::uint8_t* p =
                            data + y * row_bytes +
                            (static_cast<std::size_t>(x) * channels + c) * sample_bytes;
                        value = sample_bytes == 2 ? (p[0] << 8 | p[1]) : p[0];
                    } else {
                        value = in.Number();
                        if (value < 0) {
                            return Fail(in.AtEnd() ? "the picture data ends early"
                                                   : "the picture data is malformed");
                        }
                    }
                    if (value > maxval) {
                        return Fail("a sample exceeds the maxval " + std::to_string(maxval));
                    }
                    sample[c] = value;
                }
            }
            Rgb& pixel = row[x];
            pixel.Red = ToByte(sample[0], maxval);
            pixel.Green = channels == 3 ? ToByte(sample[1], maxval) : pixel.Red;
            pixel.Blue = channels == 3 ? ToByte(sample[2], maxval) : pixel.Red;
        }
        builder.Row(y, row.data(), static_cast<int>(width));
    }
    return builder.Finish();
}

}  // namespace picture_import
