// The Real operations on the cases whose bytes are known: conversions, the
// transfer's running sums, rounding on the half, the fault exits and their
// boundaries, and the program's stored constants.
#include "real/real.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "machine/host.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "reference.hpp"

namespace {

using real::FromInt;
using real::MakeReal;
using real::Real;

using real_reference::ConsoleHost;
using real_reference::Hex;

struct Outcome {
    int ExitCode;
    std::string Console;
};

// Runs body inside a machine, as the program would, and keeps how it ended.
Outcome RunInMachine(const std::function<void()>& body) {
    // Each call gets a new host and a new machine, so a fault in one body leaves nothing behind
    // for the next, and the console holds only this body's text.
    ConsoleHost host;
    machine::Machine m(host, ".");
    int code = machine::Run(m, body);
    return {code, host.Console};
}

// Writing to volatile variables makes every result count as used, so the compiler has to produce
// it.
volatile int sink_int = 0;
volatile uint8_t sink_byte = 0;
// Taking a Real by value also turns a bare product into a stored one, which is the moment its
// range is checked.
void Keep(Real x) {
    sink_byte = x.Bytes[0];
}
void Keep(int32_t x) {
    sink_int = x;
}

// MakeReal takes the exponent byte first, then the fraction from its lowest byte to its highest,
// whose top bit is the sign. An exponent byte e stands for 2^(e - 129), times a significand from 1
// to just below 2; here 2^-1 * 1.4, the Real next to 0.7.
const Real kTransferStep = MakeReal(0x80, 0x33, 0x33, 0x33, 0x33, 0x33);
// 2^126 * (2 - 2^-39): one last place more would be 2^127, which has no exponent byte.
const Real kLargest = MakeReal(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F);
// 2^-128. Exponent byte 0 is taken by zero, so nothing smaller can be stored.
const Real kSmallest = MakeReal(0x01, 0x00, 0x00, 0x00, 0x00, 0x00);
const Real kTwo = MakeReal(0x82, 0, 0, 0, 0, 0);
const Real kHalf = MakeReal(0x80, 0, 0, 0, 0, 0);

TEST(RealConversion, IntegersGiveTheirExactBytes) {
    struct Case {
        int32_t Value;
        const char* Bytes;
    };
    // 100 is 1.5625 * 2^6: the exponent byte is 129 + 6 = 87h, and the fraction 0.5625 * 128 = 48h
    // goes in the top byte. For -100 the sign bit turns 48h into C8h.
    const Case cases[] = {
        {100, "87 00 00 00 00 48"},
        {-1, "81 00 00 00 00 80"},
        {0, "00 00 00 00 00 00"},
        {1, "81 00 00 00 00 00"},
        {2, "82 00 00 00 00 00"},
        {3, "82 00 00 00 00 40"},
        {-100, "87 00 00 00 00 C8"},
        {32767, "8F 00 00 00 FE 7F"},
        {-32768, "90 00 00 00 00 80"},
        {2147483647, "9F 00 FE FF FF 7F"},
        {-2147483647 - 1, "A0 00 00 00 00 80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(FromInt(c.Value)), c.Bytes) << c.Value;
    }
}

TEST(RealConversion, LargeIntegersKeepEveryBit) {
    // The lowest integer is written as a subtraction because 2147483648 is no int, and the list
    // needs one type throughout. All values fit in the 40 significant bits, so truncating and
    // rounding must both give them back.
    for (int32_t v : {2147483647, -2147483647 - 1, 123456789, -987654321, 65535, -65537}) {
        EXPECT_EQ(real::ToDouble(FromInt(v)), static_cast<double>(v));
        EXPECT_EQ(real::Trunc(FromInt(v)), v);
        EXPECT_EQ(real::Round(FromInt(v)), v);
    }
}

// The transfer's sample values are running sums of the step; whether the
// last sum stays below the limit decides a row or column.
TEST(RealSum, RunningSumsOfTheTransferStep) {
    // The sum must be built step by step, since the rounding of each addition decides the outcome.
    // After 40 steps it should be 29 and is slightly above, so it is not below the limit; after
    // 140 it should be 99 and is slightly below, so it is.
    Real u = real::One;
    for (int i = 1; i <= 140; ++i) {
        u = u + kTransferStep;
        if (i == 40) {
            // Neighbouring Reals near 29 are about 2.9e-11 apart, so a tolerance of 1e-12 admits
            // only the one expected Real.
            EXPECT_NEAR(real::ToDouble(u), 29.0000000001746, 1e-12);
            EXPECT_FALSE(u < FromInt(29));
        }
    }
    EXPECT_NEAR(real::ToDouble(u), 98.9999999983702, 1e-12);
    EXPECT_TRUE(u < FromInt(99));
}

TEST(RealSum, GuardByteRoundsHalfAwayAndFarOperandsVanish) {
    const Real two_to_minus_40 = MakeReal(129 - 40, 0, 0, 0, 0, 0);
    const Real two_to_minus_41 = MakeReal(129 - 41, 0, 0, 0, 0, 0);
    // The last place of 1 is 2^-39. Adding 2^-40 is exactly half of it and rounds up, in either
    // order; 2^-41 is a quarter and disappears.
    EXPECT_EQ(Hex(real::One + two_to_minus_40), "81 01 00 00 00 00");
    EXPECT_EQ(Hex(two_to_minus_40 + real::One), "81 01 00 00 00 00");
    EXPECT_EQ(Hex(real::One + two_to_minus_41), "81 00 00 00 00 00");
    // Just below 1 the Reals lie 2^-40 apart, so 1 - 2^-41 is halfway between two of them and goes
    // back up to 1.
    EXPECT_EQ(Hex(real::One - two_to_minus_41), "81 00 00 00 00 00");
    // Below 1 the last place is 2^-40: 1 - 2^-40 is exact, and 1 - 1.5 * 2^-40
    // lies halfway between two Reals and goes to the larger magnitude.
    EXPECT_EQ(Hex(real::One - two_to_minus_40), "80 FF FF FF FF 7F");
    EXPECT_EQ(Hex(real::One - MakeReal(129 - 40, 0, 0, 0, 0, 0x40)), "80 FF FF FF FF 7F");
    EXPECT_EQ(Hex(-real::One + MakeReal(129 - 40, 0, 0, 0, 0, 0x40)), "80 FF FF FF FF FF");
}

TEST(RealSum, ZerosAndCancellation) {
    const Real x = MakeReal(0x85, 0x12, 0x34, 0x56, 0x78, 0x1A);
    EXPECT_EQ(Hex(x + real::Zero), Hex(x));
    EXPECT_EQ(Hex(real::Zero + x), Hex(x));
    EXPECT_EQ(Hex(real::Zero - x), Hex(-x));
    EXPECT_EQ(Hex(x - x), "00 00 00 00 00 00");
    EXPECT_EQ(Hex(-x), "85 12 34 56 78 9A");
    // Zero must not gain a sign bit when negated, and with exponent byte 0 the remaining bytes are
    // cleared as well.
    EXPECT_EQ(Hex(-real::Zero), "00 00 00 00 00 00");
    EXPECT_EQ(Hex(-MakeReal(0, 1, 2, 3, 4, 5)), "00 00 00 00 00 00");
    // Mixed signs with the larger magnitude on either side, then equal signs, where 7 + 9 = 16
    // carries into a higher exponent.
    EXPECT_EQ(Hex(FromInt(3) - FromInt(5)), Hex(FromInt(-2)));
    EXPECT_EQ(Hex(FromInt(-3) + FromInt(5)), Hex(FromInt(2)));
    EXPECT_EQ(Hex(FromInt(7) + FromInt(9)), Hex(FromInt(16)));
    EXPECT_EQ(Hex(FromInt(-7) - FromInt(9)), Hex(FromInt(-16)));
}

TEST(RealProductAndQuotient, SmallExactCases) {
    EXPECT_EQ(Hex(FromInt(6) * FromInt(-7)), Hex(FromInt(-42)));
    EXPECT_EQ(Hex(FromInt(-42) / FromInt(-7)), Hex(FromInt(6)));
    EXPECT_EQ(Hex(FromInt(1) / FromInt(2)), Hex(kHalf));
    EXPECT_EQ(Hex(real::Zero * FromInt(5)), "00 00 00 00 00 00");
    EXPECT_EQ(Hex(real::Zero / FromInt(5)), "00 00 00 00 00 00");
    // (2 - 2^-38) * (1 + 2^-39) = 2 - 2^-78 rounds up to 2.
    EXPECT_EQ(Hex(MakeReal(0x81, 0xFE, 0xFF, 0xFF, 0xFF, 0x7F) * MakeReal(0x81, 1, 0, 0, 0, 0x80)),
              "82 00 00 00 00 80");
    // 1/3 and 2/3: the bit below the last place is 1, so they round up.
    EXPECT_EQ(Hex(real::One / FromInt(3)), "7F AB AA AA AA 2A");
    EXPECT_EQ(Hex(kTwo / FromInt(3)), "80 AB AA AA AA 2A");
    // 5/6 = 0.11010101...: the bit below the last place is 0, so it is cut.
    EXPECT_EQ(Hex(FromInt(-5) / FromInt(6)), "80 55 55 55 55 D5");
}

TEST(RealComparison, OrdersByValue) {
    const Real ordered[] = {
        -kLargest, FromInt(-100), FromInt(-1), -kHalf,     -kSmallest,   real::Zero,
        kSmallest, kHalf,         real::One,   FromInt(3), FromInt(100), kLargest,
    };
    // The list is strictly ascending, so the positions give the expected answer for every pair, in
    // both orders and for a value against itself. The negative half matters because there the
    // larger bytes belong to the smaller value.
    for (size_t i = 0; i < std::size(ordered); ++i) {
        for (size_t j = 0; j < std::size(ordered); ++j) {
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;
            EXPECT_EQ(ordered[i] == ordered[j], i == j) << i << " " << j;
        }
    }
    // Exponent 0 is zero whatever the other bytes hold, and of either sign.
    const Real odd_zero = MakeReal(0, 0x12, 0x34, 0x56, 0x78, 0x9A);
    EXPECT_TRUE(odd_zero == real::Zero);
    EXPECT_FALSE(odd_zero < real::Zero);
    EXPECT_FALSE(real::Zero < odd_zero);
    EXPECT_TRUE(odd_zero < kSmallest);
    EXPECT_TRUE(-kSmallest < odd_zero);
}

TEST(RealRounding, HalvesGoAwayFromZero) {
    struct Case {
        double Value;
        int32_t Rounded;
        int32_t Truncated;
    };
    // The values near a half stay on their side when converted: Reals near 2 are 2^-38 apart, far
    // finer than the 1e-10 missing from 2.5, and 2147483647.49 becomes 2147483647 + 251/512. The
    // range is uneven: -2147483647.5 may round away from zero to the lowest integer, while
    // 2147483647.5 has nowhere to go and is a fault, tested further down.
    const Case cases[] = {
        {2.5, 3, 2},
        {-2.5, -3, -2},
        {2.4999999999, 2, 2},
        {0.5, 1, 0},
        {-0.5, -1, 0},
        {0.4999, 0, 0},
        {-0.4999, 0, 0},
        {0.0, 0, 0},
        {1e-30, 0, 0},
        {7.75, 8, 7},
        {-7.75, -8, -7},
        {123456.5, 123457, 123456},
        {2147483646.5, 2147483647, 2147483646},
        {-2147483647.5, -2147483647 - 1, -2147483647},
        {-2147483648.0, -2147483647 - 1, -2147483647 - 1},
        {-2147483648.4, -2147483647 - 1, -2147483647 - 1},
        {2147483647.49, 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        Real x = real::FromDouble(c.Value);
        EXPECT_EQ(real::Round(x), c.Rounded) << c.Value;
        EXPECT_EQ(real::Trunc(x), c.Truncated) << c.Value;
    }
}

TEST(RealFaults, DivisionByZeroIsError200) {
    // The divisor is what counts: 0 / 0 is the same error and not the zero that a zero dividend
    // otherwise gives.
    for (Real dividend : {real::One, real::Zero}) {
        Outcome out = RunInMachine([&] { Keep(dividend / real::Zero); });
        EXPECT_EQ(out.ExitCode, 200);
        EXPECT_EQ(out.Console, "Runtime error 200 at 0000:0030.\n");
    }
}

TEST(RealFaults, ExponentAbove255IsError205) {
    // Several cases miss the range by the least amount. C1h and C0h give the exponent 193 + 192 -
    // 129 = 256, one too high. Adding 2^86 to the largest Real adds exactly half of its last
    // place, 2^87, and the rounding carries it to 2^127.
    const std::function<void()> overflows[] = {
        [] { Keep(kLargest * kTwo); },
        [] { Keep(kLargest + kLargest); },
        [] { Keep(kLargest - (-kLargest)); },
        [] { Keep(kLargest / kHalf); },
        [] { Keep(MakeReal(0xC1, 0, 0, 0, 0, 0) * MakeReal(0xC0, 0, 0, 0, 0, 0)); },
        // Rounding carries the significand over into a new exponent.
        [] { Keep(MakeReal(0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x7F) * MakeReal(0x81, 1, 0, 0, 0, 0)); },
        [] { Keep(kLargest + MakeReal(0xFF - 40, 0, 0, 0, 0, 0)); },
        // Exponents 8 apart, the smaller operand first: the sum reaches 2^127.
        [] { Keep(MakeReal(0xF7, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F) + kLargest); },
        [] { Keep(MakeReal(0xF7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF) - kLargest); },
    };
    for (const auto& body : overflows) {
        Outcome out = RunInMachine(body);
        // The pointer difference is the position in the table, which tells the failing lambda.
        EXPECT_EQ(out.ExitCode, 205) << &body - overflows;
        // The first 22 characters end with the first digit of the address. The rest differs with
        // the operation that failed.
        EXPECT_EQ(out.Console.substr(0, 22), "Runtime error 205 at 0");
    }
    // Counterparts that just stay in range: 2^85 is a quarter of the last place and is dropped,
    // and C1h with BFh gives the exponent 193 + 191 - 129 = 255.
    EXPECT_EQ(RunInMachine([] { Keep(kLargest * real::One); }).ExitCode, 0);
    EXPECT_EQ(RunInMachine([] { Keep(kLargest + MakeReal(0xFF - 41, 0, 0, 0, 0, 0)); }).ExitCode,
              0);
    EXPECT_EQ(RunInMachine([] { Keep(MakeReal(0xC0, 0, 0, 0, 0, 0) * kTwo * kTwo); }).ExitCode, 0);
    EXPECT_EQ(RunInMachine([] {
                  Keep(MakeReal(0xC1, 0, 0, 0, 0, 0) * MakeReal(0xBF, 0, 0, 0, 0, 0));
              }).ExitCode,
              0);
}

// A product's range check waits for the sum, difference or rounding that
// uses it; its fault still names the product, and a product too small still
// counts as 0 there.
TEST(RealFaults, AProductOutOfRangeFaultsAsAProductWhereverItIsUsed) {
    struct Case {
        std::function<void()> Body;
        int ExitCode;
        const char* Console;
    };
    // The address in the message tells the operation: 0010 a sum, 0018 a difference, 0020 a
    // product, 0040 a rounding. A product that is itself too large must therefore report 0020 even
    // inside a sum. In the last three cases the product fits and the operation using it fails, so
    // that one is named; the largest Real halved is a valid Real but no 32-bit integer.
    const Case cases[] = {
        {[] { Keep(kLargest * kTwo + real::One); }, 205, "Runtime error 205 at 0000:0020.\n"},
        {[] { Keep(real::One - kLargest * kTwo); }, 205, "Runtime error 205 at 0000:0020.\n"},
        {[] { Keep(kLargest * kTwo - kLargest * kTwo); }, 205, "Runtime error 205 at 0000:0020.\n"},
        {[] { Keep(real::Round(kLargest * kTwo)); }, 205, "Runtime error 205 at 0000:0020.\n"},
        {[] { Keep(kLargest * kTwo * kHalf); }, 205, "Runtime error 205 at 0000:0020.\n"},
        {[] { Keep(kLargest + kLargest * real::One); }, 205, "Runtime error 205 at 0000:0010.\n"},
        {[] { Keep(kLargest * real::One - (-kLargest)); }, 205,
         "Runtime error 205 at 0000:0018.\n"},
        {[] { Keep(real::Round(kLargest * kHalf)); }, 207, "Runtime error 207 at 0000:0040.\n"},
    };
    for (const Case& c : cases) {
        Outcome out = RunInMachine(c.Body);
        EXPECT_EQ(out.ExitCode, c.ExitCode) << &c - cases;
        EXPECT_EQ(out.Console, c.Console) << &c - cases;
    }
    const Real tiny = kSmallest * kHalf;  // 2^-129: 0
    // Shows that the product becomes 0 before it is added. Had 2^-129 been kept, the sum would be
    // 1.5 * 2^-128, which a Real can hold, and the last byte would be 40h. Likewise the difference
    // on the next line would be 2^-129 and so vanish.
    EXPECT_EQ(Hex(kSmallest * kHalf + kSmallest), Hex(kSmallest));
    EXPECT_EQ(Hex(kSmallest - kSmallest * kHalf), Hex(kSmallest));
    EXPECT_EQ(Hex(kSmallest * kHalf - kSmallest * kHalf), "00 00 00 00 00 00");
    EXPECT_EQ(Hex(real::One + kSmallest * kHalf), Hex(real::One));
    EXPECT_EQ(real::Round(kSmallest * kHalf), 0);
    EXPECT_EQ(Hex(tiny), "00 00 00 00 00 00");
}

TEST(RealFaults, ExponentBelow1GivesZeroWithoutFault) {
    EXPECT_EQ(Hex(kSmallest * kHalf), "00 00 00 00 00 00");
    EXPECT_EQ(Hex(kSmallest / kTwo), "00 00 00 00 00 00");
    EXPECT_EQ(Hex(kSmallest * real::One), Hex(kSmallest));
    // The exponents give 64 + 65 - 129 = 0, which is zero; one more in the next case gives 1, the
    // smallest Real.
    EXPECT_EQ(Hex(MakeReal(0x40, 0, 0, 0, 0, 0) * MakeReal(0x41, 0, 0, 0, 0, 0)),
              "00 00 00 00 00 00");
    EXPECT_EQ(Hex(MakeReal(0x40, 0, 0, 0, 0, 0) * MakeReal(0x42, 0, 0, 0, 0, 0)),
              "01 00 00 00 00 00");
    // A cancellation whose normalisation would take the exponent to 0.
    const Real just_above = MakeReal(0x01, 0x01, 0, 0, 0, 0);
    EXPECT_EQ(Hex(just_above - kSmallest), "00 00 00 00 00 00");
    // 2^-127 - 2^-128 = 2^-128: the result is normalised by one place and lands exactly on the
    // lowest exponent.
    EXPECT_EQ(Hex(MakeReal(0x02, 0, 0, 0, 0, 0) - kSmallest), Hex(kSmallest));
}

TEST(RealFaults, IntegerOutOfRangeIsError207) {
    const Real two_to_31 = MakeReal(129 + 31, 0, 0, 0, 0, 0);
    // The limit applies to the integer after rounding or cutting. 2147483647.5 rounds to
    // 2147483648 and -2147483648.5 to -2147483649, each one too far.
    const std::function<void()> out_of_range[] = {
        [&] { Keep(real::Round(two_to_31)); },
        [&] { Keep(real::Trunc(two_to_31)); },
        [] { Keep(real::Round(real::FromDouble(2147483647.5))); },
        [] { Keep(real::Round(real::FromDouble(-2147483648.5))); },
        [] { Keep(real::Trunc(real::FromDouble(-2147483649.0))); },
        [] { Keep(real::Round(kLargest)); },
        [] { Keep(real::Trunc(-kLargest)); },
        [] { Keep(real::Round(MakeReal(129 + 32, 0, 0, 0, 0, 0))); },
    };
    for (const auto& body : out_of_range) {
        Outcome out = RunInMachine(body);
        EXPECT_EQ(out.ExitCode, 207);
        EXPECT_EQ(out.Console.substr(0, 22), "Runtime error 207 at 0");
    }
    // Cutting drops the .99 on both sides, so these end at the highest and lowest integer, and
    // -2^31 is itself one. All three run in one machine, and any fault would show in its exit code
    // and console.
    Outcome fine = RunInMachine([&] {
        Keep(real::Round(-two_to_31));
        Keep(real::Trunc(real::FromDouble(2147483647.99)));
        Keep(real::Trunc(real::FromDouble(-2147483648.99)));
    });
    EXPECT_EQ(fine.ExitCode, 0);
    EXPECT_EQ(fine.Console, "");
}

TEST(RealFaults, TheSameFaultGivesTheSameMessage) {
    auto product = [] { Keep(kLargest * kLargest); };
    auto sum = [] { Keep(kLargest + kLargest); };
    // Every run has its own machine, so the address may not depend on the run. Product and sum
    // both give error 205 and differ only in the address.
    EXPECT_EQ(RunInMachine(product).Console, RunInMachine(product).Console);
    EXPECT_NE(RunInMachine(product).Console, RunInMachine(sum).Console);
}

// The program's stored constants are the Reals nearest to their fractions.
TEST(RealConstants, StoredBytesAreTheNearestReals) {
    EXPECT_EQ(Hex(real::FromDouble(0.7)), "80 33 33 33 33 33");
    EXPECT_EQ(Hex(real::FromDouble(0.06)), "7C 29 5C 8F C2 75");
    EXPECT_EQ(Hex(FromInt(5) / FromInt(6)), "80 55 55 55 55 55");
    EXPECT_EQ(Hex(FromInt(5) / FromInt(12)), "7F 55 55 55 55 55");
    EXPECT_EQ(Hex(FromInt(35) / FromInt(48)), "80 AB AA AA AA 3A");
    // The same fractions by another way: the double division rounds to 53 bits and the conversion
    // to 40, and the bytes must equal those of the Real division above.
    EXPECT_EQ(Hex(real::FromDouble(5.0 / 6.0)), "80 55 55 55 55 55");
    EXPECT_EQ(Hex(real::FromDouble(35.0 / 48.0)), "80 AB AA AA AA 3A");
    // The comparison can be exact because a double holds all 40 significant bits of a Real.
    EXPECT_EQ(real::ToDouble(kTransferStep), 0.6999999999998181010596454143524169921875);
}

}  // namespace
