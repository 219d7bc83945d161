#include "host/gif_encoder.hpp"

#include <bit>

namespace host {

namespace {

constexpr int kMaxCode = 4095;  // the last code a table may hold

int TableBits(size_t colours) {
    int bits = 1;
    while ((size_t{1} << bits) < colours) {
        ++bits;
    }
    return bits;
}

// Codes packed from the least significant bit up, bytes gathered into
// sub-blocks of at most 255.
class CodeWriter {
  public:
    explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}

    void Put(int code, int bits) {
        word_ |= uint64_t(code) << shift_;
        shift_ += bits;
        while (shift_ >= 8) {
            Byte(uint8_t(word_ & 0xFF));
            word_ >>= 8;
            shift_ -= 8;
        }
    }

    void Flush() {
        if (shift_ > 0) {
            Byte(uint8_t(word_ & 0xFF));
        }
        shift_ = 0;
        word_ = 0;
        if (block_length_ > 0) {
            out_.push_back(uint8_t(block_length_));
            out_.insert(out_.end(), block_.begin(), block_.begin() + block_length_);
        }
        out_.push_back(0);  // the empty block that ends the data
    }

  private:
    void Byte(uint8_t b) {
        if (block_length_ == 255) {
            out_.push_back(255);
            out_.insert(out_.end(), block_.begin(), block_.end());
            block_length_ = 0;
        }
        block_[block_length_++] = b;
    }

    std::vector<uint8_t>& out_;
    uint64_t word_ = 0;
    int shift_ = 0;
    std::array<uint8_t, 255> block_{};
    int block_length_ = 0;
};

}  // namespace

void GifCompress(std::span<const uint8_t> pixels, int bits, std::vector<uint8_t>& out) {
    const int min_code_size = bits < 2 ? 2 : bits;
    out.push_back(uint8_t(min_code_size));
    const int clear = 1 << min_code_size;
    const int eoi = clear + 1;
    const uint8_t mask = uint8_t((1 << min_code_size) - 1);
    // next[prefix * 256 + pixel]: the code of prefix followed by pixel, 0
    // when there is none yet (no string's code is 0 but a single pixel's).
    std::vector<uint16_t> next(size_t{kMaxCode + 1} * 256, 0);
    std::vector<int> used;  // the entries of next to clear again
    int running_code = eoi + 1;
    int running_bits = min_code_size + 1;
    int max_code1 = 1 << running_bits;
    CodeWriter writer(out);
    // The code size grows after a code is written once the next code to be
    // made no longer fits: one code later than a decoder needs it, as
    // decoders expect.
    auto put = [&](int code) {
        writer.Put(code, running_bits);
        if (running_code >= max_code1 && code <= kMaxCode) {
            max_code1 = 1 << ++running_bits;
        }
    };
    auto reset = [&] {
        for (const int i : used) {
            next[size_t(i)] = 0;
        }
        used.clear();
    };
    put(clear);
    if (pixels.empty()) {
        put(eoi);
        writer.Flush();
        return;
    }
    int current = pixels[0] & mask;
    for (size_t i = 1; i < pixels.size(); ++i) {
        const int pixel = pixels[i] & mask;
        const int key = current * 256 + pixel;
        if (next[size_t(key)] != 0) {
            current = next[size_t(key)];
            continue;
        }
        put(current);
        current = pixel;
        if (running_code >= kMaxCode) {
            put(clear);
            running_code = eoi + 1;
            running_bits = min_code_size + 1;
            max_code1 = 1 << running_bits;
            reset();
        } else {
            next[size_t(key)] = uint16_t(running_code++);
            used.push_back(key);
        }
    }
    put(current);
    put(eoi);
    writer.Flush();
}

void GifEncoder::Put16(int value) {
    bytes_.push_back(uint8_t(value & 0xFF));
    bytes_.push_back(uint8_t((value >> 8) & 0xFF));
}

void GifEncoder::PutColours(std::span<const GifColour> colours) {
    for (const GifColour& c : colours) {
        bytes_.insert(bytes_.end(), c.begin(), c.end());
    }
}

void GifEncoder::Begin(int width, int height, std::span<const GifColour> colours) {
    static constexpr uint8_t kHeader[] = {'G', 'I', 'F', '8', '9', 'a'};
    bytes_.insert(bytes_.end(), std::begin(kHeader), std::end(kHeader));
    Put16(width);
    Put16(height);
    global_bits_ = TableBits(colours.size());
    // A global table; the colour resolution said to be 4 bits, as the
    // sixteen colours of the machine's screen have always been written.
    bytes_.push_back(uint8_t(0x80 | (3 << 4) | (global_bits_ - 1)));
    bytes_.push_back(0);  // background colour
    bytes_.push_back(0);  // pixel aspect ratio: none given
    PutColours(colours);
}

void GifEncoder::Application(std::span<const uint8_t> name, std::span<const uint8_t> block) {
    bytes_.push_back(0x21);
    bytes_.push_back(0xFF);
    bytes_.push_back(uint8_t(name.size()));
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.push_back(uint8_t(block.size()));
    bytes_.insert(bytes_.end(), block.begin(), block.end());
    bytes_.push_back(0);
}

void GifEncoder::Delay(int centiseconds, int transparent) {
    static constexpr uint8_t kLeaveInPlace = 1 << 2;
    const auto flags = uint8_t(kLeaveInPlace | (transparent >= 0 ? 1 : 0));
    const auto see_through = uint8_t(transparent >= 0 ? transparent : 0xFF);
    const uint8_t extension[] = {0x21,
                                 0xF9,
                                 4,
                                 flags,
                                 uint8_t(centiseconds & 0xFF),
                                 uint8_t((centiseconds >> 8) & 0xFF),
                                 see_through,
                                 0};
    bytes_.insert(bytes_.end(), std::begin(extension), std::end(extension));
}

void GifEncoder::Image(int left, int top, int width, int height, std::span<const GifColour> local,
                       std::span<const uint8_t> pixels) {
    bytes_.push_back(0x2C);
    Put16(left);
    Put16(top);
    Put16(width);
    Put16(height);
    int bits = global_bits_;
    if (local.empty()) {
        bytes_.push_back(0);
    } else {
        bits = TableBits(local.size());
        bytes_.push_back(uint8_t(0x80 | (bits - 1)));
        PutColours(local);
    }
    GifCompress(pixels.first(size_t(width) * size_t(height)), bits, bytes_);
}

void GifEncoder::End() {
    bytes_.push_back(0x3B);
}

std::vector<uint8_t> GifEncoder::Take() {
    std::vector<uint8_t> taken;
    taken.swap(bytes_);
    return taken;
}

}  // namespace host
