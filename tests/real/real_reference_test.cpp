// Random operands against a second, deliberately plain computation of the
// same rules: values decoded into sign, exponent and integer significand,
// sums done step by step as the rules read (multiply by 256 for the guard
// byte, divide for the shift, normalise one bit at a time), products and
// quotients formed exactly in 128 bits and rounded by one general routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "real/real.hpp"

namespace {

using real::Real;
__extension__ typedef unsigned __int128 U128;

constexpr U128 kOne128 = 1;

struct Decoded {
    bool Negative;
    int Exponent;          // biased; 0 is the value 0
    uint64_t Significand;  // 40 bits, hidden bit included
};

Decoded Decode(Real x) {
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

Result Encode(bool negative, int exponent, uint64_t significand) {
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

int BitLength(U128 n) {
    int length = 0;
    while (n != 0) {
        n >>= 1;
        ++length;
    }
    return length;
}

// The Real nearest to n * 2^scale, halves to the larger magnitude.
Result RoundExact(bool negative, U128 n, int scale) {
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

Result ReferenceSum(Real a, Real b) {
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

Result ReferenceProduct(Real a, Real b) {
    Decoded x = Decode(a);
    Decoded y = Decode(b);
    if (x.Exponent == 0 || y.Exponent == 0) {
        return {real::Zero, 0};
    }
    U128 exact = static_cast<U128>(x.Significand) * y.Significand;
    return RoundExact(x.Negative != y.Negative, exact,
                      (x.Exponent - 129 - 39) + (y.Exponent - 129 - 39));
}

Result ReferenceQuotient(Real a, Real b) {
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

IntegerResult ReferenceInteger(Real a, bool round) {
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

long double PlainValue(Real a) {
    Decoded x = Decode(a);
    if (x.Exponent == 0) {
        return 0.0L;
    }
    long double v = std::ldexp(static_cast<long double>(x.Significand), x.Exponent - 129 - 39);
    return x.Negative ? -v : v;
}

std::string Hex(Real x) {
    char text[20];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", x.Bytes[0], x.Bytes[1],
                  x.Bytes[2], x.Bytes[3], x.Bytes[4], x.Bytes[5]);
    return text;
}

class ConsoleHost : public host::Host {
  public:
    std::string Console;
    void WaitForInput(machine::Machine&) override { machine::EndProgram(99); }
    void SpeakerOn(int) override {}
    void SpeakerOff() override {}
    void Pause(int) override {}
    void WriteConsole(std::string_view text) override { Console += text; }
};

int ExitCodeOf(const std::function<void()>& body) {
    ConsoleHost host;
    machine::Machine m(host, ".");
    return machine::Run(m, body);
}

volatile uint8_t sink = 0;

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

constexpr int kCases = 300000;

struct FaultCase {
    std::function<void()> Body;
    int Error;
};

void ExpectFaults(const std::vector<FaultCase>& faults) {
    for (const FaultCase& f : faults) {
        EXPECT_EQ(ExitCodeOf(f.Body), f.Error);
    }
}

TEST(RealAgainstReference, SumsAndDifferences) {
    Operands operands(1);
    std::vector<FaultCase> faults;
    int compared = 0;
    ExitCodeOf([&] {
        for (int i = 0; i < kCases; ++i) {
            Real a = operands.Next(1, 255);
            Real b = operands.Partner(a);
            Result sum = ReferenceSum(a, b);
            Real minus_b = b;
            minus_b.Bytes[5] ^= 0x80;
            Result difference = ReferenceSum(a, minus_b);
            if (sum.Error == 0) {
                ASSERT_EQ(Hex(a + b), Hex(sum.Value)) << Hex(a) << " + " << Hex(b);
                Real swapped = b + a;
                if (swapped.Bytes[0] != 0) {
                    ASSERT_EQ(Hex(swapped), Hex(sum.Value)) << Hex(b) << " + " << Hex(a);
                } else {
                    ASSERT_TRUE(swapped == sum.Value);
                }
                ++compared;
            } else if (faults.size() < 50) {
                faults.push_back({[=] { sink = Real(a + b).Bytes[0]; }, sum.Error});
            }
            if (difference.Error == 0) {
                ASSERT_EQ(Hex(a - b), Hex(difference.Value)) << Hex(a) << " - " << Hex(b);
                ++compared;
            } else if (faults.size() < 100) {
                faults.push_back({[=] { sink = Real(a - b).Bytes[0]; }, difference.Error});
            }
        }
    });
    EXPECT_GT(compared, kCases);
    EXPECT_FALSE(faults.empty());
    ExpectFaults(faults);
}

TEST(RealAgainstReference, Products) {
    Operands operands(2);
    std::vector<FaultCase> faults;
    int zeros = 0;
    ExitCodeOf([&] {
        for (int i = 0; i < kCases; ++i) {
            Real a = operands.Next(1, 255);
            Real b = operands.Next(1, 255);
            if (i % 2 == 0) {  // mostly near the limits of the range
                b.Bytes[0] = static_cast<uint8_t>(std::clamp(
                    258 - a.Bytes[0] + static_cast<int>(operands.Raw() % 5) - 2, 1, 255));
                if (i % 4 == 0) {
                    b.Bytes[0] = static_cast<uint8_t>(std::clamp(
                        130 - a.Bytes[0] + static_cast<int>(operands.Raw() % 5) - 2, 1, 255));
                }
            }
            if (operands.Raw() % 64 == 0) {
                b.Bytes[0] = 0;
            }
            Result product = ReferenceProduct(a, b);
            if (product.Error == 0) {
                ASSERT_EQ(Hex(a * b), Hex(product.Value)) << Hex(a) << " * " << Hex(b);
                ASSERT_EQ(Hex(b * a), Hex(product.Value)) << Hex(b) << " * " << Hex(a);
                zeros += product.Value.Bytes[0] == 0 ? 1 : 0;
            } else if (faults.size() < 100) {
                faults.push_back({[=] { sink = Real(a * b).Bytes[0]; }, product.Error});
            }
        }
    });
    EXPECT_GT(zeros, 100);  // underflows were reached
    EXPECT_FALSE(faults.empty());
    ExpectFaults(faults);
}

TEST(RealAgainstReference, Quotients) {
    Operands operands(3);
    std::vector<FaultCase> faults;
    ExitCodeOf([&] {
        for (int i = 0; i < kCases; ++i) {
            Real a = operands.Next(1, 255);
            Real b = operands.Next(1, 255);
            if (i % 2 == 0) {
                b.Bytes[0] =
                    static_cast<uint8_t>(std::clamp(a.Bytes[0] + (i % 4 == 0 ? 127 : -126) +
                                                        static_cast<int>(operands.Raw() % 5) - 2,
                                                    1, 255));
            }
            if (i % 8 == 1) {  // significands close to each other
                b = a;
                b.Bytes[1] ^= static_cast<uint8_t>(operands.Raw());
            }
            if (operands.Raw() % 128 == 0) {
                (i % 3 == 0 ? b : a).Bytes[0] = 0;
            }
            Result quotient = ReferenceQuotient(a, b);
            if (quotient.Error == 0) {
                ASSERT_EQ(Hex(a / b), Hex(quotient.Value)) << Hex(a) << " / " << Hex(b);
            } else if (faults.size() < 100) {
                faults.push_back({[=] { sink = Real(a / b).Bytes[0]; }, quotient.Error});
            }
        }
    });
    ExpectFaults(faults);
}

TEST(RealAgainstReference, RoundingTruncationAndComparison) {
    Operands operands(4);
    std::vector<FaultCase> faults;
    ExitCodeOf([&] {
        for (int i = 0; i < kCases; ++i) {
            Real a = operands.Next(100, 162);
            if (i % 4 == 0) {  // halves: a value with one bit below the point
                int e = 129 + static_cast<int>(operands.Raw() % 32);
                a = operands.Next(e, e);
                int point = 39 - (e - 129);  // bits of the fraction below the point
                uint64_t fraction = 0;
                for (int k = 1; k <= 5; ++k) {
                    fraction |= static_cast<uint64_t>(a.Bytes[k]) << (8 * (k - 1));
                }
                uint64_t below = (uint64_t{1} << point) - 1;
                fraction = (fraction & ~below) | (point > 0 ? uint64_t{1} << (point - 1) : 0);
                for (int k = 1; k <= 5; ++k) {
                    a.Bytes[k] = static_cast<uint8_t>(fraction >> (8 * (k - 1)));
                }
            }
            for (bool round : {true, false}) {
                IntegerResult expected = ReferenceInteger(a, round);
                if (expected.Error == 0) {
                    ASSERT_EQ(round ? real::Round(a) : real::Trunc(a), expected.Value)
                        << Hex(a) << (round ? " round" : " trunc");
                } else if (faults.size() < 100) {
                    faults.push_back({[=] {
                                          sink = static_cast<uint8_t>(round ? real::Round(a)
                                                                            : real::Trunc(a));
                                      },
                                      expected.Error});
                }
            }
            Real b = operands.Partner(a);
            ASSERT_EQ(a < b, PlainValue(a) < PlainValue(b)) << Hex(a) << " < " << Hex(b);
            ASSERT_EQ(b < a, PlainValue(b) < PlainValue(a)) << Hex(b) << " < " << Hex(a);
            ASSERT_EQ(a == b, PlainValue(a) == PlainValue(b)) << Hex(a) << " = " << Hex(b);
        }
    });
    EXPECT_FALSE(faults.empty());
    ExpectFaults(faults);
}

TEST(RealAgainstReference, ConversionFromIntegers) {
    Operands operands(5);
    for (int i = 0; i < kCases; ++i) {
        auto value = static_cast<int32_t>(operands.Raw() >> (operands.Raw() % 64));
        bool negative = value < 0;
        uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value))
                                      : static_cast<uint64_t>(value);
        Result expected = value == 0 ? Result{real::Zero, 0} : RoundExact(negative, magnitude, 0);
        ASSERT_EQ(Hex(real::FromInt(value)), Hex(expected.Value)) << value;
    }
}

}  // namespace
