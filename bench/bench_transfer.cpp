// TransferRegion over targets of 100 x 100 and 500 x 500 (the largest the
// key loop allows), unturned and turned, against the same loop written with
// double: the same grid of sample points and the same pixel access through
// display::GetPixel and display::PutPixel; and the floor, the double loop
// over a plain byte-per-pixel buffer with no emulation at all. Time per
// transfer is the iteration time; per_sample is the time per sample point.
// After the runs the ratio Real/double is printed per case and, worst of
// them, on a line of its own, then the figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "control/control.hpp"
#include "display/display.hpp"
#include "figures.hpp"
#include "host/null_host.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "real/real.hpp"
#include "shared/frames.hpp"
#include "support/frames.hpp"
#include "test_picture.hpp"
#include "transfer/transfer.hpp"

namespace {

using real::Real;

using testing_support::Frame;
using testing_support::Turn;

// A smaller source than the target, so that both ratios are fractions.
// Turned: the source by about -0.18 rad, the target by about 0.3, so that
// no product meets a zero Sine (which costs less). A 500 target reaches
// past the screen's edges, as it would in the program.
void SetFrames(int side, bool turned) {
    const bool large = side == 500;
    control::SourceFrame = Frame(large ? 100 : 20, large ? 120 : 40, side * 4 / 5, side * 3 / 5,
                                 Turn(turned ? -3 : 0));
    control::TargetFrame =
        Frame(large ? 100 : 300, large ? 60 : 200, side, side, Turn(turned ? 5 : 0));
}

// Sample values along a side: running Real sums of TransferStep below it.
int SampleValues(int side) {
    const Real limit = real::FromInt(side - 1);
    int count = 0;
    for (Real s = real::One; s < limit; s = s + transfer::TransferStep) {
        ++count;
    }
    return count;
}

// Halves away from zero, like the Real rounding.
inline int32_t NearestDouble(double x) {
    auto whole = static_cast<int32_t>(x);
    const double rest = x - whole;
    return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

inline int16_t Low16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

// The transfer in double over the Real grid's counts of sample values, so
// that both walk the same number of points; pixels through get and put.
template <typename Get, typename Put>
void DoubleTransfer(int u_values, int v_values, Get get, Put put) {
    const FrameState& s = control::SourceFrame;
    const FrameState& t = control::TargetFrame;
    const double aspect = real::ToDouble(display::AspectRatio);
    const double width_ratio = static_cast<double>(s.Width) / t.Width;
    const double height_ratio = static_cast<double>(s.Height) / t.Height;
    const double step = real::ToDouble(transfer::TransferStep);
    const double sc = real::ToDouble(s.Cosine), ss = real::ToDouble(s.Sine);
    const double tc = real::ToDouble(t.Cosine), ts = real::ToDouble(t.Sine);
    double v = 1;
    for (int j = 0; j < v_values; ++j, v += step) {
        const double vs = height_ratio * v;
        double u = 1;
        for (int i = 0; i < u_values; ++i, u += step) {
            const double us = width_ratio * u;
            const int16_t xs = Low16(s.X + NearestDouble(us * sc + vs * ss));
            const int16_t ys = Low16(s.Y + NearestDouble((vs * sc - us * ss) * aspect));
            const uint8_t colour = get(xs, ys);
            const int16_t xt = Low16(t.X + NearestDouble(u * tc + v * ts));
            const int16_t yt = Low16(t.Y + NearestDouble((v * tc - u * ts) * aspect));
            put(xt, yt, colour);
        }
    }
}

template <typename Body>
void TransferBenchmark(benchmark::State& state, Body body) {
    host::NullHost host;
    machine::Machine m(host, ".");
    const int side = static_cast<int>(state.range(0));
    const bool turned = state.range(1) != 0;
    const int values = SampleValues(side);
    machine::Run(m, [&] {
        bench::ShowTestPicture();
        SetFrames(side, turned);
        for (auto _ : state) {
            body(values);
        }
    });
    state.counters["per_sample"] = benchmark::Counter(
        static_cast<double>(values) * values,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["samples"] = static_cast<double>(values) * values;
}

void BM_TransferReal(benchmark::State& state) {
    TransferBenchmark(state, [](int) { transfer::TransferRegion(); });
}

void BM_TransferDouble(benchmark::State& state) {
    TransferBenchmark(state, [](int values) {
        DoubleTransfer(values, values, display::GetPixel, display::PutPixel);
    });
}

// The floor: a byte per pixel, 640 x 480, what lies off it reads as 0 and
// takes no write.
std::array<uint8_t, 640 * 480> plain_screen;

inline bool OnPlainScreen(int16_t x, int16_t y) {
    return static_cast<uint16_t>(x) < 640 && static_cast<uint16_t>(y) < 480;
}

void BM_TransferFloor(benchmark::State& state) {
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            plain_screen[y * 640 + x] = bench::PatternColour(x, y);
        }
    }
    TransferBenchmark(state, [](int values) {
        DoubleTransfer(
            values, values,
            [](int16_t x, int16_t y) -> uint8_t {
                return OnPlainScreen(x, y) ? plain_screen[y * 640 + x] : 0;
            },
            [](int16_t x, int16_t y, uint8_t colour) {
                if (OnPlainScreen(x, y)) {
                    plain_screen[y * 640 + x] = colour;
                }
            });
        benchmark::ClobberMemory();
    });
}

void Cases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"side", "turned"});
    for (int side : {100, 500}) {
        for (int turned : {0, 1}) {
            b->Args({side, turned});
        }
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TransferReal)->Apply(Cases);
BENCHMARK(BM_TransferDouble)->Apply(Cases);
BENCHMARK(BM_TransferFloor)->Apply(Cases);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithFigures(argc, argv, [](const bench::Figures& figures) {
        constexpr char kReal[] = "BM_TransferReal/";
        double worst = 0;
        for (const std::string& name : figures.Names()) {
            if (name.rfind(kReal, 0) != 0) {
                continue;
            }
            const std::string key = name.substr(sizeof kReal - 1);
            const double real_time = figures.Seconds(name);
            const double double_time = figures.Seconds("BM_TransferDouble/" + key);
            if (real_time > 0 && double_time > 0) {
                std::printf("Transfer %s, Real/double: %.2f\n", key.c_str(),
                            real_time / double_time);
                worst = std::max(worst, real_time / double_time);
            }
        }
        if (worst > 0) {
            std::printf("Transfer Real/double (worst case): %.2f\n", worst);
        }
        constexpr char kLargest[] = "side:500/turned:1";
        bench::PrintFigure("largest transfer", 1e3 * figures.Seconds(std::string(kReal) + kLargest),
                           "ms", 1);
        bench::PrintFigure("transfer floor, plain buffer",
                           1e3 * figures.Seconds(std::string("BM_TransferFloor/") + kLargest), "ms",
                           1);
    });
}
