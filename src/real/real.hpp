// The six-byte binary real on which the frame geometry and the transfer
// depend to the last bit. The bytes are the interface; how an operation works
// inside is free, as long as every result matches the rules bit for bit.
//
// Storage order: byte 0 the exponent biased by 129 (0 means the value 0),
// bytes 1 to 5 the significand least significant byte first, bit 7 of byte 5
// the sign; value = (-1)^sign * 2^(e-129) * (1 + f/2^39).
#pragma once

#include <cstdint>

namespace real {

struct Real {
    uint8_t Bytes[6];
};
static_assert(sizeof(Real) == 6);

// A constant written as its six stored bytes, exponent byte first.
constexpr Real MakeReal(uint8_t e, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5) {
    return Real{{e, b1, b2, b3, b4, b5}};
}

inline constexpr Real Zero = MakeReal(0, 0, 0, 0, 0, 0);
inline constexpr Real One = MakeReal(0x81, 0, 0, 0, 0, 0);

Real FromInt(int32_t value);  // exact

Real operator+(Real a, Real b);
Real operator-(Real a, Real b);
Real operator*(Real a, Real b);
Real operator/(Real a, Real b);  // a divisor of 0 is run-time error 200
Real operator-(Real a);          // sign inverted

bool operator<(Real a, Real b);  // by value
bool operator==(Real a, Real b);  // by value: any exponent-0 value equals zero

int32_t Round(Real x);  // nearest, halves away from zero; out of range: error 207
int32_t Trunc(Real x);  // toward zero; out of range: error 207

Real Sin(Real x);  // radians
Real Cos(Real x);  // sin(pi/2 - x)

// For tests, benchmarks and diagnostics only: the program never uses these.
double ToDouble(Real x);
Real FromDouble(double x);  // nearest Real, halves away from zero

}  // namespace real
