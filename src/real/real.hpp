// The six-byte binary real on which the frame geometry and the transfer
// depend to the last bit. The bytes are the interface; how an operation works
// inside is free, as long as every result matches the rules bit for bit.
//
// Storage order: byte 0 the exponent biased by 129 (0 means the value 0),
// bytes 1 to 5 the significand least significant byte first, bit 7 of byte 5
// the sign; value = (-1)^sign * 2^(e-129) * (1 + f/2^39).
//
// The arithmetic is inline: the transfer does about twenty operations per
// sample point, and a call per operation would cost more than the work. Each
// operation loads the six bytes into one 64-bit word (exponent in bits 0-7,
// fraction in bits 8-46, sign in bit 47), works on plain integers and stores
// the word back. Faults leave through one cold out-of-line routine.
#pragma once

#include <bit>
#include <cstdint>

namespace real {

namespace detail {
// The six bytes as a 32-bit and a 16-bit half, for the arithmetic: a Real
// read and written only through these two fields stays in registers, where
// a six-byte array lives in memory with GCC and every operation would go
// through the stack. Reading one member of the union after writing the
// other is defined by GCC and Clang, the compilers we build with.
struct [[gnu::packed]] Halves {
    uint32_t Low;
    uint16_t High;
};
}  // namespace detail

struct Real {
    union {
        uint8_t Bytes[6];
        detail::Halves Word;  // the same bytes; the arithmetic's view
    };
};
static_assert(sizeof(Real) == 6);

// A constant written as its six stored bytes, exponent byte first.
constexpr Real MakeReal(uint8_t e, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5) {
    return Real{{{e, b1, b2, b3, b4, b5}}};
}

inline constexpr Real Zero = MakeReal(0, 0, 0, 0, 0, 0);
inline constexpr Real One = MakeReal(0x81, 0, 0, 0, 0, 0);

inline Real FromInt(int32_t value);  // exact

inline Real operator+(Real a, Real b);
inline Real operator-(Real a, Real b);
inline Real operator*(Real a, Real b);
inline Real operator/(Real a, Real b);  // a divisor of 0 is run-time error 200
inline Real operator-(Real a);          // sign inverted; a zero gives Zero

inline bool operator<(Real a, Real b);   // by value
inline bool operator==(Real a, Real b);  // by value: any exponent-0 value equals zero

inline int32_t Round(Real x);  // nearest, halves away from zero; out of range: error 207
inline int32_t Trunc(Real x);  // toward zero; out of range: error 207

Real Sin(Real x);  // radians
Real Cos(Real x);  // sin(pi/2 - x)

// For tests, benchmarks and diagnostics only: the program never uses these.
double ToDouble(Real x);
Real FromDouble(double x);  // nearest Real, halves away from zero; too large: error 205

// Where a fault is reported. A DOS program would print the address of the
// faulting call; ours prints a fixed code per operation, so that the same
// fault always gives the same message: segment 0000, offset by operation.
enum class FaultPlace : uint32_t {
    Sum = 0x0010,
    Difference = 0x0018,
    Product = 0x0020,
    Quotient = 0x0030,
    Round = 0x0040,
    Trunc = 0x0048,
    Sine = 0x0050,
    Cosine = 0x0058,
    Conversion = 0x0060,  // FromDouble
};

// Ends the program with the run-time error; never returns.
[[noreturn, gnu::cold, gnu::noinline]] void Fault(int error_number, FaultPlace place);

namespace detail {

static_assert(std::endian::native == std::endian::little, "Real words assume a little-endian host");

__extension__ typedef unsigned __int128 U128;

inline constexpr uint64_t kExponentMask = 0xFF;
inline constexpr uint64_t kFractionMask = (uint64_t{1} << 39) - 1;  // in a significand
inline constexpr uint64_t kSignBit = uint64_t{1} << 47;             // in a word

inline uint64_t Load(Real x) {
    return x.Word.Low | static_cast<uint64_t>(x.Word.High) << 32;
}

inline Real Store(uint64_t word) {
    Real x;
    x.Word.Low = static_cast<uint32_t>(word);
    x.Word.High = static_cast<uint16_t>(word >> 32);
    return x;
}

// significand: 40 bits with the hidden bit at bit 39; sign: kSignBit or 0.
inline Real Pack(uint64_t exponent, uint64_t significand, uint64_t sign) {
    return Store(exponent | ((significand & kFractionMask) << 8) | sign);
}

// The 40-bit significand with its hidden bit: the sign bit's place takes the
// hidden bit, and the exponent byte falls off.
inline uint64_t Significand(uint64_t word) {
    return (word | kSignBit) >> 8;
}

// A key that orders like the value: exponent above fraction, negated for
// negative values, and 0 for every exponent-0 value.
inline int64_t OrderKey(uint64_t word) {
    uint64_t e = word & kExponentMask;
    int64_t magnitude = static_cast<int64_t>((e << 39) | ((word >> 8) & kFractionMask));
    magnitude = e != 0 ? magnitude : 0;
    return (word & kSignBit) != 0 ? -magnitude : magnitude;
}

// The fraction field of a word, shifted into place (bits 8 to 46).
inline constexpr uint64_t kWordFractionMask = kFractionMask << 8;

// A result word from a 48-bit significand whose guard byte has been rounded
// into it: bit 48 set means the rounding carried out of the top, which
// leaves the fraction bits 0 and raises the exponent by one.
[[gnu::always_inline]] inline uint64_t RoundedWord(uint64_t e, uint64_t m, uint64_t sign,
                                                   FaultPlace place) {
    e += m >> 48;
    if (e > 255) {
        Fault(205, place);
    }
    return e | (m & kWordFractionMask) | sign;
}

// Sum of two words; b's sign is already inverted for a difference.
[[gnu::always_inline]] inline Real Sum(uint64_t a, uint64_t b, FaultPlace place) {
    uint64_t ea = a & kExponentMask;
    uint64_t eb = b & kExponentMask;
    if (eb == 0) {
        return Store(a);
    }
    if (ea == 0) {
        return Store(b);
    }
    uint64_t big = ea >= eb ? a : b;
    uint64_t small = ea >= eb ? b : a;
    uint64_t e = big & kExponentMask;
    uint64_t shift = e - (small & kExponentMask);
    if (shift >= 41) {
        return Store(big);
    }
    // 48-bit significands: hidden bit at 47, then 39 fraction bits, then a
    // guard byte of zeros. The smaller operand's bits below it are dropped.
    uint64_t mb = (big | kSignBit) & ~kExponentMask;
    uint64_t ms = ((small | kSignBit) & ~kExponentMask) >> shift;
    uint64_t sign = big & kSignBit;
    uint64_t m;
    if (((a ^ b) & kSignBit) == 0) {
        m = mb + ms;
        uint64_t carry = m >> 48;  // the bit shifted out is dropped
        m >>= carry;
        e += carry;
    } else {
        m = mb - ms;
        if (static_cast<int64_t>(m) < 0) {  // only with equal exponents
            m = 0 - m;
            sign = small & kSignBit;
        }
        if (m == 0) {
            return Zero;
        }
        uint64_t lead = static_cast<uint64_t>(std::countl_zero(m)) - 16;
        if (e <= lead) {
            return Zero;
        }
        m <<= lead;
        e -= lead;
    }
    return Store(RoundedWord(e, m + 0x80, sign, place));
}

// Rounding to an integer: the magnitude is the significand shifted right by
// 168 - e bits; rounding takes one bit more, adds one and drops it.
[[gnu::always_inline]] inline int32_t ToInteger(uint64_t word, bool round, FaultPlace place) {
    uint64_t e = word & kExponentMask;
    if (e > 160) {  // |x| >= 2^32
        Fault(207, place);
    }
    uint64_t shift = 168 - e - (round ? 1 : 0);  // from 7 or 8 (e = 160) upwards
    shift = shift < 63 ? shift : 63;             // exponent 0 and tiny values give 0
    uint64_t magnitude = Significand(word) >> shift;
    if (round) {
        magnitude = (magnitude + 1) >> 1;
    }
    uint64_t negative = word >> 47;
    if (magnitude > 0x7FFFFFFFu + negative) {
        Fault(207, place);
    }
    return static_cast<int32_t>(negative != 0 ? 0 - magnitude : magnitude);
}

}  // namespace detail

inline Real FromInt(int32_t value) {
    if (value == 0) {
        return Zero;
    }
    uint64_t sign = value < 0 ? detail::kSignBit : 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value))
                                   : static_cast<uint64_t>(value);
    int lead = std::countl_zero(magnitude);  // 32 to 63
    return detail::Pack(static_cast<uint64_t>(129 + 63 - lead), magnitude << (lead - 24), sign);
}

