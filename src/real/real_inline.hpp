// The inline machinery of the Real arithmetic (the interface is real.hpp,
// which includes this at its end).
//
// Each operation is the double operation followed by a rounding to 40 bits
// half away on the double's bit pattern, with cheap tests for the rare
// operands for which that is not the rules' result: products on a half
// between two Reals, sums whose smaller operand reaches past the guard byte,
// results near the ends of the range. Those take a slower way (FarSum, and
// the integer paths of real.cpp for quotients and integer rounding). A
// product leaves its range check to the sum or rounding that uses it, whose
// own checks cover it (see Product). The double operations assume the
// default rounding to nearest, which nothing in the program changes.
//
// The rounding on the bit pattern and the conversions to an integer use
// SSE2 where the compiler targets it (every x86-64 processor has it), so
// that the pattern stays in the vector register that holds the double. With
// AFFINE_REAL_PORTABLE defined, or on a processor without SSE2, the same
// steps are written in plain C++ on integer copies of the pattern: the same
// bits, somewhat slower.
#pragma once

#if defined(__SSE2__) && !defined(AFFINE_REAL_PORTABLE)
#define AFFINE_REAL_SSE2 1
#include <emmintrin.h>
#else
#include <cmath>
#endif

#include <bit>
#include <cstdint>

#include "real/real.hpp"

namespace real {

namespace detail {

// std::bit_cast where the library has it; the compilers' builtin, which it
// is made of, where it does not.
template <typename To, typename From>
[[gnu::always_inline]] constexpr To BitCast(const From& from) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

static_assert(std::endian::native == std::endian::little, "Real words assume a little-endian host");

// A Real's bytes as one word: exponent in bits 0-7, fraction in 8-46, sign 47.
inline constexpr uint64_t kWordExponent = 0xFF;
inline constexpr uint64_t kWordFraction = ((uint64_t{1} << 39) - 1) << 8;
inline constexpr uint64_t kWordSign = uint64_t{1} << 47;

// A double's bit pattern: a Real's 39 fraction bits are its bits 13-51, and
// its exponent field is the Real's exponent byte plus 894.
inline constexpr uint64_t kSign = uint64_t{1} << 63;
inline constexpr uint64_t kRealFraction = ((uint64_t{1} << 52) - 1) & ~uint64_t{0x1FFF};
inline constexpr uint64_t kBelowLast = 0x1FFF;  // the 13 bits below a Real's last place
inline constexpr uint64_t kHalfLast = 0x1000;   // half its last place
inline constexpr uint64_t kExponentOffset = 1023 - 129;

// A magnitude's order in 32 bits: the exponent field and the top 21
// fraction bits of its pattern, the sign shifted out. The orders where 2^k
// begins, and those of 2^-128, the smallest Real, and of 2^127, the first
// magnitude too large.
inline uint32_t High(uint64_t bits) {
    return static_cast<uint32_t>(bits >> 31);
}
constexpr uint32_t OrderOf(int power_of_two) {
    return static_cast<uint32_t>(1023 + power_of_two) << 21;
}
inline constexpr uint32_t kSmallestOrder = OrderOf(-128);
inline constexpr uint32_t kTooLargeOrder = OrderOf(127);

// Within [2^-128, 2^127).
inline bool InRange(uint32_t order) {
    return order - kSmallestOrder < kTooLargeOrder - kSmallestOrder;
}

struct Access {
    static double Of(Value x) { return x.D; }
    static Value Make(double d) {
        Value x;
        x.D = d;
        return x;
    }
    static double Of(const Product& p) { return p.R; }
    static uint32_t OrderOf(const Product& p) { return p.Order; }
    static Product MakeProduct(double r, uint32_t order) {
        Product p;
        p.R = r;
        p.Order = order;
        return p;
    }
};

inline double Of(Value x) {
    return Access::Of(x);
}
inline Value Make(double d) {
    return Access::Make(d);
}
inline uint64_t Bits(double d) {
    return BitCast<uint64_t>(d);
}
inline Value FromBits(uint64_t bits) {
    return Make(BitCast<double>(bits));
}

inline uint64_t Load(Real x) {
    return x.Word.Low | static_cast<uint64_t>(x.Word.High) << 32;
}

inline Real Store(uint64_t word) {
    Real x;
    x.Word.Low = static_cast<uint32_t>(word);
    x.Word.High = static_cast<uint16_t>(word >> 32);
    return x;
}

// A Real's value: the fraction moves up 5 bits and the sign 16, the
// exponent byte plus 894 becomes the exponent field; exponent byte 0 gives
// all zero bits.
[[gnu::always_inline]] inline double Unpack(Real x) {
    uint64_t low = x.Word.Low;
    // Sign-extended, so that the sign fills bits 52 to 63 below.
    auto high = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(x.Word.High)));
    uint64_t e = low & 0xFF;
    uint64_t bits = ((high << 37 | low << 5) & (kSign | kRealFraction)) | (e + kExponentOffset)
                                                                              << 52;
    return BitCast<double>(e != 0 ? bits : 0);
}

