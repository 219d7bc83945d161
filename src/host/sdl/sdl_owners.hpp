// Owners for the SDL library and its handles, and the one exception type of
// the window host's start-up. Everything SDL stays inside src/host/sdl/.
#pragma once

#include <SDL.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace host::sdl {

// A start-up failure (no display, no SDL); main reports it and exits with 1.
class SdlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// what, then SDL's own reason.
[[noreturn]] inline void ThrowSdlError(const std::string& what) {
    throw SdlError(what + ": " + SDL_GetError());
}

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

// One initialised SDL subsystem; SDL_Quit once the last one has gone.
class Subsystem {
  public:
    explicit Subsystem(Uint32 flags) : flags_(SDL_InitSubSystem(flags) == 0 ? flags : 0) {}
    ~Subsystem() {
        if (flags_ != 0) {
            SDL_QuitSubSystem(flags_);
            if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
                SDL_Quit();
            }
        }
    }
    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;
    bool Ok() const { return flags_ != 0; }

  private:
    Uint32 flags_;
};

// An open audio device.
class AudioDevice {
  public:
    AudioDevice() = default;
    explicit AudioDevice(SDL_AudioDeviceID id) : id_(id) {}
    ~AudioDevice() {
        if (id_ != 0) {
            SDL_CloseAudioDevice(id_);
        }
    }
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    SDL_AudioDeviceID Id() const { return id_; }

  private:
    SDL_AudioDeviceID id_ = 0;
};

}  // namespace host::sdl
