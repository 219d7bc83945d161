// Helpers for the converter's tests: a PCX decoder written from the format
// alone (not from our encoder), PPM files, a scratch directory and running
// commands.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "picture_import/picture_import.hpp"

namespace pcx_test {

namespace fs = std::filesystem;
using picture_import::Image;
using picture_import::Rgb;

// A path that cannot be opened gives an empty vector, not an error, and DecodePcx then turns it
// down as too short. The stream-buffer iterators copy every byte, white space included.
inline std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before a command started next reads it. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Header fields as numbers, with Width and Height worked out from the corners. Index goes row by
// row, Width entries each, without the padding at a row's end.
struct DecodedPcx {
    int Version = 0, Encoding = 0, BitsPerPixel = 0, Planes = 0, BytesPerLine = 0;
    int Xmin = 0, Ymin = 0, Width = 0, Height = 0;
    std::array<Rgb, 16> Map{};
    std::vector<std::uint8_t> Index;  // colour number per pixel
    // The two flags record properties of the encoding that do not stop the decoding, so a test can
    // judge them on their own.
    bool RunCrossesPlaneRow = false;
    bool PaddingBitsSet = false;
};

// PCX: 128-byte header, then per picture row BytesPerLine bytes of plane 0,
// then plane 1, 2, 3; a byte >= C0h repeats the next byte (its low six bits)
// times, any other byte stands for itself.
inline std::optional<DecodedPcx> DecodePcx(const std::vector<std::uint8_t>& file) {
    // The size check covers every header read below, the last of which is the word at 66.
    if (file.size() < 128 || file[0] != 10) {
        return std::nullopt;
    }
    // Words are stored low byte first and are signed: FFh FFh reads as -1.
    auto word = [&](int at) { return static_cast<std::int16_t>(file[at] | file[at + 1] << 8); };
    DecodedPcx d;
    d.Version = file[1];
    d.Encoding = file[2];
    d.BitsPerPixel = file[3];
    d.Xmin = word(4);
    d.Ymin = word(6);
    // Both corners belong to the picture: Xmin 0 and Xmax 639 give a width of 640.
    d.Width = word(8) - d.Xmin + 1;
    d.Height = word(10) - d.Ymin + 1;
    for (int i = 0; i < 16; ++i) {
        d.Map[i] = {file[16 + 3 * i], file[17 + 3 * i], file[18 + 3 * i]};
    }
    d.Planes = file[65];
    d.BytesPerLine = word(66);
    std::size_t at = 128;
    // The unfinished run lives outside the loops. One that goes on past the end of a plane's row
    // is still decoded, and is noticed when the next plane's row starts.
    int pending = 0;
    std::uint8_t value = 0;
    // The planes are ORed in one after another, so each pixel has to start at 0.
    d.Index.assign(static_cast<std::size_t>(d.Width) * d.Height, 0);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(d.BytesPerLine));
    for (int y = 0; y < d.Height; ++y) {
        for (int plane = 0; plane < d.Planes; ++plane) {
            if (pending > 0) {
                d.RunCrossesPlaneRow = true;
            }
            for (auto& byte : row) {
                // A loop and not a single test, because C0h is a run of length 0: it uses up its
                // value byte and yields nothing, so another byte must be fetched.
                while (pending == 0) {
                    if (at >= file.size()) {
                        return std::nullopt;
                    }
                    const std::uint8_t b = file[at++];
                    if (b >= 0xC0) {
                        if (at >= file.size()) {
                            return std::nullopt;
                        }
                        // C5h 37h, for example, leaves five bytes of 37h to hand out.
                        pending = b & 0x3F;
                        value = file[at++];
                    } else {
                        pending = 1;
                        value = b;
                    }
                }
                byte = value;
                --pending;
            }
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. Bits from Width
            // onwards are padding and reach only the flag.
            for (int x = 0; x < d.BytesPerLine * 8; ++x) {
                const bool bit = (row[x / 8] >> (7 - x % 8)) & 1;
                if (x < d.Width) {
                    // Plane p supplies bit p of the colour number: a pixel set in planes 0 and 2
                    // only becomes colour 5.
                    d.Index[static_cast<std::size_t>(y) * d.Width + x] |=
                        static_cast<std::uint8_t>(bit << plane);
                } else if (bit) {
                    d.PaddingBitsSet = true;
                }
            }
        }
    }
    return d;
}

