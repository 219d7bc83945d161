// The speaker through SDL audio: 48 kHz mono, a small device buffer, the
// samples made by a ToneGenerator on SDL's audio thread. Without an audio
// device the program runs silent.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>

#include "host/sdl/sdl_owners.hpp"
#include "host/sdl/tone_generator.hpp"

namespace host::sdl {

class Audio {
  public:
    Audio();  // never fails: no device means silence
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    void SpeakerOn(int tone_hz);
    void SpeakerOff();
    // Sleeps delay_ms of real time; a sounding tone lasts that much longer.
    void Pause(int delay_ms);

    static constexpr int kSampleRate = 48000;
    static constexpr int kBufferSamples = 512;  // about 11 ms

  private:
    static void Callback(void* self, Uint8* stream, int length_bytes);

    Subsystem subsystem_;
    std::unique_ptr<ToneGenerator> tone_;
    // Declared last so that it closes first: the callback stops before the
    // generator goes.
    std::optional<AudioDevice> device_;  // none: silent
};

}  // namespace host::sdl
