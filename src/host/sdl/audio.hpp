// The speaker through SDL audio: 48 kHz mono, a small device buffer, the
// samples made by a ToneGenerator on SDL's audio thread. Without an audio
// device the program runs silent.
//
// An open device keeps SDL's audio thread waking for every buffer, silent
// or not; so after kRestMs without a tone the device is closed, and the
// next tone opens it again.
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

    // Closes the device once it has been silent for kRestMs.
    void Rest();
    // Milliseconds until Rest has something to do; -1: never.
    int RestInMs() const;

    static constexpr int kSampleRate = 48000;
    static constexpr int kBufferSamples = 512;  // about 11 ms
    static constexpr int kRestMs = 5000;

  private:
    static void Callback(void* self, Uint8* stream, int length_bytes);
    // Opens the device; false (with SDL's reason in SDL_GetError) if none.
    bool Open();

    Subsystem subsystem_;
    std::unique_ptr<ToneGenerator> tone_;
    bool have_sound_ = false;        // a device opened once: the program is not silent
    Uint64 silent_since_ticks_ = 0;  // the last tone's end, or the device's opening
    // Declared last so that it closes first: the callback stops before the
    // generator goes.
    std::optional<AudioDevice> device_;  // none: silent
};

}  // namespace host::sdl
