// The speaker as a sample stream. The program's side starts a tone, makes
// it longer by each pause it waits while the tone sounds, and stops it; the
// audio side plays every tone for exactly the length of those pauses, even
// when the tone was stopped before the audio side asked for a single
// sample, as a square wave with a short attack and a release after its
// length, so that it starts and ends without a click. Tones play one after
// the other in the order they were started.
//
// Both sides meet under one mutex; the audio side holds it for one buffer.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace host::sdl {

class ToneGenerator {
  public:
    explicit ToneGenerator(int sample_rate);

    // The program's side.
    void Start(int tone_hz);
    void Extend(int delay_ms);  // the sounding tone lasts delay_ms longer
    void Stop();

    // The audio side: the next count samples, mono.
    void Generate(int16_t* out, int count);

    // True when no tone is sounding or waiting to sound.
    bool Idle() const;

    static constexpr int kAmplitude = 6000;
    static constexpr int kAttackMs = 1;
    static constexpr int kReleaseMs = 1;

  private:
    struct Tone {
        int ToneHz;
        int64_t LengthSamples;  // grows with each pause while it sounds
        bool Stopped;
    };
    static constexpr int kMaxTones = 16;

    Tone& Newest() { return tones_[(first_ + count_ - 1) % kMaxTones]; }
    bool NewestOpen() const;
    void NextTone();

    const int sample_rate_;
    const int attack_samples_;
    const int release_samples_;
    mutable std::mutex mutex_;
    std::array<Tone, kMaxTones> tones_{};
    int first_ = 0;
    int count_ = 0;
    // Where the audio side stands in tones_[first_].
    int64_t position_ = 0;         // samples of its length played
    int64_t attack_position_ = 0;  // samples since it began to sound
    int release_position_ = -1;    // -1 until the release has begun
    int release_from_ = 0;         // the level the release starts at, in 1/attack steps
    int phase_ = 0;                // in 1/sample_rate of a period
};

}  // namespace host::sdl