// The six bytes of a Value, from its pattern: the exponent field less 894
// is the exponent byte, and the 13 bits below a Real's last place are 0, so
// the exponent byte's place in the low word is free. Every zero (of either
// sign) becomes six zero bytes.
[[gnu::always_inline]] inline Real Pack(double d) {
    uint64_t bits = Bits(d);
    uint32_t e = static_cast<uint32_t>(bits >> 52 & 0x7FF);
    bool zero = e == 0;
    Real x;
    x.Word.Low = zero ? 0 : static_cast<uint32_t>(bits >> 5) | (e - kExponentOffset);
    x.Word.High = zero ? 0 : static_cast<uint16_t>((bits >> 37 & 0x7FFF) | (bits >> 48 & 0x8000));
    return x;
}

inline uint64_t WordToBits(uint64_t word) {
    return Bits(Unpack(Store(word)));
}

inline uint64_t BitsToWord(uint64_t bits) {
    return Load(Pack(BitCast<double>(bits)));
}

// The exact paths, out of line: the rules worked on integer significands.
[[gnu::noinline]] Value ExactQuotient(double a, double b);
[[gnu::noinline]] int32_t ExactRound(double x, FaultPlace place);
[[gnu::noinline]] int32_t ExactTrunc(double x, FaultPlace place);

// A product's range check: too large is run-time error 205, too small 0.
[[gnu::always_inline]] inline double Checked(double r, uint32_t order) {
    if (!InRange(order)) [[unlikely]] {
        if (order >= kTooLargeOrder) {
            Fault(205, FaultPlace::Product);
        }
        return 0.0;  // below the smallest Real, or a zero operand
    }
    return r;
}

#if defined(AFFINE_REAL_SSE2)

// The rounding works on a double's bit pattern where the double is, in a
// vector register; the tests read a copy in an integer register.
using Pattern = __m128i;

[[gnu::always_inline]] inline __m128i AsVector(double d) {
#if defined(__clang__)
    // Lane 1 left undefined: with _mm_set_sd alone, Clang zeroes it after
    // every product and sum.
    const __m128d low = _mm_set_sd(d);
    return _mm_castpd_si128(__builtin_shufflevector(low, low, 0, -1));
#else
    __m128i v;  // the same register; the upper half is never read
    asm("" : "=x"(v) : "0"(d));
    return v;
#endif
}

// Half a last place up, to be cut off by Cut.
[[gnu::always_inline]] inline Pattern AddHalf(double d) {
    return _mm_add_epi64(AsVector(d), _mm_cvtsi64_si128(kHalfLast));
}

[[gnu::always_inline]] inline double Cut(Pattern t) {
    return _mm_cvtsd_f64(
        _mm_castsi128_pd(_mm_and_si128(t, _mm_cvtsi64_si128(static_cast<int64_t>(~kBelowLast)))));
}

