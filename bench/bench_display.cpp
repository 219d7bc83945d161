// The pixel access and the frame cursor's redraw over a filled 640 x 480
// screen. BM_PixelPair is one GetPixel and one PutPixel at points spread
// over the screen (per_pair: the time of both); BM_Redraw is what every key
// ends with, RestoreFrame, SaveFrame and DrawFrame, for the largest outline
// (Width + Height = 1000: 2000 points unturned; the figure), and turned.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "control/control.hpp"
#include "display/display.hpp"
#include "figures.hpp"
#include "frame/frame.hpp"
#include "host/null_host.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "real/real.hpp"
#include "shared/frames.hpp"
#include "test_picture.hpp"

namespace {

constexpr int kPoints = 4096;

struct Point {
    int16_t X;
    int16_t Y;
};

// Points in a fixed pseudo-random order over the whole screen, so that
// neither a branch nor the cache learns a pattern a transfer would not have.
std::array<Point, kPoints> SpreadPoints() {
    std::array<Point, kPoints> points{};
    uint32_t state = 12345;
    for (Point& p : points) {
        state = state * 1103515245 + 12345;
        p.X = static_cast<int16_t>((state >> 8) % 640);
        state = state * 1103515245 + 12345;
        p.Y = static_cast<int16_t>((state >> 8) % 480);
    }
    return points;
}

void BM_PixelPair(benchmark::State& state) {
    host::NullHost host;
    machine::Machine m(host, ".");
    const auto points = SpreadPoints();
    machine::Run(m, [&] {
        bench::ShowTestPicture();
        for (auto _ : state) {
            for (int i = 0; i < kPoints; ++i) {
                // Each point takes the colour of the one before it.
                const Point& from = points[i];
                const Point& to = points[(i + 1) % kPoints];
                display::PutPixel(to.X, to.Y, display::GetPixel(from.X, from.Y));
            }
        }
    });
    state.counters["per_pair"] = benchmark::Counter(
        kPoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PixelPair);

void BM_Redraw(benchmark::State& state) {
    host::NullHost host;
    machine::Machine m(host, ".");
    const bool turned = state.range(0) != 0;
    machine::Run(m, [&] {
        bench::ShowTestPicture();
        FrameState& f = control::CurrentFrame;
        f = {20, turned ? int16_t{200} : int16_t{40}, 600, 400, real::Zero, real::Zero, real::One};
        if (turned) {
            // Six turns of RotationStep, as PgUp six times would give.
            real::Real angle = real::Zero;
            for (int i = 0; i < 6; ++i) {
                angle = angle + control::RotationStep;
            }
            f.Angle = angle;
            f.Sine = real::Sin(angle);
            f.Cosine = real::Cos(angle);
        }
        frame::SaveFrame();
        frame::DrawFrame();
        for (auto _ : state) {
            frame::RestoreFrame();
            frame::SaveFrame();
            frame::DrawFrame();
        }
        state.counters["points"] = frame::SaveIndex - 1;
    });
}
BENCHMARK(BM_Redraw)->ArgName("turned")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithFigures(argc, argv, [](const bench::Figures& figures) {
        bench::PrintFigure("largest redraw", 1e3 * figures.Seconds("BM_Redraw/turned:0"), "ms", 3);
        bench::PrintFigure("pixel read and write", 1e9 * figures.Seconds("BM_PixelPair") / kPoints,
                           "ns", 1);
    });
}
