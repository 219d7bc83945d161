#include "host/sdl/audio.hpp"

#include <cstdio>

#if AFFINE_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace host::sdl {

namespace {

#if AFFINE_HAVE_ALSA
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

// Without a sound device libasound, which SDL loads, writes lines of its own
// before SDL gives up; the program's one line "no sound: ..." says it all.
Uint32 QuietAudioInit() {
#if AFFINE_HAVE_ALSA
    snd_lib_error_set_handler(&IgnoreAlsaError);
#endif
    return SDL_INIT_AUDIO;
}

}  // namespace

Audio::Audio() : subsystem_(QuietAudioInit()) {
    if (!subsystem_.Ok()) {
        std::fprintf(stderr, "affine-demo: no sound: %s\n", SDL_GetError());
        return;
    }
    // The generator's rate is fixed before the device exists; SDL converts
    // if the device wants another.
    tone_ = std::make_unique<ToneGenerator>(kSampleRate);
    if (!Open()) {
        std::fprintf(stderr, "affine-demo: no sound: %s\n", SDL_GetError());
        return;
    }
    have_sound_ = true;
}

bool Audio::Open() {
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = &Audio::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        return false;
    }
    // The generator is set up; from here the callback may run.
    device_.emplace(id);
    SDL_PauseAudioDevice(id, 0);
    silent_since_ticks_ = SDL_GetTicks64();
    return true;
}

void Audio::Rest() {
    if (device_ && tone_->Idle() && SDL_GetTicks64() >= silent_since_ticks_ + kRestMs) {
        device_.reset();
    }
}

int Audio::RestInMs() const {
    if (!device_) {
        return -1;
    }
    const Uint64 now = SDL_GetTicks64();
    const Uint64 due = silent_since_ticks_ + kRestMs;
    return due > now ? static_cast<int>(due - now) : 1;
}

void Audio::Callback(void* self, Uint8* stream, int length_bytes) {
    auto* audio = static_cast<Audio*>(self);
    audio->tone_->Generate(reinterpret_cast<int16_t*>(stream),
                           length_bytes / static_cast<int>(sizeof(int16_t)));
}

void Audio::SpeakerOn(int tone_hz) {
    if (have_sound_ && !device_ && !Open()) {
        have_sound_ = false;  // the device has gone: silent from here on
    }
    if (device_) {
        tone_->Start(tone_hz);
    }
}

void Audio::SpeakerOff() {
    if (device_) {
        tone_->Stop();
        silent_since_ticks_ = SDL_GetTicks64();
    }
}

void Audio::Pause(int delay_ms) {
    if (delay_ms <= 0) {
        return;
    }
    if (device_) {
        tone_->Extend(delay_ms);
    }
    SDL_Delay(static_cast<Uint32>(delay_ms));
}

}  // namespace host::sdl