[[gnu::always_inline]] inline uint64_t Low(Pattern t) {
    return static_cast<uint64_t>(_mm_cvtsi128_si64(t));
}

// To the nearest integer in the current rounding mode, and to the integer
// toward zero; -2^31 for what does not fit (and for -2^31 itself).
#if defined(__wasm__)
// WebAssembly has no such conversions: the toolchain's stand-ins for the
// SSE2 ones go through lrint and test the result again, where its own
// nearest and truncation are one instruction each.
[[gnu::always_inline]] inline int32_t ConvertNearest(double x) {
    const double r = __builtin_nearbyint(x);
    return __builtin_fabs(r) < 2147483648.0 ? static_cast<int32_t>(r) : INT32_MIN;
}

[[gnu::always_inline]] inline int32_t ConvertTruncated(double x) {
    const double r = __builtin_trunc(x);
    return __builtin_fabs(r) < 2147483648.0 ? static_cast<int32_t>(r) : INT32_MIN;
}
#else
[[gnu::always_inline]] inline int32_t ConvertNearest(double x) {
    return _mm_cvtsd_si32(_mm_set_sd(x));
}

[[gnu::always_inline]] inline int32_t ConvertTruncated(double x) {
    return _mm_cvttsd_si32(_mm_set_sd(x));
}
#endif

#else

// The same steps on an integer copy of the pattern.
using Pattern = uint64_t;

[[gnu::always_inline]] inline Pattern AddHalf(double d) {
    return Bits(d) + kHalfLast;
}

[[gnu::always_inline]] inline double Cut(Pattern t) {
    return BitCast<double>(t & ~kBelowLast);
}

[[gnu::always_inline]] inline uint64_t Low(Pattern t) {
    return t;
}

// As the SSE2 conversions give them: -2^31 for what does not fit, for a
// NaN, and for -2^31 itself.
[[gnu::always_inline]] inline int32_t ConvertNearest(double x) {
    const double r = std::nearbyint(x);
    return r > -2147483648.0 && r < 2147483648.0 ? static_cast<int32_t>(r) : INT32_MIN;
}

[[gnu::always_inline]] inline int32_t ConvertTruncated(double x) {
    return x > -2147483649.0 && x < 2147483648.0 ? static_cast<int32_t>(x) : INT32_MIN;
}

#endif

// An operand of a sum: its value and its magnitude's order. A product's
// value may still lie outside the range.
struct Operand {
    double D;
    uint32_t Order;
};

[[gnu::always_inline]] inline Operand OperandOf(Value x) {
    return {Of(x), High(Bits(Of(x)))};
}

[[gnu::always_inline]] inline Operand OperandOf(Real x) {
    return OperandOf(Value(x));
}

[[gnu::always_inline]] inline Operand OperandOf(const Product& x) {
    return {Access::Of(x), Access::OrderOf(x)};
}

[[gnu::always_inline]] inline Operand Negated(Operand x) {
    return {-x.D, x.Order};
}

// The sum by the rules for any operands, products not yet checked among
// them. The smaller operand's bits below 1/256 of the larger one's last
// place are its pattern's d + 5 lowest bits, d the exponents' distance;
// without them the double sum is exact (at most 49 bits), and it carries the
// rules' shifts and normalisation: what remains is the rounding half away,
// with 0 for a sum below 2^-128 before it.
[[gnu::always_inline]] inline Value FarSum(Operand a, Operand b, FaultPlace place) {
    // A zero operand first, as with an unturned frame's sine.
    if (b.Order == 0 && InRange(a.Order)) {
        return Make(a.D);
    }
    if (a.Order == 0 && InRange(b.Order)) {
        return Make(b.D);
    }
    double x = Checked(a.D, a.Order);  // a product's own fault comes first
    double y = Checked(b.D, b.Order);
    uint32_t ox = High(Bits(x));
    uint32_t oy = High(Bits(y));
    if (ox < oy) {
        double z = x;
        x = y;
        y = z;
        uint32_t oz = ox;
        ox = oy;
        oy = oz;
    }
    uint32_t apart = (ox >> 21) - (oy >> 21);
    if (apart >= 41) {
        return Make(x);  // also when y is 0
    }
    uint64_t sum = Bits(x + BitCast<double>(Bits(y) & (~uint64_t{0} << (apart + 5))));
    if (High(sum) < kSmallestOrder) {
        return Make(0.0);
    }
    uint64_t r = (sum + kHalfLast) & ~kBelowLast;
    if (High(r) >= kTooLargeOrder) {
        Fault(205, place);
    }
    return FromBits(r);
}

