// ShowPicture on pictures in the page cache: a 640x480 one (what the screen
// shows of it, 616x432 from (24, 48)) and an 800x600 one clipped to the
// screen. Reported: time per load, and megabytes per second of the coded
// data that the load decodes (the rows that reach the screen).
//
// The pictures are made here: 16 colours in bands, blocks and noisy stretches,
// run-length coded as any PCX writer does it. With AFFINE_BENCH_PICTURE_DIR
// set, they are also left there as full_640x480.pcx and big_800x600.pcx,
// so that other decoders can be timed on the very same files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "figures.hpp"
#include "host/null_host.hpp"
#include "machine/host.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "picture/picture.hpp"

namespace {

using host::NullHost;

// Colour indices for a width x height picture.
std::vector<uint8_t> MakeIndices(int width, int height) {
    std::vector<uint8_t> pixels(size_t{1} * width * height);
    std::mt19937 rng(5);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int index = ((x / 24) + (y / 16) * 5) % 16;
            const int dx = x - width / 2, dy = y - height / 2;
            if (dx * dx + dy * dy < (height / 4) * (height / 4)) {
                index = (dx * dx + dy * dy) / 97 % 16;  // rings
            } else if ((y / 40) % 4 == 3) {
                index = static_cast<int>(rng() % 16);  // noise
            }
            pixels[size_t{1} * y * width + x] = static_cast<uint8_t>(index);
        }
    }
    return pixels;
}

// One coded picture row: BytesPerLine bytes for each of the four planes,
// runs of up to 63 equal bytes, lone bytes below C0h as they are.
void EncodeRow(const std::vector<uint8_t>& plane_bytes, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < plane_bytes.size();) {
        size_t n = 1;
        while (i + n < plane_bytes.size() && n < 63 && plane_bytes[i + n] == plane_bytes[i]) {
            ++n;
        }
        if (n > 1 || plane_bytes[i] >= 0xC0) {
            out.push_back(static_cast<uint8_t>(0xC0 | n));
        }
        out.push_back(plane_bytes[i]);
        i += n;
    }
}

struct PcxFile {
    std::vector<uint8_t> Bytes;
    int64_t ShownDataBytes;  // coded bytes of the rows that reach the screen
};

PcxFile MakePcx(int width, int height, int shown_rows) {
    const auto pixels = MakeIndices(width, height);
    const int bytes_per_line = (width + 15) / 16 * 2;
    picture::PcxHeader h{};
    h.Manufacturer = 10;
    h.Version = 5;
    h.Encoding = 1;
    h.BitsPerPixel = 1;
    h.Xmax = static_cast<int16_t>(width - 1);
    h.Ymax = static_cast<int16_t>(height - 1);
    h.NPlanes = 4;
    h.BytesPerLine = static_cast<uint16_t>(bytes_per_line);
    h.PaletteInfo = 1;
    for (int i = 0; i < 16; ++i) {
        h.Colormap[3 * i] = static_cast<uint8_t>((i & 4 ? 0xAA : 0) + (i & 8 ? 0x55 : 0));
        h.Colormap[3 * i + 1] = static_cast<uint8_t>((i & 2 ? 0xAA : 0) + (i & 8 ? 0x55 : 0));
        h.Colormap[3 * i + 2] = static_cast<uint8_t>((i & 1 ? 0xAA : 0) + (i & 8 ? 0x55 : 0));
    }
    std::vector<uint8_t> file(sizeof h);
    std::memcpy(file.data(), &h, sizeof h);
    std::vector<uint8_t> row(size_t{4} * bytes_per_line);
    int64_t shown = 0;
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < width; ++x) {
            const uint8_t c = pixels[size_t{1} * y * width + x];
            for (int p = 0; p < 4; ++p) {
                if ((c >> p) & 1) {
                    row[size_t{1} * p * bytes_per_line + x / 8] |=
                        static_cast<uint8_t>(0x80 >> (x % 8));
                }
            }
        }
        EncodeRow(row, file);
        if (y + 1 == shown_rows) {
            shown = static_cast<int64_t>(file.size()) - 128;
        }
    }
    return {file, shown};
}

void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void ShowPictureBench(benchmark::State& state, int width, int height, const char* name) {
    // Rows from 48 down to the screen's last one are decoded; the rest of
    // the file is never read.
    const PcxFile pcx = MakePcx(width, height, std::min(height, 480 - 48));
    const std::vector<uint8_t>& file = pcx.Bytes;
    if (const char* keep = std::getenv("AFFINE_BENCH_PICTURE_DIR")) {
        std::filesystem::create_directories(keep);
        Write(std::filesystem::path(keep) / name, file);
    }
    std::string dir = (std::filesystem::temp_directory_path() / "affine-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    Write(std::filesystem::path(dir) / "my.pcx", file);

    NullHost host;
    machine::Machine m(host, dir);
    picture::Reset();
    display::Reset();
    machine::Run(m, [] { display::SetMode(true, 0x12); });
    for (auto _ : state) {
        machine::Run(m, [] { picture::ShowPicture(); });
    }
    if (m.Video().Gc.BitMask != 0xFF || m.OpenFileCount() != 0) {
        state.SkipWithError("the load did not finish as it should");
    }
    state.SetBytesProcessed(state.iterations() * pcx.ShownDataBytes);
    state.counters["file_kB"] = static_cast<double>(file.size()) / 1000.0;
    state.counters["decoded_kB"] = static_cast<double>(pcx.ShownDataBytes) / 1000.0;
    std::filesystem::remove_all(dir);
}

void BM_ShowPicture_640x480(benchmark::State& state) {
    ShowPictureBench(state, 640, 480, "full_640x480.pcx");
}
void BM_ShowPicture_800x600_clipped(benchmark::State& state) {
    ShowPictureBench(state, 800, 600, "big_800x600.pcx");
}
BENCHMARK(BM_ShowPicture_640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowPicture_800x600_clipped)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithFigures(argc, argv, [](const bench::Figures& figures) {
        bench::PrintFigure("picture load 640x480", 1e3 * figures.Seconds("BM_ShowPicture_640x480"),
                           "ms");
    });
}
