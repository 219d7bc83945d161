// Operands aimed at the places where the double arithmetic alone does not
// decide a Real result, against the plain computation in reference.hpp:
// sums whose smaller operand reaches past the guard byte, products next to
// a half between two Reals, and products whose range check waits for the
// sum or rounding that uses them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <vector>

#include "real/real.hpp"
#include "reference.hpp"

namespace {

using namespace real_reference;
using real::Real;

constexpr uint64_t kHidden = uint64_t{1} << 39;
constexpr uint64_t kFractionBits = kHidden - 1;

Real FromParts(bool negative, int exponent, uint64_t significand) {
    return Encode(negative, exponent, significand).Value;
}

Real Negated(Real x) {
    x.Bytes[5] ^= 0x80;
    return x;
}

// Bits [low, high) of a significand set to pattern (its lowest bit first);
// the hidden bit stays.
uint64_t WithBits(uint64_t significand, int low, int high, uint64_t pattern) {
    for (int k = low; k < high && k < 39; ++k) {
        uint64_t bit = uint64_t{1} << k;
        significand = (pattern >> (k - low)) & 1 ? significand | bit : significand & ~bit;
    }
    return significand;
}

// Results that are zero compare by value: the rules hand back a zero
// operand as it stands, whatever its fraction bytes.
void ExpectSame(Real actual, const Result& expected, const char* what, Real a, Real b) {
    if (expected.Value.Bytes[0] == 0) {
        ASSERT_TRUE(actual == expected.Value) << Hex(a) << what << Hex(b);
    } else {
        ASSERT_EQ(Hex(actual), Hex(expected.Value)) << Hex(a) << what << Hex(b);
    }
}

// The smaller operand shifted by 0 to 42 places against the guard byte, its
// bits that become the guard byte set to a half or next to one, and the bits
// below it (dropped by the rules) all 0, lowest 1, all 1 or random; the
// larger one random, a power of two or all ones, often at the top or the
// bottom of the range. Of opposite signs, the dropped bits decide whether a
// result just below a half rounds up.
TEST(RealAtTheEdges, SumsAtTheGuardBytesEnd) {
    std::mt19937_64 random(8);
    const int kApart[] = {0, 1, 6, 7, 8, 9, 10, 12, 13, 14, 20, 38, 39, 40, 41, 42};
    const uint64_t kGuard[] = {0x80, 0x40, 0xC0, 0x7F, 0x3F, 0xFF, 0x00, 0x81, 0x01, 0xBF};
    std::vector<FaultCase> faults;
    int compared = 0;
    ExitCodeOf([&] {
        for (int i = 0; i < kCases; ++i) {
            int apart = kApart[random() % std::size(kApart)];
            int e = 1 + apart + static_cast<int>(random() % (255 - apart));
            switch (random() % 8) {  // often at the top or the bottom of the range
                case 0:
                case 1:
                    e = 255 - static_cast<int>(random() % 3);
                    break;
                case 2:
                    e = 1 + apart + static_cast<int>(random() % 3);
                    break;
                default:
                    break;
            }
            uint64_t ma = kHidden | (random() & kFractionBits);
            switch (random() % 4) {
                case 0:
                    ma = kHidden;
                    break;
                case 1:
                    ma = kHidden | kFractionBits;
                    break;
                default:
                    break;
            }
            uint64_t mb = kHidden | (random() % 4 == 0 ? kFractionBits : random() & kFractionBits);
            if (apart >= 8) {
                mb = WithBits(mb, apart - 8, apart, kGuard[random() % std::size(kGuard)]);
                const uint64_t kBelow[] = {0, 1, ~uint64_t{0}, random()};
                mb = WithBits(mb, 0, apart - 8, kBelow[random() % 4]);
            } else if (apart > 0) {
                uint64_t half = uint64_t{1} << (apart - 1);
                const uint64_t kLow[] = {half, half - 1, half + 1, random()};
                mb = WithBits(mb, 0, apart, kLow[random() % 4]);
            }
            Real a = FromParts(random() % 2 == 0, e, ma);
            Real b = FromParts(random() % 2 == 0, e - apart, mb);
            struct Case {
                Real X, Y;
            };
            for (const Case& c :
                 {Case{a, b}, Case{b, a}, Case{a, Negated(b)}, Case{b, Negated(a)}}) {
                Result sum = ReferenceSum(c.X, c.Y);
                if (sum.Error == 0) {
                    ExpectSame(c.X + c.Y, sum, " + ", c.X, c.Y);
                    ++compared;
                } else {
                    Real x = c.X;
                    Real y = c.Y;
                    faults.push_back({[=] { sink = Real(x + y).Bytes[0]; }, sum.Error});
                }
            }
        }
    });
    EXPECT_GT(compared, 3 * kCases);
    ExpectFaults(faults);
}

// Long factors whose exact product lies within a double's last place of a
// half between two Reals, found by trying; and short factors, whose exact
// products often lie on a half.
TEST(RealAtTheEdges, ProductsNextToHalves) {
    std::mt19937_64 random(9);
    int near = 0;
    int halves = 0;
    auto check = [&](uint64_t ma, uint64_t mb) {
        Real a = FromParts(random() % 2 == 0, 90 + static_cast<int>(random() % 80), ma);
        Real b = FromParts(random() % 2 == 0, 90 + static_cast<int>(random() % 80), mb);
        Result product = ReferenceProduct(a, b);
        ASSERT_EQ(product.Error, 0);
        ASSERT_EQ(Hex(a * b), Hex(product.Value)) << Hex(a) << " * " << Hex(b);
        ASSERT_EQ(Hex(b * a), Hex(product.Value)) << Hex(b) << " * " << Hex(a);
    };
    for (int trial = 0; trial < 40000000 && near < 3000; ++trial) {
        uint64_t ma = kHidden | (random() & kFractionBits);
        uint64_t mb = kHidden | (random() & kFractionBits);
        U128 p = static_cast<U128>(ma) * mb;
        U128 last = kOne128 << (BitLength(p) - 40);  // a Real's last place
        auto off = static_cast<int64_t>(p % last) - static_cast<int64_t>(last / 2);
        if (std::llabs(off) <= static_cast<int64_t>(last >> 13)) {
            ++near;
            check(ma, mb);
        }
    }
    for (int i = 0; i < 100000; ++i) {
        uint64_t ma = kHidden | (random() % 16) << 35;  // 5 significant bits at most
        uint64_t mb = kHidden | (random() & kFractionBits);
        U128 p = static_cast<U128>(ma) * mb;
        U128 last = kOne128 << (BitLength(p) - 40);
        halves += p % last == last / 2 ? 1 : 0;
        check(ma, mb);
    }
    EXPECT_GE(near, 3000);
    EXPECT_GT(halves, 3000);
}

// A product used by a sum, a difference or a rounding has its range checked
// there: the results and faults are those of the product stored first. A
// kept product (KeptProduct) gives the same results and faults at each use.
TEST(RealAtTheEdges, ProductsInSumsAndRoundings) {
    Operands operands(10);
    std::vector<FaultCase> faults;
    int underflows = 0;
    ExitCodeOf([&] {
        for (int i = 0; i < kCases; ++i) {
            Real a = operands.Next(1, 255);
            Real b = operands.Next(1, 255);
            // The product's exponent near the top, near the bottom or inside.
            const int kTarget[] = {255, 1, 129};
            int target = kTarget[i % 3] + static_cast<int>(operands.Raw() % 9) - 4;
            b.Bytes[0] = static_cast<uint8_t>(std::clamp(target + 129 - a.Bytes[0], 1, 255));
            Result p = ReferenceProduct(a, b);
            Real c = operands.Partner(p.Error == 0 && p.Value.Bytes[0] != 0 ? p.Value : a);
            Real d = operands.Next(100, 160);
            Result q = ReferenceProduct(c, d);
            const real::KeptProduct kept(a * b);  // no fault here: it waits for each use
            if (p.Error != 0) {
                if (faults.size() < 30000) {
                    faults.push_back({[=] { sink = Real(a * b + c).Bytes[0]; }, p.Error});
                    faults.push_back({[=] { sink = Real(c - a * b).Bytes[0]; }, p.Error});
                    faults.push_back(
                        {[=] { sink = static_cast<uint8_t>(real::Round(a * b)); }, p.Error});
                    faults.push_back({[=] { sink = Real(kept.Use() + c).Bytes[0]; }, p.Error});
                    faults.push_back({[=] { sink = Real(c - kept.Use()).Bytes[0]; }, p.Error});
                    faults.push_back(
                        {[=] { sink = static_cast<uint8_t>(real::Round(kept.Use())); }, p.Error});
                }
                continue;
            }
            underflows += p.Value.Bytes[0] == 0 ? 1 : 0;
            ExpectSame(kept.Use(), p, " * (kept) ", a, b);
            Result sum = ReferenceSum(p.Value, c);
            Result difference = ReferenceSum(c, Negated(p.Value));
            Result both = q.Error != 0 ? q : ReferenceSum(p.Value, Negated(q.Value));
            IntegerResult rounded = ReferenceInteger(p.Value, true);
            if (sum.Error == 0) {
                ExpectSame(a * b + c, sum, " * b + ", a, c);
                ExpectSame(kept.Use() + c, sum, " * b (kept) + ", a, c);
            } else if (faults.size() < 30000) {
                faults.push_back({[=] { sink = Real(a * b + c).Bytes[0]; }, sum.Error});
                faults.push_back({[=] { sink = Real(kept.Use() + c).Bytes[0]; }, sum.Error});
            }
            if (difference.Error == 0) {
                ExpectSame(c - a * b, difference, " - a * ", c, b);
                ExpectSame(c - kept.Use(), difference, " - a * b (kept), b: ", c, b);
            } else if (faults.size() < 30000) {
                faults.push_back({[=] { sink = Real(c - a * b).Bytes[0]; }, difference.Error});
                faults.push_back({[=] { sink = Real(c - kept.Use()).Bytes[0]; }, difference.Error});
            }
            if (both.Error == 0) {
                ExpectSame(a * b - c * d, both, " * b - c * ", a, d);
            } else if (faults.size() < 30000) {
                faults.push_back({[=] { sink = Real(a * b - c * d).Bytes[0]; }, both.Error});
            }
            if (rounded.Error == 0) {
                ASSERT_EQ(real::Round(a * b), rounded.Value) << Hex(a) << " * " << Hex(b);
                ASSERT_EQ(real::Round(kept.Use()), rounded.Value) << Hex(a) << " * " << Hex(b);
            } else if (faults.size() < 30000) {
                faults.push_back(
                    {[=] { sink = static_cast<uint8_t>(real::Round(a * b)); }, rounded.Error});
            }
        }
    });
    EXPECT_GT(underflows, 1000);
    EXPECT_GT(faults.size(), 60u);
    ExpectFaults(faults);
}

}  // namespace
