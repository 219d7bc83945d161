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
// The pieces, each in a header of its own and building on those before
// it: owners for SDL's handles (sdl_owners.hpp), the key map (key_map.hpp),
// the tone generator and the audio device (tone_generator.hpp, audio.hpp),
// the window (window.hpp), the title's words (status_title.hpp), where
// screenshots go and what they hold (screenshot.hpp), and the host that
// joins them (this one).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/sdl/audio.hpp"
#include "host/sdl/window.hpp"
#include "machine/dos_files.hpp"
#include "machine/host.hpp"
#include "machine/host_view.hpp"
#include "machine/screen.hpp"

namespace host::sdl {

struct Options {
    // AFFINE_DEMO_SCALE: first size 640N x 480N, scaled by whole numbers;
    // 0 (default): by the desktop's size, sharp scaling.
    int WindowScale = 0;
    bool Timing = false;  // AFFINE_DEMO_TIMING=1: timestamps (keys, presents, idle) on stderr
};

// Options from the environment.
Options OptionsFromEnvironment();

// Seconds on the monotonic clock, as the timing lines print them.
double MonotonicSeconds();

class SdlHost : public machine::Host {
  public:
    // Throws SdlError when no window can be opened.
    explicit SdlHost(const Options& options);

    void WaitForInput(machine::HostView& machine) override;
    uint8_t ShiftFlags() override;
    void SpeakerOn(int tone_hz) override;
    void SpeakerOff() override;
    void Pause(int delay_ms) override;
    // No picture to show, and where it was looked for: said once on
    // standard error, and in the title until a picture is shown.
    void FileNotFound(std::string_view name, const std::filesystem::path& directory) override;

    // A picture file dropped on the window is served through files as the
    // program's "my.pcx" and shown at once, as Space shows it; one that
    // cannot be read changes nothing, and the title and standard error say
    // why. Without files, drops are ignored.
    void ServeDropsTo(machine::DosFiles& files) { drop_files_ = &files; }

  private:
    void SyncClock(machine::HostView& machine);
    void Present(machine::HostView& machine);
    // True when the event delivered a keystroke or a break request.
    bool HandleEvent(machine::HostView& machine, const SDL_Event& event);
    bool HandleKeyDown(machine::HostView& machine, const SDL_KeyboardEvent& key);
    bool HandleDrop(machine::HostView& machine, const char* file);
    // The window title says note for a few seconds.
    void NoteInTitle(const std::string& note);
    void Screenshot(const machine::HostView& machine);
    // Milliseconds until something on the screen changes by itself, or -1.
    int WaitTimeout(const machine::HostView& machine) const;

    Options options_;
    Window window_;  // SDL's video first: audio and events depend on it
    Audio audio_;
    Uint64 start_ticks_;
    machine::Screen screen_;
    bool shown_once_ = false;
    bool idle_logged_ = false;      // the timing line "idle" went out since the last key
    int next_capture_ = 1;          // the screenshots' numbers are free from here on
    Uint64 title_until_ticks_ = 0;  // the title shows a note until then; 0: none
    machine::DosFiles* drop_files_ = nullptr;
    bool told_no_picture_ = false;
    // What the program looked for and did not find when it last loaded
    // the picture (empty: the picture is shown); the title says it.
    std::string missing_name_;
    std::filesystem::path missing_in_;
    std::string title_;  // the status the title shows, when no note is up
};

}  // namespace host::sdl
