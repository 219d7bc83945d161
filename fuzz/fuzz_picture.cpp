// Arbitrary bytes as "my.pcx" for ShowPicture, in mode 12h over planes that
// hold a pattern everywhere (the hidden part included). After each load:
// no file is open; a refused file (shorter than its header, or a window the
// decoder cannot place) changed nothing at all; an accepted one changed
// only pixels inside its clipped window, set the palette from the colour
// map and left the write registers neutral. Any failed check aborts.
//
// Built with FUZZ_SERVED, the bytes are a picture file given to a host
// (--picture, a drop on the window) instead, served as "my.pcx" after the
// conversion in memory.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "host/null_host.hpp"
#include "host/served_picture.hpp"
#include "machine/host.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "picture/picture.hpp"
#include "picture_import/picture_import.hpp"

namespace {

using host::NullHost;

std::string directory;
NullHost null_host;
machine::Machine* pc = nullptr;
// What display memory holds before every load, the hidden part included.
machine::PlaneMemory* pattern_memory = nullptr;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_picture: %s\n", what);
        std::abort();
    }
}

void RemoveDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

void WriteInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = directory + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Check(fd >= 0, "cannot write the input file");
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        Check(n > 0, "cannot write the input file");
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

struct Window {
    bool Accepted;
    int Left, Right, Top, Bottom;  // clipped, inclusive
};

// The refusal rule and the window, worked out on their own from the bytes.
Window ExpectedWindow(const uint8_t* data, size_t size) {
    if (size < 128) {
        return {false, 0, 0, 0, 0};
    }
    auto word = [data](int offset) {
        return static_cast<int16_t>(data[offset] | data[offset + 1] << 8);
    };
    const int left = static_cast<int16_t>(word(4) + 24);
    const int top = static_cast<int16_t>(word(6) + 48);
    const int right = static_cast<int16_t>(word(8) + 24);
    const int bottom = static_cast<int16_t>(word(10) + 48);
    const int bytes_per_line = static_cast<uint16_t>(word(66));
    const bool accepted = left >= 0 && left <= 639 && top >= 0 && top <= 479 && right >= left &&
                          bottom >= 0 && bytes_per_line >= 1 && bytes_per_line <= 254;
    return {accepted, left, std::min(right, 639), top, std::max(top, std::min(bottom, 479))};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = std::string(base) + "/affine-fuzz-XXXXXX";
    Check(::mkdtemp(templ.data()) != nullptr, "mkdtemp failed");
    directory = templ;
    std::atexit(RemoveDirectory);
    pc = new machine::Machine(null_host, directory);
    pattern_memory = new machine::PlaneMemory;
    for (int p = 0; p < 4; ++p) {
        for (int o = 0; o < machine::kPlaneSize; ++o) {
            (*pattern_memory)[p][o] = static_cast<uint8_t>(o * 7 + (o >> 8) * 13 + p * 0x35);
        }
    }
    return 0;
}

