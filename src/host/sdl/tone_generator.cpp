#include "host/sdl/tone_generator.hpp"

#include <algorithm>

namespace host::sdl {

ToneGenerator::ToneGenerator(int sample_rate)
    : sample_rate_(sample_rate),
      attack_samples_(std::max(1, sample_rate * kAttackMs / 1000)),
      release_samples_(std::max(1, sample_rate * kReleaseMs / 1000)) {}

bool ToneGenerator::NewestOpen() const {
    return count_ > 0 && !tones_[(first_ + count_ - 1) % kMaxTones].Stopped;
}

void ToneGenerator::Start(int tone_hz) {
    std::lock_guard lock(mutex_);
    if (NewestOpen()) {
        Newest().Stopped = true;
    }
    if (count_ == kMaxTones) {
        return;  // cannot happen while every tone waits out its pauses
    }
    ++count_;
    Newest() = Tone{tone_hz, 0, false};
}

void ToneGenerator::Extend(int delay_ms) {
    std::lock_guard lock(mutex_);
    if (NewestOpen() && delay_ms > 0) {
        Newest().LengthSamples += static_cast<int64_t>(delay_ms) * sample_rate_ / 1000;
    }
}

void ToneGenerator::Stop() {
    std::lock_guard lock(mutex_);
    if (NewestOpen()) {
        Newest().Stopped = true;
    }
}

bool ToneGenerator::Idle() const {
    std::lock_guard lock(mutex_);
    return count_ == 0;
}

void ToneGenerator::NextTone() {
    first_ = (first_ + 1) % kMaxTones;
    --count_;
    position_ = 0;
    attack_position_ = 0;
    release_position_ = -1;
    phase_ = 0;
}

void ToneGenerator::Generate(int16_t* out, int count) {
    std::lock_guard lock(mutex_);
    int i = 0;
    while (i < count) {
        if (count_ == 0) {
            break;
        }
        const Tone& tone = tones_[first_];
        if (release_position_ < 0 && position_ >= tone.LengthSamples) {
            // The length so far has played: release, whether or not the
            // speaker is off yet, so that audio generated ahead of real time
            // never makes the tone longer than the program's pauses.
            release_position_ = 0;
            release_from_ = static_cast<int>(std::min<int64_t>(attack_position_, attack_samples_));
        }
        int64_t level = std::min<int64_t>(attack_position_, attack_samples_);
        if (release_position_ >= release_samples_) {
            if (tone.Stopped) {
                NextTone();
                continue;
            }
            if (position_ >= tone.LengthSamples) {
                break;  // silent until the next pause or the end of the tone
            }
            // A further pause of the same tone: it sounds again.
            release_position_ = -1;
            attack_position_ = 0;
            continue;
        }
        if (release_position_ >= 0) {
            level = static_cast<int64_t>(release_from_) * (release_samples_ - release_position_) /
                    release_samples_;
            ++release_position_;
        } else {
            ++position_;
            ++attack_position_;
        }
        const bool high = 2 * phase_ < sample_rate_;
        const int64_t value = tone.ToneHz > 0 ? kAmplitude * level / attack_samples_ : 0;
        out[i++] = static_cast<int16_t>(high ? value : -value);
        phase_ += tone.ToneHz;
        while (phase_ >= sample_rate_) {
            phase_ -= sample_rate_;
        }
    }
    std::fill(out + i, out + count, int16_t{0});
}

}  // namespace host::sdl
