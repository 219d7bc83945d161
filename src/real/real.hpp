// The six-byte binary real on which the frame geometry and the transfer
// depend to the last bit. The bytes are the interface; how an operation works
// inside is free, as long as every result matches the rules bit for bit.
//
// Storage order: byte 0 the exponent biased by 129 (0 means the value 0),
// bytes 1 to 5 the significand least significant byte first, bit 7 of byte 5
// the sign; value = (-1)^sign * 2^(e-129) * (1 + f/2^39).
//
// The rules: a sum or difference shifts the smaller operand against a guard
// byte (its bits below 1/256 of the larger operand's last place are lost),
// adds, and rounds half away from zero to 40 bits; a product and a quotient
// are the exact result rounded half away from zero. A result below 2^-128
// in magnitude is 0; one of 2^127 or more is run-time error 205, a divisor
// of 0 error 200, and a rounding to an integer that does not fit error 207.
//
// Two types: Real is the stored form (six bytes, as in FrameState), Value
// the working form. Every Real is exactly a double (40 significant bits,
// exponents 2^-128 to 2^126), so a Value is a double that always holds
// exactly a Real's value. The operations take and give Values; a Real turns
// into a Value where it is read and back where it is stored, so that
// `Real x = a * b + c;` keeps the intermediate result in a register.
//
// How the operations get their results is real_inline.hpp's business
// (included at the end); this header is the interface.
#pragma once

#include <cstdint>
#include <type_traits>

namespace real {

namespace detail {
// The six bytes as a 32-bit and a 16-bit half: a Real read and written only
// through these two fields stays in registers, where a six-byte array lives
// in memory with GCC. Reading one member of the union after writing the
// other is defined by GCC and Clang, the compilers we build with.
struct [[gnu::packed]] Halves {
    uint32_t Low;
    uint16_t High;
};
struct Access;
}  // namespace detail

struct Real {
    union {
        uint8_t Bytes[6];
        detail::Halves Word;  // the same bytes; the arithmetic's view
    };
};
static_assert(sizeof(Real) == 6);

// The working form: exactly the value of a Real, as a double. Converts
// from and to Real implicitly; an exponent-0 Real reads as zero, and every
// zero is stored as six zero bytes.
class Value {
  public:
    Value() = default;
    Value(Real x);          // NOLINT(google-explicit-constructor): reading a Real
    operator Real() const;  // NOLINT(google-explicit-constructor): storing one

  private:
    friend struct detail::Access;
    double D;
};

// A product, rounded, whose check against the range waits for what uses it:
// a sum or difference, whose own checks cover its operands, or a rounding to
// an integer, which gives 0 for a product too small and fails for one too
// large. Anything else takes it as a Value or a Real, checked then. It lives
// only as a temporary: a named Product can be neither used nor converted,
// so a fault cannot wait past the expression that made it.
class [[nodiscard]] Product {
  public:
    operator Value() &&;  // NOLINT(google-explicit-constructor)
    operator Real() &&;   // NOLINT(google-explicit-constructor)

  private:
    friend struct detail::Access;
    double R;        // rounded to 40 bits, perhaps outside the range
    uint32_t Order;  // its magnitude's order (detail::High)
};

// A product kept for later uses, as in a table of products that many sums
// take: each Use gives the Product again, whose range check waits for what
// uses it, exactly as the temporary's would have. Keeping it checks
// nothing, so a table filled ahead of its uses faults where they do.
class KeptProduct {
  public:
    KeptProduct() = default;
    explicit KeptProduct(Product&& p);
    Product Use() const;

  private:
    double R;  // the Product's; its order follows from it
};

// A constant written as its six stored bytes, exponent byte first.
constexpr Real MakeReal(uint8_t e, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5) {
    return Real{{{e, b1, b2, b3, b4, b5}}};
}

inline constexpr Real Zero = MakeReal(0, 0, 0, 0, 0, 0);
inline constexpr Real One = MakeReal(0x81, 0, 0, 0, 0, 0);

inline Value FromInt(int32_t value);  // exact

// What a sum or difference takes: a Value, a Real, or a Product temporary.
template <typename T>
concept Summand = std::is_same_v<std::remove_cvref_t<T>, Value> ||
    std::is_same_v<std::remove_cvref_t<T>, Real> || std::is_same_v<T, Product>;

template <Summand A, Summand B>
Value operator+(A&& a, B&& b);
template <Summand A, Summand B>
Value operator-(A&& a, B&& b);
inline Product operator*(Value a, Value b);
inline Value operator/(Value a, Value b);  // a divisor of 0 is run-time error 200
inline Value operator-(Value a);           // sign inverted; a zero stays zero

inline bool operator<(Value a, Value b);   // by value
inline bool operator==(Value a, Value b);  // by value: any exponent-0 Real equals zero

inline int32_t Round(Value x);  // nearest, halves away from zero; out of range: error 207
inline int32_t Round(Product&& x);
inline int32_t Trunc(Value x);  // toward zero; out of range: error 207

Real Sin(Value x);  // radians
Real Cos(Value x);  // sin(pi/2 - x)

// For tests, benchmarks and diagnostics only: the program never uses these.
inline double ToDouble(Value x);  // exact
Real FromDouble(double x);        // nearest Real, halves away from zero; too large: error 205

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

}  // namespace real

#include "real/real_inline.hpp"
