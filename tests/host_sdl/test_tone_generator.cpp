#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/sdl/tone_generator.hpp"

namespace host::sdl {
namespace {

constexpr int kRate = 48000;
constexpr int kAttack = kRate * ToneGenerator::kAttackMs / 1000;
constexpr int kRelease = kRate * ToneGenerator::kReleaseMs / 1000;

std::vector<int16_t> Take(ToneGenerator& tone, int count, int chunk = 512) {
    std::vector<int16_t> out(static_cast<size_t>(count));
    for (int at = 0; at < count; at += chunk) {
        tone.Generate(out.data() + at, std::min(chunk, count - at));
    }
    return out;
}

// First and one past the last sample that is not 0.
std::pair<int, int> Sounding(const std::vector<int16_t>& s) {
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        if (s[i] != 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return {first, last + 1};
}

// The program's beep: on, a 10 ms pause, off, all before the audio thread
// asks for anything; then the whole tone plays, in any buffer size.
TEST(ToneGenerator, StoppedToneStillPlaysItsWholeLength) {
    for (int chunk : {64, 441, 512, 4096}) {
        SCOPED_TRACE(chunk);
        ToneGenerator tone(kRate);
        tone.Start(1000);
        tone.Extend(10);
        tone.Stop();
        EXPECT_FALSE(tone.Idle());
        const auto s = Take(tone, 4096, chunk);
        EXPECT_TRUE(tone.Idle());
        const auto [first, end] = Sounding(s);
        // Position 0 of the attack is silent; 480 tone samples, then the release.
        EXPECT_EQ(first, 1);
        EXPECT_EQ(end, 480 + kRelease);
        // A 1000 Hz square: 24 samples up, 24 down, the full level after the attack.
        for (int i = kAttack; i < 480; ++i) {
            const int expected =
                (i % 48) < 24 ? ToneGenerator::kAmplitude : -ToneGenerator::kAmplitude;
            ASSERT_EQ(s[i], expected) << "sample " << i;
        }
    }
}

TEST(ToneGenerator, AttackAndReleaseRampWithoutAJump) {
    ToneGenerator tone(kRate);
    tone.Start(1000);
    tone.Extend(10);
    tone.Stop();
    const auto s = Take(tone, 1024);
    const int step = ToneGenerator::kAmplitude / kAttack + 1;
    for (int i = 1; i < 480 + kRelease + 1; ++i) {
        ASSERT_LE(std::abs(std::abs(s[i]) - std::abs(s[i - 1])), step) << "sample " << i;
    }
}

TEST(ToneGenerator, TonesPlayInOrderEachForItsPauses) {
    ToneGenerator tone(kRate);
    tone.Start(1000);
    tone.Extend(5);
    tone.Start(2000);  // stops the first
    tone.Extend(5);
    tone.Stop();
    tone.Start(500);  // still sounding when the audio side gets there
    tone.Extend(5);
    const auto s = Take(tone, 4800);
    // 240 samples of 1000 Hz (period 48), its release, 240 of 2000 Hz
    // (period 24), its release, 240 of 500 Hz (period 96), its release.
    EXPECT_GT(s[50], 0);
    EXPECT_LT(s[50 + 24], 0);
    const int second = 240 + kRelease;
    EXPECT_GT(s[second + 50], 0);
    EXPECT_LT(s[second + 50 + 12], 0);
    EXPECT_GT(s[second + 50 + 24], 0);
    const int third = second + 240 + kRelease;
    EXPECT_GT(s[third + 100], 0);
    EXPECT_LT(s[third + 100 + 48], 0);
    EXPECT_EQ(Sounding(s).second, third + 240 + kRelease);
    // Audio made ahead of the program's time never lengthens a tone; a
    // further pause makes it sound again, and only the stop ends it.
    EXPECT_FALSE(tone.Idle());
    tone.Extend(2);
    const auto more = Take(tone, 512);
    EXPECT_EQ(Sounding(more).second, 96 + kRelease);
    EXPECT_FALSE(tone.Idle());
    tone.Stop();
    Take(tone, 16);
    EXPECT_TRUE(tone.Idle());
}

TEST(ToneGenerator, SilentWithoutATone) {
    ToneGenerator tone(kRate);
    tone.Extend(10);  // a pause with the speaker off sounds nothing
    tone.Stop();
    const auto s = Take(tone, 1024);
    EXPECT_EQ(Sounding(s).first, -1);
}

}  // namespace
}  // namespace host::sdl
