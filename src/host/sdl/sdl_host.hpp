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
// At each wait the host also reads the explained state (host/explained.hpp)
// and, while the panel is on, draws it beside the screen with the ghost over
// it; slow motion replays the last transfer in the window alone, and any key
// ends it.
//
// The mouse's gestures on the frame (pointer.hpp) become the program's
// own keys. They go into the machine's buffer as keyboard keys do, one at
// a time, so that the Shift of a Shift+arrow holds while the program
// handles that key; a burst of them is handed over before the next
// present.
//
// The pieces, each in a header of its own and building on those before
// it: owners for SDL's handles (sdl_owners.hpp), the key map (key_map.hpp),
// the tone generator and the audio device (tone_generator.hpp, audio.hpp),
// the window (window.hpp), the mouse (pointer.hpp), the title's words
// (status_title.hpp), where screenshots go and what they hold
// (screenshot.hpp), and the host that joins them (this one).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/explained.hpp"
#include "host/explained_draw.hpp"
#include "host/gestures.hpp"
#include "host/sdl/audio.hpp"
#include "host/sdl/pointer.hpp"
#include "host/sdl/window.hpp"
#include "host/session/replay.hpp"
#include "host/session/session.hpp"
#include "host/session_file.hpp"
#include "machine/dos_files.hpp"
#include "machine/host.hpp"
#include "machine/host_view.hpp"
#include "machine/machine.hpp"
#include "machine/screen.hpp"

namespace host::sdl {

struct Options {
    // AFFINE_DEMO_SCALE: first size 640N x 480N, scaled by whole numbers;
    // 0 (default): by the desktop's size, sharp scaling.
    int WindowScale = 0;
    // AFFINE_DEMO_TIMING=1: timestamps (keys, presents, idle) on stderr, and
    // the keys of each gesture as a key script.
    bool Timing = false;
    // AFFINE_DEMO_PANEL: 1 shows the panel from the start, 0 not; unset
    // (-1, the default): when the window opens wide enough for it.
    int Panel = -1;
};

// Options from the environment.
Options OptionsFromEnvironment();

// Seconds on the monotonic clock, as the timing lines print them.
double MonotonicSeconds();

class SdlHost : public machine::Host {
  public:
    // Throws SdlError when no window can be opened.
    explicit SdlHost(const Options& options);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void WaitForInput(machine::HostView& machine) override;
    uint8_t ShiftFlags() override;
    void SpeakerOn(int tone_hz) override;
    void SpeakerOff() override;
    void Pause(int delay_ms) override;
    // While the program reads its picture: closing the window or SIGTERM
    // (which SDL queues as a quit) ends the run at once, with 0 as closing
    // does; every other event waits in the queue for the next wait.
    void Busy() override;
    // No picture to show, and where it was looked for: said once on
    // standard error, and in the title until a picture is shown.
    void FileNotFound(std::string_view name, const std::filesystem::path& directory) override;
    // And the same, once, of a picture there that cannot be read.
    void FileNotReadable(std::string_view name, const std::filesystem::path& path,
                         std::string_view why) override;

    // The machine the program runs on: the session is kept over it, and a
    // picture file dropped on the window is served through its files as
    // the program's "my.pcx" and shown at once, as Space shows it; one that
    // cannot be read changes nothing, and the title and standard error say
    // why. A dropped session (a .keys file, or a zip of one and its
    // pictures) is played at once and goes on from where it ends. Without a
    // machine, drops are ignored.
    void Attach(machine::Machine& machine);
    // The picture the program is served from the start, as the command line's.
    void StartPicture(const std::filesystem::path& file, session::PcxBytes pcx);
    // A session to open at the first wait (the command line's).
    void OpenAtStart(OpenedSession opened, std::string name);

    session::Session& Session() { return session_; }

  private:
    uint8_t LiveShiftFlags();
    void SyncClock(machine::HostView& machine);
    void Present(machine::HostView& machine);
    // True when the event delivered a keystroke or a break request.
    bool HandleEvent(machine::HostView& machine, const SDL_Event& event);
    bool HandleKeyDown(machine::HostView& machine, const SDL_KeyboardEvent& key);
    bool HandleDrop(machine::HostView& machine, const char* file);
    // Plays an opened session; true when a key went in for it (on the
    // title screen, which the session's end then replaces).
    bool Open(machine::HostView& machine, OpenedSession opened, const std::string& name);
    // Where screenshots go, and saved sessions beside them.
    static std::filesystem::path CaptureFolder();
    void UndoOrRedo(bool undo);
    void SaveSession();
    // The window title says note for a few seconds.
    void NoteInTitle(const std::string& note);
    void Screenshot(const machine::HostView& machine);
    // Milliseconds until something on the screen changes by itself, or -1.
    int WaitTimeout(const machine::HostView& machine) const;
    // The panel's pixels and the overlay from the explained state (or the
    // replay), for the window to show.
    void UpdateDecor();
    void TogglePanel();
    void StartSlowMotion();
    void ChangeSpeed(int by);
    // Any key but slow motion's own ends the replay.
    void EndSlowMotion();
    void TakePointer(const SDL_Event& event);
    // Hands the machine the next key of a gesture, if there is one.
    bool DeliverGestureKey(machine::HostView& machine);

    Options options_;
    Window window_;  // SDL's video first: audio and events depend on it
    Audio audio_;
    Uint64 start_ticks_;
    machine::Screen screen_;
    bool shown_once_ = false;
    bool idle_logged_ = false;      // the timing line "idle" went out since the last key
    int next_capture_ = 1;          // the screenshots' numbers are free from here on
    Uint64 title_until_ticks_ = 0;  // the title shows a note until then; 0: none
    machine::Machine* machine_ = nullptr;
    session::Session session_;
    // A session played while the title screen waited: the key loop takes
    // over its end at the next wait.
    session::HeldReplay held_;
    std::optional<OpenedSession> open_at_start_;
    std::string open_at_start_name_;
    bool changed_ = false;  // the screen changed under the wait: show it before waiting on
    bool told_no_picture_ = false;
    bool told_unreadable_ = false;
    Uint64 busy_polled_ticks_ = 0;  // when Busy last looked at the events
    // What the program looked for and did not find when it last loaded
    // the picture (empty: the picture is shown); the title says it.
    std::string missing_name_;
    std::filesystem::path missing_in_;
    std::string title_;  // the status the title shows, when no note is up
    Explainer explainer_;
    ExplainedState explained_;
    bool panel_stale_ = true;  // the panel's pixels do not show explained_ yet
    int panel_rows_ = 0;
    std::vector<uint32_t> panel_pixels_;
    SlowMotion slow_motion_;
    Pointer pointer_;
    std::optional<Overlay> handles_;  // the frame's handles the window was last given
    std::deque<gestures::ProgramKey> gesture_keys_;  // still to hand over
    // The shift flags of the gesture key handed over last, while the
    // program handles it; none: the keyboard's own.
    std::optional<uint8_t> gesture_shift_;
};

}  // namespace host::sdl
