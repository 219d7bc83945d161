// A second, deliberately plain computation of the Real rules for the tests
// to check against: values decoded into sign, exponent and integer
// significand, sums done step by step as the rules read (multiply by 256 for
// the guard byte, divide for the shift, normalise one bit at a time),
// products and quotients formed exactly in 128 bits and rounded by one
// general routine. Also the tests' operand generator and fault runner.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "real/real.hpp"

namespace real_reference {

using real::Real;
__extension__ typedef unsigned __int128 U128;

inline constexpr U128 kOne128 = 1;

struct Decoded {
    bool Negative;
    int Exponent;          // biased; 0 is the value 0
    uint64_t Significand;  // 40 bits, hidden bit included
};

inline Decoded Decode(Real x) {
    uint64_t fraction = 0;
    for (int i = 5; i >= 1; --i) {
        fraction = fraction * 256 + x.Bytes[i];
    }
    bool negative = (fraction >> 39) != 0;
    fraction &= (uint64_t{1} << 39) - 1;
    return {negative, x.Bytes[0], fraction + (uint64_t{1} << 39)};
}

// A reference result: a Real, or the run-time error it must raise.
struct Result {
    Real Value;
    int Error;  // 0 when Value holds
};

inline Result Encode(bool negative, int exponent, uint64_t significand) {
    if (exponent > 255) {
        return {real::Zero, 205};
    }
    if (exponent < 1) {
        return {real::Zero, 0};
    }
    uint64_t fraction = significand - (uint64_t{1} << 39);
    if (negative) {
        fraction += uint64_t{1} << 39;
    }
    Real x;
    x.Bytes[0] = static_cast<uint8_t>(exponent);
    for (int i = 1; i <= 5; ++i) {
        x.Bytes[i] = static_cast<uint8_t>(fraction % 256);
        fraction /= 256;
    }
    return {x, 0};
}

inline int BitLength(U128 n) {
    int length = 0;
    while (n != 0) {
        n >>= 1;
        ++length;
    }
    return length;
}

// The Real nearest to n * 2^scale, halves to the larger magnitude.
inline Result RoundExact(bool negative, U128 n, int scale) {
    int length = BitLength(n);
    U128 significand = n;
    int cut = length - 40;
    if (cut > 0) {
        bool round_bit = ((n >> (cut - 1)) & 1) != 0;
        significand = (n >> cut) + (round_bit ? 1 : 0);
        if (significand == kOne128 << 40) {
            significand >>= 1;
            ++length;
        }
    } else {
        significand = n << -cut;
    }
    // The leading bit of n stands for 2^(scale + length - 1).
    return Encode(negative, scale + length - 1 + 129, static_cast<uint64_t>(significand));
}

inline Result ReferenceSum(Real a, Real b) {
    Decoded x = Decode(a);
    Decoded y = Decode(b);
    if (y.Exponent == 0) {
        return {a, 0};
    }
    if (x.Exponent == 0) {
        return {b, 0};
    }
    if (y.Exponent > x.Exponent) {
        std::swap(x, y);
        std::swap(a, b);
    }
    int difference = x.Exponent - y.Exponent;
    if (difference >= 41) {
        return {a, 0};
    }
    uint64_t big = x.Significand * 256;
    uint64_t other = y.Significand * 256 / (uint64_t{1} << difference);
    int exponent = x.Exponent;
    bool negative = x.Negative;
    uint64_t sum;
    if (x.Negative == y.Negative) {
        sum = big + other;
        if (sum >= uint64_t{1} << 48) {
            sum /= 2;
            exponent += 1;
        }
    } else {
        if (other > big) {
            std::swap(big, other);
            negative = y.Negative;
        }
        sum = big - other;
        if (sum == 0) {
            return {real::Zero, 0};
        }
        while (sum < uint64_t{1} << 47) {
            sum *= 2;
            exponent -= 1;
            if (exponent == 0) {
                return {real::Zero, 0};
            }
        }
    }
    sum = (sum + 0x80) / 256;
    if (sum == uint64_t{1} << 40) {
        sum /= 2;
        exponent += 1;
    }
    return Encode(negative, exponent, sum);
}

inline Result ReferenceProduct(Real a, Real b) {
    Decoded x = Decode(a);
    Decoded y = Decode(b);
    if (x.Exponent == 0 || y.Exponent == 0) {
        return {real::Zero, 0};
    }
    U128 exact = static_cast<U128>(x.Significand) * y.Significand;
    return RoundExact(x.Negative != y.Negative, exact,
                      (x.Exponent - 129 - 39) + (y.Exponent - 129 - 39));
}

inline Result ReferenceQuotient(Real a, Real b) {
    Decoded x = Decode(a);
    Decoded y = Decode(b);
    if (y.Exponent == 0) {
        return {real::Zero, 200};
    }
    if (x.Exponent == 0) {
        return {real::Zero, 0};
    }
    // 70 or more quotient bits, truncated: rounding on the bit below the
    // last place then sees the same bit as a development to 42 bits.
    U128 quotient = (static_cast<U128>(x.Significand) << 70) / y.Significand;
    return RoundExact(x.Negative != y.Negative, quotient,
                      (x.Exponent - 129 - 39) - (y.Exponent - 129 - 39) - 70);
}

struct IntegerResult {
    int32_t Value;
    int Error;
};

inline IntegerResult ReferenceInteger(Real a, bool round) {
    Decoded x = Decode(a);
    if (x.Exponent == 0) {
        return {0, 0};
    }
    int shift = 129 + 39 - x.Exponent;  // value = significand / 2^shift
    if (shift < 0) {
        return {0, 207};
    }
    if (shift > 100) {
        return {0, 0};
    }
    U128 whole = static_cast<U128>(x.Significand) >> shift;
    U128 rest = static_cast<U128>(x.Significand) - (whole << shift);
    if (round && shift > 0 && rest * 2 >= kOne128 << shift) {
        whole += 1;
    }
    int64_t value = static_cast<int64_t>(whole);
    if (x.Negative) {
        value = -value;
    }
    if (value > INT32_MAX || value < INT32_MIN) {
        return {0, 207};
    }
    return {static_cast<int32_t>(value), 0};
}

inline long double PlainValue(Real a) {
    Decoded x = Decode(a);
    if (x.Exponent == 0) {
        return 0.0L;
    }
    long double v = std::ldexp(static_cast<long double>(x.Significand), x.Exponent - 129 - 39);
    return x.Negative ? -v : v;
}

inline std::string Hex(Real x) {
    char text[20];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", x.Bytes[0], x.Bytes[1],
                  x.Bytes[2], x.Bytes[3], x.Bytes[4], x.Bytes[5]);
    return text;
}

