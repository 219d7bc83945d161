// The window host: the program's screen in a window, the keyboard by key
// position, the speaker through SDL audio.
//
// The program's key reader blocks in WaitForInput. There the host brings
// the machine's clock up to real time, presents the screen if the picture
// changed, and turns every pending SDL event into keystrokes in the
// machine's buffer, in order; with nothing to deliver it sleeps in
// SDL_WaitEventTimeout until the next event or the next change of blinking
// text. Keys pressed while the program is busy wait in SDL's queue.
//
// The pieces, each building on those before it: owners for SDL's handles,
// the key map, the tone generator and the audio device, the window, and
// the host that joins them.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "machine/host_view.hpp"
#include "machine/keyboard_layout.hpp"
#include "machine/screen.hpp"

namespace host::sdl {

// ------------------------------------------------------------------------
// Owners for the SDL library and its handles, and the one exception type of
// the window host's start-up. Everything SDL stays inside src/host/sdl/.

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

// ------------------------------------------------------------------------
// Keys by position: an SDL scancode and the modifiers held give the BIOS
// keystroke that the same key of a US keyboard gives, whatever layout the
// desktop uses. A few combinations belong to the window instead.

enum class WindowKey {
    None,              // the key goes to the program
    ToggleFullscreen,  // Alt+Enter (either Enter), F11 with any modifiers
    Screenshot,        // Ctrl+F5
    Break,             // Ctrl+Break (Ctrl+Pause), or Ctrl+ScrollLock
};

// What the window does with this key press; None hands it to the program.
WindowKey WindowKeyOf(SDL_Scancode code, Uint16 mod);

// The PC key at this position, if it is one that gives keystrokes.
std::optional<machine::Key> KeyOf(SDL_Scancode code);

// The keystroke the BIOS would buffer for this key press, if any (a lone
// modifier, Ctrl with a digit, Alt with punctuation and the like give none).
// mod: SDL's modifier state, KMOD_NUM and KMOD_CAPS included. The keypad
// gives its digits while NumLock is on; while it is off it gives the grey
// keys' keystrokes, Shift or not, so Shift with a keypad arrow resizes.
std::optional<machine::Keystroke> KeystrokeOf(SDL_Scancode code, Uint16 mod);

// ------------------------------------------------------------------------
// The speaker as a sample stream. The program's side starts a tone, makes
// it longer by each pause it waits while the tone sounds, and stops it; the
// audio side plays every tone for exactly the length of those pauses, even
// when the tone was stopped before the audio side asked for a single
// sample, as a square wave with a short attack and a release after its
// length, so that it starts and ends without a click. Tones play one after
// the other in the order they were started.
//
// Both sides meet under one mutex; the audio side holds it for one buffer.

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

// ------------------------------------------------------------------------
// The speaker through SDL audio: 48 kHz mono, a small device buffer, the
// samples made by a ToneGenerator on SDL's audio thread. Without an audio
// device the program runs silent.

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

// ------------------------------------------------------------------------
// The window: the machine's screen as a streaming texture, scaled by whole
// numbers and letterboxed in black.
//
// Graphics (640x480, square pixels) is copied with nearest neighbour at the
// largest whole scale that fits. Text (720x400) is shown at 4:3: its height
// is a whole multiple, its width 4/3 of that height; it is first scaled up
// by whole numbers with nearest neighbour into a texture at least as wide
// as the target, then scaled down to the target with one linear step, which
// keeps the glyphs sharp without uneven columns. Blinking text alternates
// between two pictures, so the last two prescaled pictures are kept and a
// blink costs only the linear step.

struct Placement {
    SDL_Rect Target;     // where the picture lands in the window's output
    int PrescaleWidth;   // 0: the texture goes straight to Target, nearest neighbour
    int PrescaleHeight;  // otherwise: nearest into this size, then linear to Target
};

// Where a width x height picture whose pixels have the shape
// aspect_x:aspect_y lands in an output of output_width x output_height.
Placement PlaceScreen(int width, int height, int aspect_x, int aspect_y, int output_width,
                      int output_height);

// The first window is 640x480 times this: the largest whole multiple that
// fits three quarters of the desktop, at least 1.
int FirstWindowScale(int desktop_width, int desktop_height);

inline constexpr int kMinWindowWidth = 640;
inline constexpr int kMinWindowHeight = 480;

class Window {
  public:
    // scale: the first size is 640*scale x 480*scale; 0 chooses by the
    // desktop. Throws SdlError when no window can be opened.
    explicit Window(int scale);