[[gnu::always_inline]] inline Real operator+(Real a, Real b) {
    return detail::Sum(detail::Load(a), detail::Load(b), FaultPlace::Sum);
}

[[gnu::always_inline]] inline Real operator-(Real a, Real b) {
    return detail::Sum(detail::Load(a), detail::Load(b) ^ detail::kSignBit, FaultPlace::Difference);
}

// A zero stays six zero bytes.
[[gnu::always_inline]] inline Real operator-(Real a) {
    uint64_t word = detail::Load(a);
    return (word & detail::kExponentMask) != 0 ? detail::Store(word ^ detail::kSignBit) : Zero;
}

[[gnu::always_inline]] inline Real operator*(Real a, Real b) {
    using namespace detail;
    uint64_t wa = Load(a);
    uint64_t wb = Load(b);
    uint64_t ea = wa & kExponentMask;
    uint64_t eb = wb & kExponentMask;
    if (ea == 0 || eb == 0) {
        return Zero;
    }
    // The exact product, scaled by 2^25 so that its top 40 or 41 bits fill
    // the high word: hi in [2^39, 2^41).
    U128 p = static_cast<U128>((wa | kSignBit) & ~kExponentMask) *
             (((wb | kSignBit) & ~kExponentMask) << 9);
    uint64_t hi = static_cast<uint64_t>(p >> 64);
    uint64_t lo = static_cast<uint64_t>(p);
    uint64_t two_or_more = hi >> 40;
    // Half a unit up, then cut: the bit below the last place decides. That
    // bit is hi's lowest when the product is 2 or more, else lo's highest.
    uint64_t m = (hi + (two_or_more | (lo >> 63))) >> two_or_more;
    // A carry out of the top (m = 2^40) leaves the fraction bits 0.
    int64_t e = static_cast<int64_t>(ea + eb + two_or_more + (m >> 40)) - 129;
    if (static_cast<uint64_t>(e - 1) >= 255) {
        if (e > 255) {
            Fault(205, FaultPlace::Product);
        }
        return Zero;
    }
    return Store(static_cast<uint64_t>(e) | ((m << 8) & kWordFractionMask) |
                 ((wa ^ wb) & kSignBit));
}

[[gnu::always_inline]] inline Real operator/(Real a, Real b) {
    using namespace detail;
    uint64_t wa = Load(a);
    uint64_t wb = Load(b);
    uint64_t ea = wa & kExponentMask;
    uint64_t eb = wb & kExponentMask;
    if (eb == 0) {
        Fault(200, FaultPlace::Quotient);
    }
    if (ea == 0) {
        return Zero;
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
        return Zero;
    }
    return Pack(static_cast<uint64_t>(e), m, (wa ^ wb) & kSignBit);
}

[[gnu::always_inline]] inline bool operator<(Real a, Real b) {
    return detail::OrderKey(detail::Load(a)) < detail::OrderKey(detail::Load(b));
}

[[gnu::always_inline]] inline bool operator==(Real a, Real b) {
    return detail::OrderKey(detail::Load(a)) == detail::OrderKey(detail::Load(b));
}

[[gnu::always_inline]] inline int32_t Round(Real x) {
    return detail::ToInteger(detail::Load(x), true, FaultPlace::Round);
}

[[gnu::always_inline]] inline int32_t Trunc(Real x) {
    return detail::ToInteger(detail::Load(x), false, FaultPlace::Trunc);
}

}  // namespace real