// What the screen shows for a colour map entry: two top bits, level x 55h.
inline Rgb Shown(Rgb entry) {
    // C0h to FFh become FFh, 80h to BFh become AAh, 40h to 7Fh become 55h, and lower values 0.
    auto level = [](std::uint8_t c) { return static_cast<std::uint8_t>((c >> 6) * 0x55); };
    return {level(entry.Red), level(entry.Green), level(entry.Blue)};
}

// Binary PPM: a text header, then three bytes per pixel. The pixel bytes may be 0, so the result
// must be handled by its length, not as a C string.
inline std::string PpmText(const Image& image) {
    std::string out =
        "P6\n" + std::to_string(image.Width) + " " + std::to_string(image.Height) + "\n255\n";
    for (const Rgb& p : image.Pixels) {
        out += static_cast<char>(p.Red);
        out += static_cast<char>(p.Green);
        out += static_cast<char>(p.Blue);
    }
    return out;
}

// A picture in colours the screen can show exactly, all 16 of colours used.
inline Image RandomEgaImage(int width, int height, const std::array<Rgb, 16>& colours,
                            unsigned seed) {
    // The generator's sequence is fixed by the C++ standard and is reduced with % instead of a
    // library distribution, so a seed gives the same picture with every standard library.
    std::mt19937 random(seed);
    Image image{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        // The first 16 pixels take the colours in order, so it needs at least 16 pixels for all of
        // them to occur.
        image.Pixels.push_back(colours[i < 16 ? i % 16 : random() % 16]);
    }
    return image;
}

inline std::array<Rgb, 16> SixteenEgaColours() {
    // Spread over the 64 so that none is the nearest of another.
    constexpr int kPicks[16] = {0, 63, 21, 42, 48, 12, 3, 60, 51, 15, 32, 8, 2, 40, 10, 37};
    std::array<Rgb, 16> out{};
    for (int i = 0; i < 16; ++i) {
        const int c = kPicks[i];
        // Two bits each of red, green and blue, from the top: 48 = 110000b gives FFh, 0, 0, and 37
        // = 100101b gives AAh, 55h, 55h.
        out[i] = {static_cast<std::uint8_t>((c >> 4 & 3) * 0x55),
                  static_cast<std::uint8_t>((c >> 2 & 3) * 0x55),
                  static_cast<std::uint8_t>((c & 3) * 0x55)};
    }
    return out;
}

struct RunResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// Runs a shell command line with its output captured in files of dir.
inline RunResult RunCommand(const std::string& command, const fs::path& capture_dir) {
    // The names are fixed, so two commands must not run at the same time with the same capture
    // directory.
    const fs::path out = capture_dir / "command.out";
    const fs::path err = capture_dir / "command.err";
    // The parentheses make the redirection hold for the whole line, also when it joins several
    // commands.
    const std::string line = "(" + command + ") >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(line.c_str());
    RunResult result;
    // std::system returns a wait status, not the exit code itself. If the shell did not exit
    // normally the result is -1, which no exit code can be.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto o = ReadBytes(out);
    const auto e = ReadBytes(err);
    result.Out.assign(o.begin(), o.end());
    result.Err.assign(e.begin(), e.end());
    fs::remove(out);
    fs::remove(err);
    return result;
}

inline bool HaveCommand(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A fresh directory per test, removed afterwards.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "pcx_tool_test_XXXXXX").string();
        // mkdtemp writes the unique name over the X's, so it needs a buffer of its own that it may
        // change; path_ is taken from it only afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
        capture_ = path_ / ".capture";
        fs::create_directory(capture_);
    }
    ~ScratchDir() { fs::remove_all(path_); }
    // A copy's destructor would delete the directory while the first object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& Path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    RunResult Run(const std::string& command) const { return RunCommand(command, capture_); }
    // Entries other than the capture folder.
    std::vector<std::string> Listing() const {
        // The order is whatever the file system gives, so a comparison with a fixed list has to
        // sort first. Subdirectories are named but not entered.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) {
            if (entry.path() != capture_) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

  private:
    fs::path path_;
    fs::path capture_;
};

// pcxtoppm's view of a PCX file.
inline std::optional<Image> ViaPcxToPpm(const ScratchDir& dir, const fs::path& pcx) {
    // The converted picture arrives on standard output, so it is taken from r.Out. A failed
    // command and output that DecodeImage rejects both end as nullopt.
    const RunResult r = dir.Run("pcxtoppm '" + pcx.string() + "'");
    if (r.ExitCode != 0) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes(r.Out.begin(), r.Out.end());
    picture_import::Result<Image> read = picture_import::DecodeImage(bytes);
    if (!read) {
        return std::nullopt;
    }
    return std::move(*read);
}

}  // namespace pcx_test
