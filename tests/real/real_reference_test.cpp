// Random operands against the plain computation of the same rules in
// reference.hpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "real/real.hpp"
#include "reference.hpp"

namespace {

using namespace real_reference;
using real::Real;

// Pairs with a valid result are compared on the spot, byte for byte. Pairs for which the reference
// reports an error are only collected in the loop, and ExpectFaults goes through them at the end.
// The other tests with a faults list work the same way.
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
            // The top bit of the last byte is the sign, so a - b is checked against the reference
            // sum of a and -b. Flipping the bit by hand keeps Real's own negation out of the
            // expected value.
            minus_b.Bytes[5] ^= 0x80;
            Result difference = ReferenceSum(a, minus_b);
            if (sum.Error == 0) {
                ASSERT_EQ(Hex(a + b), Hex(sum.Value)) << Hex(a) << " + " << Hex(b);
                Real swapped = b + a;
                // With the operands exchanged, a zero result may carry other fraction bytes, so
                // only its value is compared.
                if (swapped.Bytes[0] != 0) {
                    ASSERT_EQ(Hex(swapped), Hex(sum.Value)) << Hex(b) << " + " << Hex(a);
                } else {
                    ASSERT_TRUE(swapped == sum.Value);
                }
                ++compared;
            } else if (faults.size() < 20000) {
                // The lambda runs after the loop has moved on, so it must hold copies of a and b.
                faults.push_back({[=] { sink = Real(a + b).Bytes[0]; }, sum.Error});
            }
            if (difference.Error == 0) {
                ASSERT_EQ(Hex(a - b), Hex(difference.Value)) << Hex(a) << " - " << Hex(b);
                ++compared;
            } else if (faults.size() < 20000) {
                faults.push_back({[=] { sink = Real(a - b).Bytes[0]; }, difference.Error});
            }
        }
    });
    // Each pair can add two to the count, so this asks that more than half of all sums and
    // differences were really compared.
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
                // A product's exponent byte is the sum of the two minus 129, or one more if the
                // significands multiply to 2 or above. With a at 100, b becomes 28 to 32 and the
                // product's exponent -1 to 3, on both sides of 1, the lowest that is not zero. The
                // clamp keeps b itself from becoming zero.
                if (i % 4 == 0) {
                    b.Bytes[0] = static_cast<uint8_t>(std::clamp(
                        130 - a.Bytes[0] + static_cast<int>(operands.Raw() % 5) - 2, 1, 255));
                }
            }
            if (operands.Raw() % 64 == 0) {
                // An exponent byte of 0 makes the operand zero whatever its fraction bytes hold.
                b.Bytes[0] = 0;
            }
            Result product = ReferenceProduct(a, b);
            if (product.Error == 0) {
                ASSERT_EQ(Hex(a * b), Hex(product.Value)) << Hex(a) << " * " << Hex(b);
                ASSERT_EQ(Hex(b * a), Hex(product.Value)) << Hex(b) << " * " << Hex(a);
                zeros += product.Value.Bytes[0] == 0 ? 1 : 0;
            } else if (faults.size() < 20000) {
                // The conversion to Real matters: a bare product leaves its range check to
                // whatever uses it.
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
                // A quotient's exponent byte is a's minus b's plus 129, or one less. With a at 100
                // and +127, b is 225 to 229 and the quotient 0 to 4, around the lower limit; with
                // a at 200 and -126, b is 72 to 76 and the quotient 253 to 257, around the upper
                // one.
                b.Bytes[0] =
                    static_cast<uint8_t>(std::clamp(a.Bytes[0] + (i % 4 == 0 ? 127 : -126) +
                                                        static_cast<int>(operands.Raw() % 5) - 2,
                                                    1, 255));
            }
            if (i % 8 == 1) {  // significands close to each other
                // Only the lowest fraction byte can differ, so the quotient lies next to 1, or is
                // exactly 1 when the random byte is 0.
                b = a;
                b.Bytes[1] ^= static_cast<uint8_t>(operands.Raw());
            }
            // Now and then one operand is made zero: the divisor when i is a multiple of 3,
            // otherwise the dividend.
            if (operands.Raw() % 128 == 0) {
                (i % 3 == 0 ? b : a).Bytes[0] = 0;
            }
            Result quotient = ReferenceQuotient(a, b);
            if (quotient.Error == 0) {
                ASSERT_EQ(Hex(a / b), Hex(quotient.Value)) << Hex(a) << " / " << Hex(b);
            } else if (faults.size() < 20000) {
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
            // These exponents reach from about 2^-29, which rounds to 0, to beyond 2^33, which no
            // 32-bit integer holds, so both results and faults occur.
            Real a = operands.Next(100, 162);
            if (i % 4 == 0) {  // halves: a value with one bit below the point
                int e = 129 + static_cast<int>(operands.Raw() % 32);
                a = operands.Next(e, e);
                // The fraction has 39 bits, and each exponent above 129 moves one of them in front
                // of the point. Exponent 131 leaves 37 behind it, exponent 160 leaves 8.
                int point = 39 - (e - 129);  // bits of the fraction below the point
                uint64_t fraction = 0;
                for (int k = 1; k <= 5; ++k) {
                    fraction |= static_cast<uint64_t>(a.Bytes[k]) << (8 * (k - 1));
                }
                uint64_t below = (uint64_t{1} << point) - 1;
                // Everything below the point is cleared and its highest bit set. For exponent 131
                // that is bit 36, so the values are 4.5, 5.5, 6.5 or 7.5 of either sign; the sign
                // in bit 39 is left alone.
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
                } else if (faults.size() < 20000) {
                    faults.push_back({[=] {
                                          sink = static_cast<uint8_t>(round ? real::Round(a)
                                                                            : real::Trunc(a));
                                      },
                                      expected.Error});
                }
            }
            Real b = operands.Partner(a);
            // Both orders are asked, so that for equal values "less" has to be false each way.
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
        // The random shift spreads the values over all sizes: a shift of 60 leaves at most four
        // bits, while one of up to 32 fills all 32 bits and can give a negative number.
        auto value = static_cast<int32_t>(operands.Raw() >> (operands.Raw() % 64));
        bool negative = value < 0;
        // Widening first lets the most negative value be negated without overflow: -2147483648
        // becomes 2147483648.
        uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value))
                                      : static_cast<uint64_t>(value);
        // Zero has no leading bit to normalise by, so its expected bytes are given directly. Other
        // values go through RoundExact, though nothing is lost: 32 bits fit in a significand of
        // 40.
        Result expected = value == 0 ? Result{real::Zero, 0} : RoundExact(negative, magnitude, 0);
        ASSERT_EQ(Hex(real::FromInt(value)), Hex(expected.Value)) << value;
    }
}

}  // namespace
