// The out-of-line part of the Real arithmetic: the fault exit, sine and
// cosine, and the conversions for tests. The four basic operations, the
// comparisons and the roundings are inline in real.hpp.
//
// Sine and cosine go through long double: its 64-bit significand holds a
// Real exactly, the C library reduces the argument against a long pi (so
// the key loop's ever-growing angle keeps its accuracy), and the result is
// rounded once to the nearest Real, well within 1e-11 of the true value.
#include "real/real.hpp"

#include <cmath>

#include "machine/pc.hpp"

namespace real {

void Fault(int error_number, FaultPlace place) {
    machine::RunTimeError(error_number, static_cast<uint32_t>(place));
}

namespace {

using detail::kExponentMask;
using detail::kSignBit;

long double ToLongDouble(Real x) {
    uint64_t word = detail::Load(x);
    uint64_t e = word & kExponentMask;
    if (e == 0) {
        return 0.0L;
    }
    long double magnitude = std::ldexp(static_cast<long double>(detail::Significand(word)),
                                       static_cast<int>(e) - 129 - 39);
    return (word & kSignBit) != 0 ? -magnitude : magnitude;
}

// The nearest Real, halves away from zero in magnitude.
Real FromLongDouble(long double value, FaultPlace place) {
    if (!std::isfinite(value)) {
        Fault(205, place);
    }
    if (value == 0.0L) {
        return Zero;
    }
    int exponent = 0;
    long double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
    // All 64 significand bits of a long double as an integer in [2^63, 2^64).
    uint64_t bits = static_cast<uint64_t>(std::ldexp(fraction, 64));
    uint64_t m = (bits >> 24) + ((bits >> 23) & 1);
    uint64_t carry = m >> 40;
    m >>= carry;
    int e = exponent + 128 + static_cast<int>(carry);
    if (e > 255) {
        Fault(205, place);
    }
    if (e < 1) {
        return Zero;
    }
    return detail::Pack(static_cast<uint64_t>(e), m, value < 0 ? kSignBit : 0);
}

}  // namespace

Real Sin(Real x) {
    if ((detail::Load(x) & kExponentMask) == 0) {
        return Zero;  // exactly, whatever the other bytes hold
    }
    return FromLongDouble(std::sin(ToLongDouble(x)), FaultPlace::Sine);
}

// The cosine is the sine of pi/2 - x. The difference is taken exactly (inside
// the library's reduction), not as a Real: a rounded pi/2 - x would lose
// the low bits of a large angle.
Real Cos(Real x) {
    return FromLongDouble(std::cos(ToLongDouble(x)), FaultPlace::Cosine);
}

double ToDouble(Real x) {
    return static_cast<double>(ToLongDouble(x));
}

Real FromDouble(double x) {
    return FromLongDouble(static_cast<long double>(x), FaultPlace::Conversion);
}

}  // namespace real
