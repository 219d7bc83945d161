// TransferRegion over targets of 100 x 100 and 500 x 500 (the largest the
// key loop allows), unturned and turned, against the same loop written with
// double: the same grid of sample points and the same pixel access through
// display::GetPixel and display::PutPixel. Time per transfer is the
// iteration time; per_sample is the time per sample point. After the runs
// the ratio Real/double is printed per case and, worst of them, on a line
// of its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "control/control.hpp"
#include "display/display.hpp"
#include "host/host.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "real/real.hpp"
#include "shared/frames.hpp"
#include "transfer/transfer.hpp"

namespace {

using real::Real;

class BenchHost : public host::Host {
  public:
    void WaitForInput(machine::HostView&) override { machine::EndProgram(2); }
    void SpeakerOn(int) override {}
    void SpeakerOff() override {}
    void Pause(int) override {}
};

// k turns of RotationStep from 0 (PgUp k times; PgDn for negative k).
Real Turns(int k) {
    Real angle = real::Zero;
    for (int i = 0; i < k; ++i) {
        angle = angle + control::RotationStep;
    }
    for (int i = 0; i > k; --i) {
        angle = angle - control::RotationStep;
    }
    return angle;
}

FrameState MakeFrame(int x, int y, int width, int height, Real angle) {
    return {static_cast<int16_t>(x),
            static_cast<int16_t>(y),
            static_cast<int16_t>(width),
            static_cast<int16_t>(height),
            angle,
            real::Sin(angle),
            real::Cos(angle)};
}

// A smaller source than the target, so that both ratios are fractions.
// Turned: the source by about -0.18 rad, the target by about 0.3, so that
// no product meets a zero Sine (which costs less). A 500 target reaches
// past the screen's edges, as it would in the program.
void SetFrames(int side, bool turned) {
    const bool large = side == 500;
    control::SourceFrame = MakeFrame(large ? 100 : 20, large ? 120 : 40, side * 4 / 5, side * 3 / 5,
                                     Turns(turned ? -3 : 0));
    control::TargetFrame =
        MakeFrame(large ? 100 : 300, large ? 60 : 200, side, side, Turns(turned ? 5 : 0));
}

void ShowTestPicture() {
    display::SetMode(true, 0x12);
    for (int y = 0; y <= display::MaxY; ++y) {
        for (int x = 0; x <= display::MaxX; ++x) {
            display::PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y),
                              static_cast<uint8_t>((x * 7 + y * 3 + (x / 5) * (y / 3)) % 16));
        }
    }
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
// that both walk the same number of points.
void DoubleTransfer(int u_values, int v_values) {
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
            const uint8_t colour = display::GetPixel(xs, ys);
            const int16_t xt = Low16(t.X + NearestDouble(u * tc + v * ts));
            const int16_t yt = Low16(t.Y + NearestDouble((v * tc - u * ts) * aspect));
            display::PutPixel(xt, yt, colour);
        }
    }
}

template <typename Body>
void TransferBenchmark(benchmark::State& state, Body body) {
    BenchHost host;
    machine::Machine m(host, ".");
    const int side = static_cast<int>(state.range(0));
    const bool turned = state.range(1) != 0;
    const int values = SampleValues(side);
    machine::Run(m, [&] {
        ShowTestPicture();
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
    TransferBenchmark(state, [](int values) { DoubleTransfer(values, values); });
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

// Keeps the fastest time per iteration of each run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so that piped output stays plain text.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

    // case ("side:100/turned:0") -> fastest Real and double times
    std::map<std::string, std::pair<double, double>> Times;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos) {
                continue;
            }
            const std::string kind = name.substr(0, slash);
            const std::string key = name.substr(slash + 1);
            double& slot = kind == "BM_TransferReal" ? Times[key].first : Times[key].second;
            const double time = run.GetAdjustedRealTime();
            slot = slot == 0 ? time : std::min(slot, time);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double worst = 0;
    for (const auto& [key, times] : reporter.Times) {
        if (times.first > 0 && times.second > 0) {
            const double ratio = times.first / times.second;
            std::printf("Transfer %s, Real/double: %.2f\n", key.c_str(), ratio);
            worst = std::max(worst, ratio);
        }
    }
    if (worst > 0) {
        std::printf("Transfer Real/double (worst case): %.2f\n", worst);
    }
    return 0;
}
