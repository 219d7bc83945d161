// Sine and cosine against quadruple precision, over the angles the key loop
// can reach: it adds or subtracts the rotation step and never reduces.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "real/real.hpp"

#if defined(__EMSCRIPTEN__)
// WebAssembly's long double is quadruple precision, with the C library's
// own sine and cosine.
typedef long double Quad;
static_assert(sizeof(Quad) == 16 && __LDBL_MANT_DIG__ == 113);
static Quad sinq(Quad x) {
    return sinl(x);
}
static Quad cosq(Quad x) {
    return cosl(x);
}
#else
__extension__ typedef __float128 Quad;
extern "C" Quad sinq(Quad);
extern "C" Quad cosq(Quad);
#endif

namespace {

using real::Real;

constexpr double kTolerance = 1e-11;
const Real kRotationStep = real::MakeReal(0x7C, 0x29, 0x5C, 0x8F, 0xC2, 0x75);

// The exact value of a Real (40 bits fit a double).
Quad Exact(Real x) {
    return static_cast<Quad>(real::ToDouble(x));
}

double SinError(Real x) {
    return std::fabs(static_cast<double>(Exact(real::Sin(x)) - sinq(Exact(x))));
}
double CosError(Real x) {
    return std::fabs(static_cast<double>(Exact(real::Cos(x)) - cosq(Exact(x))));
}

TEST(RealTrig, SineOfZeroIsExactlyZero) {
    EXPECT_TRUE(real::Sin(real::Zero) == real::Zero);
    for (uint8_t byte : real::Sin(real::Zero).Bytes) {
        EXPECT_EQ(byte, 0);
    }
    EXPECT_TRUE(real::Sin(real::MakeReal(0, 1, 2, 3, 4, 5)) == real::Zero);
    EXPECT_TRUE(real::Cos(real::Zero) == real::One);
}

TEST(RealTrig, WithinToleranceUpTo1e4) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> angle(-1e4, 1e4);
    double worst = 0;
    for (int i = 0; i < 200000; ++i) {
        Real x = real::FromDouble(i % 4 == 0 ? angle(random) * 1e-3 : angle(random));
        worst = std::max({worst, SinError(x), CosError(x)});
    }
    EXPECT_LT(worst, kTolerance);
}

TEST(RealTrig, AlongTheKeyLoopsRunningAngle) {
    // 170000 turns of 0.06 rad each way pass 1e4 rad; the angle is a running
    // Real sum, so its low bits are whatever the sums left.
    double worst = 0;
    for (Real step : {kRotationStep, Real(-kRotationStep)}) {
        Real angle = real::Zero;
        for (int i = 0; i < 170000; ++i) {
            angle = angle + step;
            worst = std::max({worst, SinError(angle), CosError(angle)});
        }
        EXPECT_GT(std::fabs(real::ToDouble(angle)), 1e4);
    }
    EXPECT_LT(worst, kTolerance);
}

TEST(RealTrig, NearTheZerosAndSmallAngles) {
    // Close to multiples of pi the sine is small and its relative accuracy
    // rests on the reduction.
    for (int k = -3183; k <= 3183; k += 7) {
        Real x = real::FromDouble(k * 3.14159265358979323846);
        EXPECT_LT(SinError(x), kTolerance) << k;
        EXPECT_LT(CosError(real::FromDouble(k * 3.14159265358979323846 + 1.57079632679489661923)),
                  kTolerance)
            << k;
    }
    const Real tiny = real::MakeReal(0x40, 0x12, 0x34, 0x56, 0x78, 0x1A);
    EXPECT_EQ(real::ToDouble(real::Sin(tiny)), real::ToDouble(tiny));
    EXPECT_EQ(real::ToDouble(real::Sin(-tiny)), -real::ToDouble(tiny));
    EXPECT_TRUE(real::Cos(tiny) == real::One);
}

}  // namespace
