// The out-of-line part of the Real arithmetic: the fault exit, the exact
// paths that a quotient and a rounding to an integer take for the few
// operands whose double result does not settle them, sine and cosine, and
// the conversion from double for tests.
//
// The exact quotient follows the rules step by step on integer significands,
// in the six-byte word layout (exponent in bits 0-7, fraction in 8-46, sign
// in 47), and hands back a Value.
//
// Sine and cosine go through long double: its 64-bit significand holds a
// Real exactly, the C library reduces the argument against a long pi (so
// the key loop's ever-growing angle keeps its accuracy), and the result is
// rounded once to the nearest Real, well within 1e-11 of the true value.
#include "real/real.hpp"

#include <cmath>
#include <cstdint>

#include "machine/pc.hpp"

namespace real {

void Fault(int error_number, FaultPlace place) {
    machine::RunTimeError(error_number, static_cast<uint32_t>(place));
}

namespace detail {

namespace {

__extension__ typedef unsigned __int128 U128;

constexpr uint64_t kSignificandFraction = (uint64_t{1} << 39) - 1;

uint64_t WordOf(double x) {
    return BitsToWord(Bits(x));
}

Value ValueOf(uint64_t word) {
    return FromBits(WordToBits(word));
}

// The 40-bit significand with its hidden bit: the sign bit's place takes the
// hidden bit, and the exponent byte falls off.
uint64_t Significand(uint64_t word) {
    return (word | kWordSign) >> 8;
}

// significand: 40 bits with the hidden bit at bit 39; sign: kWordSign or 0.
uint64_t PackWord(uint64_t exponent, uint64_t significand, uint64_t sign) {
    return exponent | ((significand & kSignificandFraction) << 8) | sign;
}

}  // namespace

Value ExactQuotient(double x, double y) {
    uint64_t wa = WordOf(x);
    uint64_t wb = WordOf(y);
    uint64_t ea = wa & kWordExponent;
    uint64_t eb = wb & kWordExponent;
    if (eb == 0) {
        Fault(200, FaultPlace::Quotient);
    }
    if (ea == 0) {
        return Make(0.0);
    }
    uint64_t ma = Significand(wa);
    uint64_t mb = Significand(wb);
    uint64_t below_one = ma < mb ? 1 : 0;
    // 41 significant quotient bits: 40 for the result and the one below the
    // last place, which rounds up when set. (Further bits cannot matter.)
    uint64_t q = static_cast<uint64_t>((static_cast<U128>(ma) << (40 + below_one)) / mb);
    uint64_t m = (q + 1) >> 1;
    uint64_t carry = m >> 40;
    m >>= carry;
    int64_t e = static_cast<int64_t>(ea + 129 + carry) - static_cast<int64_t>(eb + below_one);
    if (e > 255) {
        Fault(205, FaultPlace::Quotient);
    }
    if (e < 1) {
        return Make(0.0);
    }
    return ValueOf(PackWord(static_cast<uint64_t>(e), m, (wa ^ wb) & kWordSign));
}

namespace {

// |x| below 2^31 + 1, else run-time error 207.
double WithinIntegers(double x, FaultPlace place) {
    if (!(std::fabs(x) < 2147483649.0)) {
        Fault(207, place);
    }
    return x;
}

int32_t Fitting(int64_t n, FaultPlace place) {
    if (n < INT32_MIN || n > INT32_MAX) {
        Fault(207, place);
    }
    return static_cast<int32_t>(n);
}

}  // namespace

// x has 40 significant bits, so x + 0.5 (with x's sign) is exact for every
// |x| of 2^-13 or more, and below that it stays short of 1: truncating it
// rounds half away from zero.
int32_t ExactRound(double x, FaultPlace place) {
    return Fitting(static_cast<int64_t>(WithinIntegers(x + std::copysign(0.5, x), place)), place);
}

int32_t ExactTrunc(double x, FaultPlace place) {
    return Fitting(static_cast<int64_t>(WithinIntegers(x, place)), place);
}

}  // namespace detail

namespace {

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
    return detail::Store(
        detail::PackWord(static_cast<uint64_t>(e), m, value < 0 ? detail::kWordSign : 0));
}

}  // namespace

Real Sin(Value x) {
    double d = ToDouble(x);
    if (d == 0) {
        return Zero;  // exactly, whatever the other bytes held
    }
    return FromLongDouble(std::sin(static_cast<long double>(d)), FaultPlace::Sine);
}

// The cosine is the sine of pi/2 - x. The difference is taken exactly (inside
// the library's reduction), not as a Real: a rounded pi/2 - x would lose
// the low bits of a large angle.
Real Cos(Value x) {
    return FromLongDouble(std::cos(static_cast<long double>(ToDouble(x))), FaultPlace::Cosine);
}

Real FromDouble(double x) {
    return FromLongDouble(static_cast<long double>(x), FaultPlace::Conversion);
}

}  // namespace real
