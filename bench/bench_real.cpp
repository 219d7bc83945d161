// The Real operations one by one on Values, the working form (time per
// operation over a batch of independent operands), the conversions between
// the six stored bytes and a Value, and the transfer's work for one sample
// point in Real and in double. After the runs the ratio Real/double of the
// sample point is printed as a figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "figures.hpp"
#include "real/real.hpp"

namespace {

using real::Real;

constexpr int kBatch = 1024;

struct Operands {
    std::vector<Real> A;
    std::vector<Real> B;
    std::vector<real::Value> ValueA;
    std::vector<real::Value> ValueB;
};

// Values of the sizes the frame geometry sees: coordinates, sides, sines,
// over six decades (so that many sums have operands more than 8 binades
// apart and take the far way).
const Operands& MixedOperands() {
    static const Operands operands = [] {
        Operands o;
        std::mt19937_64 random(11);
        std::uniform_real_distribution<double> magnitude(-3.0, 3.0);
        for (int i = 0; i < kBatch; ++i) {
            double a = std::pow(10.0, magnitude(random)) * (random() % 2 == 0 ? 1 : -1);
            double b = std::pow(10.0, magnitude(random)) * (random() % 3 == 0 ? -1 : 1);
            o.A.push_back(real::FromDouble(a));
            o.B.push_back(real::FromDouble(b));
            o.ValueA.push_back(o.A.back());
            o.ValueB.push_back(o.B.back());
        }
        return o;
    }();
    return operands;
}

void SetPerOperation(benchmark::State& state) {
    state.counters["per_op"] = benchmark::Counter(
        kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// An operation on Values, the working form, into Values.
template <typename Operation>
void BinaryBenchmark(benchmark::State& state, Operation operation) {
    const Operands& o = MixedOperands();
    std::vector<real::Value> out(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            out[i] = operation(o.ValueA[i], o.ValueB[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPerOperation(state);
}

using real::Value;

void BM_RealSum(benchmark::State& state) {
    BinaryBenchmark(state, [](Value a, Value b) { return a + b; });
}
void BM_RealDifference(benchmark::State& state) {
    BinaryBenchmark(state, [](Value a, Value b) { return a - b; });
}
// Into a Value: with the product's range check.
void BM_RealProduct(benchmark::State& state) {
    BinaryBenchmark(state, [](Value a, Value b) -> Value { return a * b; });
}
void BM_RealQuotient(benchmark::State& state) {
    BinaryBenchmark(state, [](Value a, Value b) { return a / b; });
}

// A sum from two stored Reals into a stored Real: two unpackings and a
// packing around the sum.
void BM_RealSumStored(benchmark::State& state) {
    const Operands& o = MixedOperands();
    std::vector<Real> out(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            out[i] = o.A[i] + o.B[i];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPerOperation(state);
}

void BM_RealUnpack(benchmark::State& state) {
    const Operands& o = MixedOperands();
    std::vector<Value> out(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            out[i] = o.A[i];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPerOperation(state);
}

void BM_RealPack(benchmark::State& state) {
    const Operands& o = MixedOperands();
    std::vector<Real> out(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            out[i] = o.ValueA[i];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPerOperation(state);
}

void BM_RealComparison(benchmark::State& state) {
    const Operands& o = MixedOperands();
    for (auto _ : state) {
        int below = 0;
        for (int i = 0; i < kBatch; ++i) {
            below += o.ValueA[i] < o.ValueB[i] ? 1 : 0;
        }
        benchmark::DoNotOptimize(below);
    }
    SetPerOperation(state);
}

void BM_RealRound(benchmark::State& state) {
    const Operands& o = MixedOperands();
    std::vector<int32_t> out(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            out[i] = real::Round(o.ValueA[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPerOperation(state);
}

void BM_RealSine(benchmark::State& state) {
    std::vector<Value> angles;
    std::mt19937_64 random(12);
    std::uniform_real_distribution<double> angle(-1e4, 1e4);
    for (int i = 0; i < kBatch; ++i) {
        angles.push_back(real::FromDouble(angle(random)));
    }
    std::vector<Real> out(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            out[i] = real::Sin(angles[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPerOperation(state);
}

BENCHMARK(BM_RealSum);
BENCHMARK(BM_RealDifference);
BENCHMARK(BM_RealProduct);
BENCHMARK(BM_RealQuotient);
BENCHMARK(BM_RealSumStored);
BENCHMARK(BM_RealUnpack);
BENCHMARK(BM_RealPack);
BENCHMARK(BM_RealComparison);
BENCHMARK(BM_RealRound);
BENCHMARK(BM_RealSine);

// The transfer's sample grid over a 200 x 200 target turned by 0.3 rad, from
// a 150 x 120 source turned by -0.2 rad: per sample point 7 products, 5 sums
// and differences, 4 roundings to an integer and 1 comparison (and once a
// row 5 products and a sum).
constexpr int kTargetSide = 200;

// Halves away from zero, like the Real rounding; exact for |x| < 2^31.
inline int32_t NearestDouble(double x) {
    auto whole = static_cast<int32_t>(x);
    double rest = x - whole;
    return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

template <typename Number>
struct Geometry {
    Number WidthRatio, HeightRatio, SourceCosine, SourceSine, TargetCosine, TargetSine;
    Number Aspect, Step, One, ULimit, VLimit;
    int32_t SourceX, SourceY, TargetX, TargetY;
};

inline int64_t Mark(int32_t xs, int32_t ys, int32_t xt, int32_t yt) {
    return (xs ^ (ys << 10)) + (xt ^ (yt << 10));
}

template <typename Nearest>
int64_t DoubleSampleGrid(const Geometry<double>& g, Nearest nearest, int64_t& samples) {
    int64_t checksum = 0;
    for (double v = g.One; v < g.VLimit; v = v + g.Step) {
        for (double u = g.One; u < g.ULimit; u = u + g.Step) {
            double us = g.WidthRatio * u;
            double vs = g.HeightRatio * v;
            int32_t xs = g.SourceX + nearest(us * g.SourceCosine + vs * g.SourceSine);
            int32_t ys = g.SourceY + nearest((vs * g.SourceCosine - us * g.SourceSine) * g.Aspect);
            int32_t xt = g.TargetX + nearest(u * g.TargetCosine + v * g.TargetSine);
            int32_t yt = g.TargetY + nearest((v * g.TargetCosine - u * g.TargetSine) * g.Aspect);
            checksum += Mark(xs, ys, xt, yt);
            ++samples;
        }
    }
    return checksum;
}

// The same grid as the transfer works it: every number a Value, the Real's
// working form, unpacked once from the geometry's stored Reals; the running
// sums u and v too; and what depends on v alone worked out once a row, as
// the transfer does (the compiler does the same for the double grid).
int64_t RealSampleGrid(const Geometry<Real>& g, int64_t& samples) {
    using real::Value;
    const Value width_ratio = g.WidthRatio;
    const Value height_ratio = g.HeightRatio;
    const Value source_cosine = g.SourceCosine;
    const Value source_sine = g.SourceSine;
    const Value target_cosine = g.TargetCosine;
    const Value target_sine = g.TargetSine;
    const Value aspect = g.Aspect;
    const Value step = g.Step;
    const Value u_limit = g.ULimit;
    const Value v_limit = g.VLimit;
    int64_t checksum = 0;
    for (Value v = g.One; v < v_limit; v = v + step) {
        const Value vs = height_ratio * v;
        const Value vs_cos = vs * source_cosine;
        const Value vs_sin = vs * source_sine;
        const Value v_cos = v * target_cosine;
        const Value v_sin = v * target_sine;
        for (Value u = g.One; u < u_limit; u = u + step) {
            const Value us = width_ratio * u;
            int32_t xs = g.SourceX + real::Round(us * source_cosine + vs_sin);
            int32_t ys = g.SourceY + real::Round((vs_cos - us * source_sine) * aspect);
            int32_t xt = g.TargetX + real::Round(u * target_cosine + v_sin);
            int32_t yt = g.TargetY + real::Round((v_cos - u * target_sine) * aspect);
            checksum += Mark(xs, ys, xt, yt);
            ++samples;
        }
    }
    return checksum;
}

Geometry<Real> RealGeometry() {
    const Real source_angle = real::FromDouble(-0.2);
    const Real target_angle = real::FromDouble(0.3);
    return {real::FromInt(150) / real::FromInt(kTargetSide),
            real::FromInt(120) / real::FromInt(kTargetSide),
            real::Cos(source_angle),
            real::Sin(source_angle),
            real::Cos(target_angle),
            real::Sin(target_angle),
            real::One,
            real::MakeReal(0x80, 0x33, 0x33, 0x33, 0x33, 0x33),
            real::One,
            real::FromInt(kTargetSide - 1),
            real::FromInt(kTargetSide - 1),
            40,
            30,
            300,
            200};
}

Geometry<double> DoubleGeometry() {
    Geometry<Real> r = RealGeometry();
    auto d = [](Real x) { return real::ToDouble(x); };
    return {d(r.WidthRatio),   d(r.HeightRatio), d(r.SourceCosine), d(r.SourceSine),
            d(r.TargetCosine), d(r.TargetSine),  d(r.Aspect),       d(r.Step),
            d(r.One),          d(r.ULimit),      d(r.VLimit),       r.SourceX,
            r.SourceY,         r.TargetX,        r.TargetY};
}

template <typename Number, typename Grid>
void MixBenchmark(benchmark::State& state, Geometry<Number> g, Grid grid) {
    int64_t samples = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g);
        benchmark::DoNotOptimize(grid(g, samples));
    }
    state.counters["per_sample"] = benchmark::Counter(
        static_cast<double>(samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MixReal(benchmark::State& state) {
    MixBenchmark(state, RealGeometry(), RealSampleGrid);
}
void BM_MixDouble(benchmark::State& state) {
    MixBenchmark(state, DoubleGeometry(), [](const Geometry<double>& g, int64_t& samples) {
        return DoubleSampleGrid(g, NearestDouble, samples);
    });
}
// The same with the library's rounding, as plain double code would have it.
void BM_MixDoubleLround(benchmark::State& state) {
    MixBenchmark(state, DoubleGeometry(), [](const Geometry<double>& g, int64_t& samples) {
        return DoubleSampleGrid(
            g, [](double x) { return static_cast<int32_t>(std::lround(x)); }, samples);
    });
}

BENCHMARK(BM_MixReal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixDouble)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixDoubleLround)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithFigures(argc, argv, [](const bench::Figures& figures) {
        // Both walk the same grid: the same number of sample points, and
        // nearly the same pixels (a half may fall the other way).
        int64_t real_samples = 0;
        int64_t double_samples = 0;
        RealSampleGrid(RealGeometry(), real_samples);
        DoubleSampleGrid(DoubleGeometry(), NearestDouble, double_samples);
        std::printf("Sample points per grid: %lld Real, %lld double\n",
                    static_cast<long long>(real_samples), static_cast<long long>(double_samples));
        const double real_time = figures.Seconds("BM_MixReal");
        const double double_time = figures.Seconds("BM_MixDouble");
        const double lround_time = figures.Seconds("BM_MixDoubleLround");
        if (real_time > 0 && lround_time > 0) {
            std::printf("Transfer sample point, Real/double with std::lround: %.2f\n",
                        real_time / lround_time);
        }
        if (double_time > 0) {
            bench::PrintFigure("transfer sample point, Real/double", real_time / double_time, "");
        }
    });
}