class ConsoleHost : public machine::Host {
  public:
    std::string Console;
    void WaitForInput(machine::HostView&) override { machine::EndProgram(99); }
    void SpeakerOn(int) override {}
    void SpeakerOff() override {}
    void Pause(int) override {}
    void WriteConsole(std::string_view text) override { Console += text; }
};

inline int ExitCodeOf(const std::function<void()>& body) {
    ConsoleHost host;
    machine::Machine m(host, ".");
    return machine::Run(m, body);
}

inline volatile uint8_t sink = 0;

// Operands that reach the interesting paths: equal and near exponents
// (cancellation, carries), exponents 40 and 41 apart, the ends of the
// range, and fractions of all zeros, all ones and single bits.
class Operands {
  public:
    explicit Operands(uint64_t seed) : random_(seed) {}

    Real Next(int low_exponent, int high_exponent) {
        uint64_t fraction = random_() & ((uint64_t{1} << 39) - 1);
        switch (random_() % 8) {
            case 0:
                fraction = 0;
                break;
            case 1:
                fraction = (uint64_t{1} << 39) - 1;
                break;
            case 2:
                fraction = uint64_t{1} << (random_() % 39);
                break;
            case 3:
                fraction |= 0xFFFFFF;  // low bits all set
                break;
            case 4:  // next to 1 or 2: products that round up to 2
                fraction =
                    random_() % 2 == 0 ? random_() % 4 : (uint64_t{1} << 39) - 1 - random_() % 4;
                break;
            default:
                break;
        }
        if (random_() % 2 == 0) {
            fraction |= uint64_t{1} << 39;  // the sign
        }
        int exponent =
            low_exponent + static_cast<int>(random_() % (high_exponent - low_exponent + 1));
        Real x;
        x.Bytes[0] = static_cast<uint8_t>(exponent);
        for (int i = 1; i <= 5; ++i) {
            x.Bytes[i] = static_cast<uint8_t>(fraction >> (8 * (i - 1)));
        }
        return x;
    }

    // A partner for a: same exponent or a few apart, 40 or 41 apart, or
    // a's neighbour in the last bits, or anything.
    Real Partner(Real a) {
        Real b = Next(1, 255);
        int e = a.Bytes[0];
        switch (random_() % 6) {
            case 0:
                b.Bytes[0] = static_cast<uint8_t>(
                    std::clamp(e + static_cast<int>(random_() % 7) - 3, 1, 255));
                break;
            case 1:
                b.Bytes[0] = static_cast<uint8_t>(
                    std::clamp(e - 40 - static_cast<int>(random_() % 2), 1, 255));
                break;
            case 2:
                b = a;
                b.Bytes[1] ^= static_cast<uint8_t>(random_());
                b.Bytes[5] ^= 0x80;
                if (random_() % 2 == 0) {
                    b.Bytes[0] = static_cast<uint8_t>(std::clamp(e - 1, 1, 255));
                }
                break;
            case 3:
                b.Bytes[0] = static_cast<uint8_t>(
                    std::clamp(e + static_cast<int>(random_() % 81) - 40, 1, 255));
                break;
            default:
                break;
        }
        if (random_() % 64 == 0) {
            b.Bytes[0] = 0;  // zero, with whatever fraction bytes
        }
        return b;
    }

    uint64_t Raw() { return random_(); }

  private:
    std::mt19937_64 random_;
};

inline constexpr int kCases = 300000;

struct FaultCase {
    std::function<void()> Body;
    int Error;
};

inline void ExpectFaults(const std::vector<FaultCase>& faults) {
    for (const FaultCase& f : faults) {
        EXPECT_EQ(ExitCodeOf(f.Body), f.Error);
    }
}

}  // namespace real_reference