// A sum or difference. The rules shift the smaller operand against a guard
// byte, dropping its bits below 1/256 of the larger operand's last place,
// add or subtract, round half a unit up and cut. With exponents at most 8
// apart nothing is dropped and the double sum is exact (at most 49 bits), so
// its rounding half away is the result. With a in [2^-81, 2^118) as well,
// b lies in [2^-89, 2^126), both in the range, and the sum below
// 2^118 + 2^126 cannot reach 2^127; nor can it fall below 2^-128 unless it
// is exactly 0 (a difference is then a multiple of 2^-128), which rounds to
// 0. Everything else goes FarSum's way.
[[gnu::always_inline]] inline Value Sum(Operand a, Operand b, FaultPlace place) {
    // Orders less than 8 binades apart put the exponents at most 8 apart.
    constexpr uint32_t kNear = OrderOf(8) - OrderOf(0);
    if (((a.Order - b.Order + kNear) & ~(2 * kNear - 1)) != 0 ||
        a.Order - OrderOf(-81) >= OrderOf(118) - OrderOf(-81)) [[unlikely]] {
        return FarSum(a, b, place);
    }
    return Make(Cut(AddHalf(a.D + b.D)));
}

// A product on a half point (see Multiply); t is its pattern with half a
// last place added.
[[gnu::always_inline]] inline Product ProductOnHalf(double x, double y, uint64_t t) {
    t -= (Bits(x) * Bits(y)) >> 53 & 1;
    return Access::MakeProduct(BitCast<double>(t & ~kBelowLast), High(t));
}

// A product, rounded half away from p, the nearest double to the exact
// product. Every half point between two Reals is a double, so p lies on
// the same side of one as the exact product, unless p is the half point
// itself (rare but for short operands, whose products are exact). Then the
// exact product lies below it in magnitude exactly when p was rounded up.
// The 40-bit significands' product P has 79 or 80 bits, and a half point p
// has 12 zero bits above its last one, so P's bits there were all 0 (cut,
// or exact) or all 1 (rounded up): bit 27 of P, which is bit 53 of the low
// word of the two bit patterns' product, tells which. The products of two
// Reals' values lie between 2^-256 and 2^254, well within a double's range.
[[gnu::always_inline]] inline Product Multiply(double x, double y) {
    Pattern t = AddHalf(x * y);
    uint64_t bits = Low(t);
    if ((bits & kBelowLast) == 0) [[unlikely]] {
        return ProductOnHalf(x, y, bits);
    }
    return Access::MakeProduct(Cut(t), High(bits));
}

// A quotient rounded half away from q, the nearest double to the exact
// quotient: q decides, as for a product, unless it is a half point or out
// of range.
[[gnu::always_inline]] inline Value Quotient(double x, double y) {
    if (y == 0) [[unlikely]] {
        Fault(200, FaultPlace::Quotient);
    }
    Pattern t = AddHalf(x / y);
    uint64_t bits = Low(t);
    if ((bits & kBelowLast) == 0 || !InRange(High(bits))) [[unlikely]] {
        return ExactQuotient(x, y);
    }
    return Make(Cut(t));
}