    // Presents screen unless it is what the window shows already and
    // nothing asked for a repaint. True when it presented.
    bool Show(const machine::Screen& screen);

    // Window events that need a repaint, or lost textures.
    void HandleWindowEvent(const SDL_Event& event);

    void ToggleFullscreen();
    // How soon the host should look at events again without one arriving
    // (-1: no need): after a fullscreen switch the window manager's answer
    // may not wake the event wait.
    int PollWithinMs() const;
    void SetTitle(const char* title);
    Uint32 Id() const { return SDL_GetWindowID(window_.get()); }

  private:
    // A prescaled picture and what it shows.
    struct Prescaled {
        TexturePtr Texture;
        int Width = 0;
        int Height = 0;
        bool Valid = false;
        std::vector<uint8_t> Pixels;
        std::array<std::array<uint8_t, 3>, 16> Palette{};
    };

    SDL_Texture* ScreenTexture(int width, int height);
    // The screen prescaled to width x height, made now if it is not kept.
    SDL_Texture* PrescaledScreen(const machine::Screen& screen, int width, int height);
    void Upload(SDL_Texture* texture, const machine::Screen& screen);

    Subsystem video_;
    WindowPtr window_;
    RendererPtr renderer_;
    TexturePtr graphics_texture_;  // 640x480
    TexturePtr text_texture_;      // 720x400
    std::array<Prescaled, 2> prescaled_;
    int last_prescaled_ = 0;      // the one used last; the other is replaced first
    bool prescale_works_ = true;  // false if the renderer has no render targets
    bool repaint_ = true;
    Uint64 settle_until_ticks_ = 0;  // look at events often until then
    // What the window shows now; the screen texture of its size holds it.
    int shown_width_ = 0;
    std::vector<uint8_t> shown_pixels_;
    std::array<std::array<uint8_t, 3>, 16> shown_palette_{};
};

// ------------------------------------------------------------------------
// The host.

struct Options {
    int WindowScale = 0;  // AFFINE_DEMO_SCALE: first size 640N x 480N; 0 (default) by the desktop
    bool Timing = false;  // AFFINE_DEMO_TIMING=1: timestamps (keys, presents, idle) on stderr
};

// Options from the environment.
Options OptionsFromEnvironment();

// Seconds on the monotonic clock, as the timing lines print them.
double MonotonicSeconds();

// capture/imageNNNN.png under directory: the first number not taken yet,
// from first_number on.
std::filesystem::path NextCapturePath(const std::filesystem::path& directory, int& first_number);

class SdlHost : public Host {
  public:
    // Throws SdlError when no window can be opened.
    explicit SdlHost(const Options& options);

    void WaitForInput(machine::HostView& machine) override;
    uint8_t ShiftFlags() override;
    void SpeakerOn(int tone_hz) override;
    void SpeakerOff() override;
    void Pause(int delay_ms) override;

  private:
    void SyncClock(machine::HostView& machine);
    void Present(machine::HostView& machine);
    // True when the event delivered a keystroke or a break request.
    bool HandleEvent(machine::HostView& machine, const SDL_Event& event);
    bool HandleKeyDown(machine::HostView& machine, const SDL_KeyboardEvent& key);
    void Screenshot(const machine::HostView& machine);
    // Milliseconds until something on the screen changes by itself, or -1.
    int WaitTimeout(const machine::HostView& machine) const;

    Options options_;
    Window window_;  // SDL's video first: audio and events depend on it
    Audio audio_;
    Uint64 start_ticks_;
    machine::Screen screen_;
    bool shown_once_ = false;
    bool idle_logged_ = false;  // the timing line "idle" went out since the last key
    int next_capture_ = 1;
    Uint64 title_until_ticks_ = 0;  // the title shows a note until then; 0: none
};

}  // namespace host::sdl