namespace {

// Loads the picture in m with the checks above; data and size are the bytes
// of "my.pcx" as the loader sees them. Display memory is compared as the
// VGA model holds it, a word per offset with plane p in byte p, so that the
// checks cost little next to the load.
void LoadAndCheck(machine::Machine& m, const uint8_t* data, size_t size, bool must_accept) {
    picture::Reset();
    display::Reset();
    machine::Run(m, [] { display::SetMode(true, 0x12); });
    m.Video().Planes = *pattern_memory;
    const auto palette_before = m.Video().Attr.Palette;
    const machine::GraphicsController graphics_before = m.Video().Gc;
    const uint8_t map_mask_before = m.Video().Seq.MapMask;

    Check(machine::Run(m, [] { picture::ShowPicture(); }) == 0, "the load ended the program");
    Check(m.OpenFileCount() == 0, "a file was left open");

    machine::Vga& after = m.Video();
    const Window w = ExpectedWindow(data, size);
    if (!w.Accepted) {
        Check(after.Planes == *pattern_memory, "a refused file changed display memory");
        Check(after.Attr.Palette == palette_before, "a refused file changed the palette");
        Check(after.Gc.GraphicsMode == graphics_before.GraphicsMode &&
                  after.Gc.BitMask == graphics_before.BitMask &&
                  after.Seq.MapMask == map_mask_before,
              "a refused file changed the registers");
        Check(!must_accept, "a converted picture was refused by the loader");
        return;
    }
    Check(after.Gc.GraphicsMode == 0x00 && after.Gc.BitMask == 0xFF && after.Seq.MapMask == 0x0F,
          "the write registers were not left neutral");
    for (int i = 0; i < 16; ++i) {
        const uint8_t* rgb = data + 16 + 3 * i;
        Check(after.Attr.Palette[i] == picture::PaletteValue(rgb[0], rgb[1], rgb[2]),
              "a palette register differs from the colour map");
    }
    Check(after.Attr.Index == 0x20, "the palette was not handed back to the display");
    const uint32_t* old_words = &pattern_memory->Word(0);
    const uint32_t* new_words = &after.Planes.Word(0);
    const int first = w.Left / 8, last = w.Right / 8;
    // The bits of a byte, in every plane, that the window covers.
    auto in_all_planes = [](uint8_t bits) { return bits * 0x01010101u; };
    auto edge_ok = [](uint32_t old_word, uint32_t new_word, uint32_t allowed) {
        return ((old_word ^ new_word) & ~allowed) == 0;
    };
    const uint8_t left_bits = static_cast<uint8_t>(0xFF >> (w.Left & 7));
    const uint8_t right_bits = static_cast<uint8_t>(0xFF << (7 - (w.Right & 7)));
    const uint32_t first_allowed =
        in_all_planes(first == last ? static_cast<uint8_t>(left_bits & right_bits) : left_bits);
    const uint32_t last_allowed = first == last ? first_allowed : in_all_planes(right_bits);
    constexpr size_t kWord = sizeof(uint32_t);
    const size_t above = size_t{80} * w.Top, below = size_t{80} * (w.Bottom + 1);
    Check(std::memcmp(old_words, new_words, above * kWord) == 0, "a store above the window");
    Check(std::memcmp(old_words + below, new_words + below,
                      (machine::kPlaneSize - below) * kWord) == 0,
          "a store below the window or in the hidden part");
    for (int y = w.Top; y <= w.Bottom; ++y) {
        const uint32_t* o = old_words + y * 80;
        const uint32_t* n = new_words + y * 80;
        Check(std::memcmp(o, n, first * kWord) == 0, "a store left of the window");
        Check(std::memcmp(o + last + 1, n + last + 1, (79 - last) * kWord) == 0,
              "a store right of the window");
        Check(edge_ok(o[first], n[first], first_allowed), "a pixel left of the window changed");
        Check(edge_ok(o[last], n[last], last_allowed), "a pixel right of the window changed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if defined(FUZZ_SERVED)
    // As a host serves a picture given on its command line: converted in
    // memory (a PCX as it is), in place of the directory's "my.pcx", which
    // is not there. A picture that cannot be read serves nothing; one that
    // was converted is always placeable.
    WriteInput("picture", data, size);
    machine::Machine m(null_host, directory);
    result::Result<std::vector<uint8_t>> picture = host::LoadPicture(directory + "/picture");
    if (!picture) {
        Check(!picture.Error().empty(), "a refusal without a reason");
        Check(m.Files().Missing(host::kServedName), "something served after an error");
        LoadAndCheck(m, data, 0, false);
        return 0;
    }
    const std::vector<uint8_t> served = *picture;
    const bool converted = picture_import::KindOf({data, size}) != picture_import::PictureKind::Pcx;
    Check(converted || (served.size() == size && std::memcmp(served.data(), data, size) == 0),
          "a PCX file was not served as it is");
    m.Files().Serve(host::kServedName, std::move(*picture));
    LoadAndCheck(m, served.data(), served.size(), converted);
#else
    WriteInput("my.pcx", data, size);
    LoadAndCheck(*pc, data, size, false);
#endif
    return 0;
}