// Rounding to an integer uses the conversion in the current rounding mode,
// to nearest with halves to even, which nothing in the program changes (the
// double arithmetic above relies on it too). x has 40 significant bits, so
// a value that is not a half lies at least 2^-40 |x| from every half, while
// x * (1 + 2^-52) lies beyond x by at most 2^-51 |x|, away from zero: it
// rounds like x, and a half away from zero. A result that does not fit
// comes back as -2^31, which the exact way sorts out.
[[gnu::always_inline]] inline int32_t Round(double x) {
    int32_t n = ConvertNearest(x * (1 + 0x1p-52));
    if (n == INT32_MIN) [[unlikely]] {
        return ExactRound(x, FaultPlace::Round);
    }
    return n;
}

[[gnu::always_inline]] inline int32_t Trunc(double x) {
    int32_t n = ConvertTruncated(x);
    if (n == INT32_MIN) [[unlikely]] {
        return ExactTrunc(x, FaultPlace::Trunc);
    }
    return n;
}

}  // namespace detail

inline Value::Value(Real x) : D(detail::Unpack(x)) {}

inline Value::operator Real() const {
    return detail::Pack(D);
}

inline Product::operator Value() && {
    return detail::Make(detail::Checked(R, Order));
}

inline Product::operator Real() && {
    return detail::Pack(detail::Checked(R, Order));
}

// A Product's order is that of its value's pattern: Multiply takes it
// before cutting the 13 bits below the last place, and the order leaves
// those bits out.
[[gnu::always_inline]] inline KeptProduct::KeptProduct(Product&& p) : R(detail::Access::Of(p)) {}

[[gnu::always_inline]] inline Product KeptProduct::Use() const {
    return detail::Access::MakeProduct(R, detail::High(detail::Bits(R)));
}

inline Value FromInt(int32_t value) {
    return detail::Make(static_cast<double>(value));
}

inline double ToDouble(Value x) {
    return detail::Of(x);
}

template <Summand A, Summand B>
[[gnu::always_inline]] inline Value operator+(A&& a, B&& b) {
    return detail::Sum(detail::OperandOf(a), detail::OperandOf(b), FaultPlace::Sum);
}

template <Summand A, Summand B>
[[gnu::always_inline]] inline Value operator-(A&& a, B&& b) {
    return detail::Sum(detail::OperandOf(a), detail::Negated(detail::OperandOf(b)),
                       FaultPlace::Difference);
}

[[gnu::always_inline]] inline Value operator-(Value a) {
    return detail::Make(-detail::Of(a));
}

[[gnu::always_inline]] inline Product operator*(Value a, Value b) {
    return detail::Multiply(detail::Of(a), detail::Of(b));
}

[[gnu::always_inline]] inline Value operator/(Value a, Value b) {
    return detail::Quotient(detail::Of(a), detail::Of(b));
}

[[gnu::always_inline]] inline bool operator<(Value a, Value b) {
    return detail::Of(a) < detail::Of(b);
}

[[gnu::always_inline]] inline bool operator==(Value a, Value b) {
    return detail::Of(a) == detail::Of(b);
}

[[gnu::always_inline]] inline int32_t Round(Value x) {
    return detail::Round(detail::Of(x));
}

// A product too small rounds to 0 like the zero it stands for; one too
// large does not fit, and its own fault comes first.
[[gnu::always_inline]] inline int32_t Round(Product&& x) {
    double r = detail::Access::Of(x);
    int32_t n = detail::ConvertNearest(r * (1 + 0x1p-52));
    if (n == INT32_MIN) [[unlikely]] {
        return detail::ExactRound(detail::Checked(r, detail::Access::OrderOf(x)),
                                  FaultPlace::Round);
    }
    return n;
}

[[gnu::always_inline]] inline int32_t Trunc(Value x) {
    return detail::Trunc(detail::Of(x));
}

}  // namespace real
