// The wait of the key reader: clock, present, events, sleep. See
// sdl_host.hpp for how the pieces meet.
#include "host/sdl/sdl_host.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "control/control.hpp"
#include "host/explained_text.hpp"
#include "host/sdl/key_map.hpp"
#include "host/sdl/screenshot.hpp"
#include "host/sdl/status_title.hpp"
#include "host/served_picture.hpp"
#include "machine/keyboard_layout.hpp"
#include "machine/pc.hpp"
#include "picture_import/picture_import.hpp"

namespace host::sdl {

namespace {

// How long a note stays in the title before the status title comes back.
constexpr Uint64 kTitleNoteMs = 3000;

// A negative detail means there is none, so zero is still printed. The times come from
// MonotonicSeconds, so the lines can be subtracted from one another.
void LogTiming(bool on, const char* what, int detail = -1) {
    if (!on) {
        return;
    }
    if (detail >= 0) {
        std::fprintf(stderr, "affine-demo: timing %s %.6f %d\n", what, MonotonicSeconds(), detail);
    } else {
        std::fprintf(stderr, "affine-demo: timing %s %.6f\n", what, MonotonicSeconds());
    }
}

using gestures::FrameOf;

}  // namespace

// The steady clock never jumps when the wall clock is set. Its zero point is arbitrary, so only
// differences between two calls mean anything.
double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// An unset or empty scale or panel keeps its default, and a bad one is reported and ignored. The
// timing variable is simpler: once it is set, "1" turns timing on and anything else turns it off,
// without a message.
Options OptionsFromEnvironment() {
    Options options;
    if (const char* scale = std::getenv("AFFINE_DEMO_SCALE"); scale != nullptr && *scale != 0) {
        char* end = nullptr;
        const long n = std::strtol(scale, &end, 10);
        // The end check refuses trailing characters: "4x" stops at the x and is ignored. A number
        // too large for a long comes back as the largest long and fails the upper limit.
        if (*end == 0 && n >= 1 && n <= 16) {
            options.WindowScale = static_cast<int>(n);
        } else {
            std::fprintf(stderr, "affine-demo: ignoring AFFINE_DEMO_SCALE=%s (want 1 to 16)\n",
                         scale);
        }
    }
    if (const char* timing = std::getenv("AFFINE_DEMO_TIMING"); timing != nullptr) {
        options.Timing = std::string(timing) == "1";
    }
    if (const char* panel = std::getenv("AFFINE_DEMO_PANEL"); panel != nullptr && *panel != 0) {
        if (std::string(panel) == "0" || std::string(panel) == "1") {
            options.Panel = *panel - '0';
        } else {
            std::fprintf(stderr, "affine-demo: ignoring AFFINE_DEMO_PANEL=%s (want 0 or 1)\n",
                         panel);
        }
    }
    return options;
}

// start_ticks_ is the zero of the machine's clock, which SyncClock measures from. The explainer's
// address is handed to the control code, so the host must stay where it is until its destructor
// takes that address back.
SdlHost::SdlHost(const Options& options)
    : options_(options),
      window_(options.WindowScale, options.Panel),
      start_ticks_(SDL_GetTicks64()) {
    // The transfers' pixels are followed only while the panel shows.
    explainer_.SetRecording(window_.PanelShown() ? Explainer::Recording::Replay
                                                 : Explainer::Recording::Frames);
    control::WatchTransfers(&explainer_);
}

SdlHost::~SdlHost() {
    // Withdraws the pointer to explainer_ before that member is destroyed; otherwise a later
    // transfer would reach a dead object.
    control::WatchTransfers(nullptr);
}

void SdlHost::SyncClock(machine::HostView& machine) {
    // Pauses advance the machine's clock too; it never goes back.
    machine.AdvanceClockTo(static_cast<int64_t>(SDL_GetTicks64() - start_ticks_));
}

// Brings the panel and the overlay up to date before the window shows a picture. During a replay
// the panel is drawn at every call, as its progress lines change; otherwise only when its content
// or row count changed or the window reports it lost, since a redraw means new lines, pixels and
// texture.
void SdlHost::UpdateDecor() {
    // The frame's handles, while the mouse is at the frame or holds it.
    const control::Status status = control::CurrentStatus();
    // Kept in handles_ so that WaitForInput can compare it with a fresh answer and see whether
    // another redraw is due before it sleeps.
    handles_ = pointer_.OverlayFor(FrameOf(status), status.InKeyLoop);
    if (!window_.PanelShown()) {
        window_.SetOverlay(handles_.value_or(Overlay{}));
        return;
    }
    const int rows = window_.PanelRows();
    if (slow_motion_.Active()) {
        // The replay's progress on top, changing as it goes.
        std::vector<PanelLine> lines =
            SlowMotionLines(slow_motion_.SamplesDone(), slow_motion_.SampleCount(),
                            slow_motion_.SpeedStep(), slow_motion_.SamplesPerSecond());
        const std::vector<PanelLine> rest = PanelLines(explained_);
        lines.insert(lines.end(), rest.begin(), rest.end());
        DrawPanel(lines, kPanelColumns, rows, panel_pixels_);
        window_.SetPanel(panel_pixels_, rows);
        panel_rows_ = rows;
        panel_stale_ = true;  // without the replay's lines once it ends
    } else if (panel_stale_ || rows != panel_rows_ || window_.PanelLost()) {
        // One panel update: its lines, their pixels, the texture.
        const double start = options_.Timing ? MonotonicSeconds() : 0;
        DrawPanel(PanelLines(explained_), kPanelColumns, rows, panel_pixels_);
        window_.SetPanel(panel_pixels_, rows);
        panel_rows_ = rows;
        panel_stale_ = false;
        if (options_.Timing) {
            // Seconds to whole microseconds: 0.0025 is logged as 2500.
            LogTiming(true, "panel-us", static_cast<int>((MonotonicSeconds() - start) * 1e6));
        }
    }
    // A replay shows its own picture, so its marks stand alone; the handles belong to the
    // program's frame and are added only to the ghost overlay.
    Overlay overlay = slow_motion_.Active() ? slow_motion_.Marks() : GhostOverlay(explained_);
    if (handles_ && !slow_motion_.Active()) {
        overlay.Lines.insert(overlay.Lines.end(), handles_->Lines.begin(), handles_->Lines.end());
        overlay.Marks.insert(overlay.Marks.end(), handles_->Marks.begin(), handles_->Marks.end());
    }
    window_.SetOverlay(overlay);
}

void SdlHost::Present(machine::HostView& machine) {
    // Advance comes before UpdateDecor, so that the progress lines and marks match the picture
    // shown. When it returns false, the same call goes on to the program's own screen.
    if (slow_motion_.Active() && slow_motion_.Advance(static_cast<int64_t>(SDL_GetTicks64()))) {
        UpdateDecor();
        window_.Show(slow_motion_.Picture());
        return;
    }
    UpdateDecor();
    // screen_ is also what TakePointer passes on, so mouse positions are worked out against the
    // screen last rendered here.
    machine.Render(screen_, machine::BlinkPhase::FromClock);
    if (window_.Show(screen_)) {
        LogTiming(options_.Timing, shown_once_ ? "present" : "first-present");
        shown_once_ = true;
    }
}

// The time to the earliest of several deadlines, in milliseconds, or -1 to sleep until an event
// comes. Each source answers with a negative number when it has no deadline, and must not be
// allowed to win the minimum: with no change due, a poll in 200 and a replay running, the result
// is 16.
int SdlHost::WaitTimeout(const machine::HostView& machine) const {
    int timeout = -1;
    if (const int64_t next_ms = machine.NextChangeMs(); next_ms >= 0) {
        // A deadline already reached must give 1, as a negative difference would read as no limit
        // at all. With the clock at 1000, a change at 1250 gives 250 and one at 990 gives 1.
        timeout = static_cast<int>(std::max<int64_t>(1, next_ms - machine.ClockMs()));
    }
    if (const int poll = window_.PollWithinMs(); poll >= 0) {
        timeout = timeout < 0 ? poll : std::min(timeout, poll);
    }
    if (const int rest = audio_.RestInMs(); rest >= 0) {
        timeout = timeout < 0 ? rest : std::min(timeout, rest);
    }
    if (slow_motion_.Active()) {
        // About sixty pictures a second.
        constexpr int kReplayFrameMs = 16;
        timeout = timeout < 0 ? kReplayFrameMs : std::min(timeout, kReplayFrameMs);
    }
    if (title_until_ticks_ != 0) {
        const Uint64 now = SDL_GetTicks64();
        // The ticks are unsigned, so the comparison comes first: subtracting a later time would
        // wrap round to a huge number.
        const int left = now >= title_until_ticks_ ? 1 : static_cast<int>(title_until_ticks_ - now);
        timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    return timeout;
}

// Only the address is kept, so the machine must outlive its use here. Until this call machine_ is
// null, and key handling then leaves the session out.
void SdlHost::Attach(machine::Machine& machine) {
    machine_ = &machine;
    session_.Attach(machine);
}

void SdlHost::StartPicture(const std::filesystem::path& file, session::PcxBytes pcx) {
    session_.StartPicture(file.filename().string(), std::move(pcx));
}

// Only stores the session: Open needs the machine, which the first WaitForInput brings along.
void SdlHost::OpenAtStart(OpenedSession opened, std::string name) {
    open_at_start_ = std::move(opened);
    open_at_start_name_ = std::move(name);
}

void SdlHost::TakePointer(const SDL_Event& event) {
    const control::Status status = control::CurrentStatus();
    pointer_.Take(event, window_, screen_, FrameOf(status), status.InKeyLoop);
}

// Hands over at most one key a call and returns whether it did. If one step of a drag gives three
// keys, they go out over three waits, and only the next call after those asks the pointer for
// more.
bool SdlHost::DeliverGestureKey(machine::HostView& machine) {
    if (gesture_keys_.empty() && pointer_.Pending()) {
        // Every key handed over so far has been handled: the frame is the
        // one the gesture goes on from.
        const control::Status status = control::CurrentStatus();
        const std::vector<gestures::ProgramKey> keys =
            pointer_.Next(FrameOf(status), status.InKeyLoop);
        if (!keys.empty() && options_.Timing) {
            std::fprintf(stderr, "affine-demo: timing gesture %.6f %s\n", MonotonicSeconds(),
                         gestures::ScriptOf(keys).c_str());
        }
        gesture_keys_.assign(keys.begin(), keys.end());
    }
    if (gesture_keys_.empty()) {
        return false;
    }
    const gestures::KeyFacts& key = gestures::FactsOf(gesture_keys_.front());
    gesture_keys_.pop_front();
    // The dereference counts on every gesture key having a keystroke.
    const machine::Keystroke keystroke = *machine::KeystrokeOf(key.Key, {.Shift = key.Shift});
    const uint8_t flags = key.Shift ? machine::kLeftShiftFlag : 0;
    EndSlowMotion();
    // The session is told of the key before the machine receives it, as in HandleKeyDown.
    if (machine_ != nullptr) {
        session_.Key(keystroke, flags);
    }
    machine.PushKey(keystroke);
    // Stands until the next WaitForInput clears it, so that ShiftFlags answers with this key's
    // Shift however the real keys are held.
    gesture_shift_ = flags;
    return true;
}

// Blocks until the program has something to act on: a key, a break, or a session held for it. Each
// turn syncs the clock, hands over gesture keys, presents, sets the title, handles queued events,
// and sleeps only when none of these left work to do.
void SdlHost::WaitForInput(machine::HostView& machine) {
    // The gesture key handed over last, if any, has been handled.
    gesture_shift_.reset();
    // Open leaves a replay in held_ when the program was outside its key loop; this wait is where
    // it is taken up, before the program's state is read below.
    held_.TakeOverIfHeld(*machine_, session_);
    if (open_at_start_) {
        OpenedSession opened = std::move(*open_at_start_);
        // Moving from an optional leaves it engaged, so without the reset the session would be
        // opened again at every wait.
        open_at_start_.reset();
        if (Open(machine, std::move(opened), open_at_start_name_)) {
            return;
        }
    }
    // The program's state as the keys so far have left it.
    explained_ = explainer_.Update(control::CurrentStatus());
    panel_stale_ = true;
    for (;;) {
        SyncClock(machine);
        // Before Present, so that keys already worked out do not wait for a redraw, and before
        // SDL's queue, so that typed keys do not cut into a step of the drag.
        if (DeliverGestureKey(machine)) {
            idle_logged_ = false;
            return;
        }
        Present(machine);
        if (title_until_ticks_ != 0 && SDL_GetTicks64() >= title_until_ticks_) {
            title_until_ticks_ = 0;
            // The note replaced the title without touching title_. Clearing it makes the
            // comparison below differ, so the status title is set again even if it is the same as
            // before the note.
            title_.clear();
        }
        if (title_until_ticks_ == 0) {
            // What the next key does, once the keys so far are handled.
            std::string title = missing_name_.empty() ? StatusTitle(control::CurrentStatus())
                                                      : NoPictureTitle(missing_name_, missing_in_,
                                                                       control::CurrentStatus());
            if (title != title_) {
                window_.SetTitle(title.c_str());
                title_ = std::move(title);
            }
        }
        // One key per wait: the session knows which key the program
        // handles, and the Shift it reads is that key's. The others wait in
        // SDL's queue, in order.
        changed_ = false;
        SDL_Event event;
        while (!changed_ && SDL_PollEvent(&event)) {
            if (HandleEvent(machine, event)) {
                idle_logged_ = false;
                return;
            }
        }
        if (changed_) {
            continue;  // an undo, a redo or an opened session: shown first
        }
        {
            // The events just polled may have moved the mouse or queued a gesture after Present
            // ran. Sleeping now would leave the handles out of date until something else woke the
            // loop.
            const control::Status status = control::CurrentStatus();
            if (pointer_.Pending() ||
                pointer_.OverlayFor(FrameOf(status), status.InKeyLoop) != handles_) {
                continue;  // keys to work out, or handles to show or hide first
            }
        }
        audio_.Rest();
        // Logged once for each stretch of idling: waking for a timer or a mouse move does not log
        // it again, while a key handed over rearms it.
        if (!idle_logged_) {
            // Every key so far is handled and its picture shown.
            LogTiming(options_.Timing, "idle");
            idle_logged_ = true;
        }
        // A timeout, or an event that gives the program nothing, starts another turn, which moves
        // the clock on and presents again.
        if (SDL_WaitEventTimeout(&event, WaitTimeout(machine)) && HandleEvent(machine, event)) {
            idle_logged_ = false;
            return;
        }
    }
}

// Returns true when the wait must end because the program has something to act on, and false when
// the window dealt with the event itself.
bool SdlHost::HandleEvent(machine::HostView& machine, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // Closing the window ends the program as Esc does, but without
            // the switch to text mode: there is nothing left to show it.
            machine::EndProgram(0);
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                machine::EndProgram(0);
            }
            // The window takes the event first, so that the pointer works with its state after the
            // change. The pointer needs these events too, for entering, leaving and losing the
            // focus.
            window_.HandleWindowEvent(event);
            TakePointer(event);
            return false;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            TakePointer(event);
            return false;
        case SDL_KEYDOWN:
            return HandleKeyDown(machine, event.key);
        case SDL_DROPFILE: {
            const bool shown = HandleDrop(machine, event.drop.file);
            // SDL hands over ownership of the dropped name, so it is freed here, after its last
            // use; HandleDrop must not keep the pointer.
            SDL_free(event.drop.file);
            return shown;
        }
        case SDL_DROPTEXT:
            // The text is not used, but its string is still the receiver's to free.
            SDL_free(event.drop.file);
            return false;
        default:
            window_.HandleWindowEvent(event);
            return false;
    }
}

// The window's own keys are handled first and, apart from Break, give the program nothing. What is
// left goes to the session and the machine if it maps to a keystroke.
bool SdlHost::HandleKeyDown(machine::HostView& machine, const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    const Uint16 mod = key.keysym.mod;
    const WindowKey window_key = WindowKeyOf(code, mod);
    // The replay's three keys leave it running, and so does a key that means nothing to either the
    // window or the program. Any other key ends it and still does its own work.
    if (window_key != WindowKey::SlowMotion && window_key != WindowKey::Slower &&
        window_key != WindowKey::Faster && (window_key != WindowKey::None || KeyOf(code))) {
        EndSlowMotion();
    }
    switch (window_key) {
        case WindowKey::TogglePanel:
            // Auto-repeat would flip the panel back and forth while the keys are held, so only the
            // first press counts. Slower, Faster, Undo and Redo do repeat.
            if (key.repeat == 0) {
                TogglePanel();
            }
            return false;
        case WindowKey::SlowMotion:
            if (key.repeat == 0) {
                StartSlowMotion();
            }
            return false;
        case WindowKey::Slower:
            ChangeSpeed(-1);
            return false;
        case WindowKey::Faster:
            ChangeSpeed(1);
            return false;
        case WindowKey::ToggleFullscreen:
            if (key.repeat == 0) {
                window_.ToggleFullscreen();
            }
            return false;
        case WindowKey::Screenshot:
            if (key.repeat == 0) {
                Screenshot(machine);
            }
            return false;
        case WindowKey::ToggleScaling:
            if (key.repeat == 0) {
                window_.ToggleScaling();
                NoteInTitle(window_.Scaling() == ScaleMode::Sharp
                                ? "affine-demo - sharp scaling"
                                : "affine-demo - scaled by whole numbers");
            }
            return false;
        case WindowKey::Break:
            if (key.repeat != 0) {
                return false;
            }
            LogTiming(options_.Timing, "break");
            if (machine_ != nullptr) {
                session_.Break();
            }
            // Unlike the other window keys, this one is for the program, so the wait ends.
            machine.RequestBreak();
            return true;
        case WindowKey::Undo:
            // Held down, it goes on stepping, as an editor's does.
            UndoOrRedo(true);
            return false;
        case WindowKey::Redo:
            UndoOrRedo(false);
            return false;
        case WindowKey::SaveSession:
            if (key.repeat == 0) {
                SaveSession();
            }
            return false;
        case WindowKey::None:
            break;
    }
    const auto keystroke = KeystrokeOf(code, mod);
    if (!keystroke) {
        return false;
    }
    LogTiming(options_.Timing, "key", code);
    // The session gets the Shift state read at this moment along with the key, before the machine
    // receives it.
    if (machine_ != nullptr) {
        session_.Key(*keystroke, LiveShiftFlags());
    }
    if (keystroke->Char == ' ') {
        // Space loads the picture again; if it is still missing, the
        // program says so anew before the next wait.
        missing_name_.clear();
    }
    machine.PushKey(*keystroke);
    return true;
}

// Returns true when the wait must end. A session file goes to Open, and anything else is tried as
// a picture; one that cannot be loaded leaves what was served before untouched.
bool SdlHost::HandleDrop(machine::HostView& machine, const char* file) {
    if (machine_ == nullptr || file == nullptr) {
        return false;
    }
    const std::string name = std::filesystem::path(file).filename().string();
    if (IsSessionFile(file)) {
        LogTiming(options_.Timing, "drop");
        return Open(machine, OpenSessionFile(file), file);
    }
    result::Result<std::vector<uint8_t>> picture = LoadPicture(file);
    if (!picture) {
        std::fprintf(stderr, "affine-demo: %s: %s\n", file, picture.Error().c_str());
        NoteInTitle("affine-demo - cannot show " + name + ": " + picture.Error());
        return false;
    }
    LogTiming(options_.Timing, "drop");
    // The picture has to be in place before Space is pushed, since that key is what makes the
    // program load it.
    session_.ServePicture(name, std::make_shared<const std::vector<uint8_t>>(std::move(*picture)));
    missing_name_.clear();
    // Space loads the picture again; on the title screen it leaves for the
    // picture as any key does.
    machine.PushKey(*machine::KeystrokeOf(machine::Key::Space, {}));
    return true;
}

// Ends in one of three ways. A session that cannot be played is refused, and the program's state
// is put back; one opened inside the key loop takes over at once and is shown through changed_;
// one opened outside it is held, and the result is true.
bool SdlHost::Open(machine::HostView& machine, OpenedSession opened, const std::string& name) {
    const std::string shown = std::filesystem::path(name).filename().string();
    auto refuse = [&](const std::string& why) {
        std::fprintf(stderr, "affine-demo: %s: %s\n", name.c_str(), why.c_str());
        NoteInTitle("affine-demo - cannot open " + shown + ": " + why);
        return false;
    };
    if (opened.Failed != OpenedSession::Problem::None) {
        return refuse(opened.Error);
    }
    // The session plays on a machine of its own; what the program had here
    // is put back if it cannot be gone on from.
    window_.SetTitle(("affine-demo - playing " + shown).c_str());
    // Read before the replay runs, as the replay drives the same global program state and may
    // leave a different value here.
    const bool in_key_loop = control::InKeyLoop;
    const std::vector<uint8_t> program = control::SaveProgramState();
    auto replay =
        std::make_unique<session::Replay>(std::move(opened.Script), machine_->Files().Directory());
    const session::ReplayEnd end = replay->Run();
    if (const std::string why = end.Problem(); !why.empty()) {
        control::RestoreProgramState(program);
        return refuse(why);
    }
    std::fprintf(stderr, "affine-demo: opened %s: %zu steps\n", name.c_str(), end.Steps);
    NoteInTitle("affine-demo - opened " + shown);
    if (in_key_loop) {
        session::TakeOver(*replay, *machine_, session_);
        // No key goes to the program, so this flag is what gets the new state presented; the
        // panel's content is renewed for the same reason.
        changed_ = true;
        explained_ = explainer_.Update(control::CurrentStatus());
        panel_stale_ = true;
        return false;
    }
    // Outside the key loop the replayed state is not put in place here. It is kept with the state
    // saved above, and the wait ends so that the program can go on.
    held_.Hold(std::move(replay), program, machine);
    return true;
}

// Steps the session's moments without giving the program a key. When there is nothing to step to,
// only the title says so, and neither the screen nor the panel is renewed.
void SdlHost::UndoOrRedo(bool undo) {
    if (machine_ == nullptr) {
        return;
    }
    if (undo ? session_.Undo() : session_.Redo()) {
        changed_ = true;
        // The panel and the ghost show the moment gone back to.
        explained_ = explainer_.Update(control::CurrentStatus());
        panel_stale_ = true;
        // Read after the step, so the numbers in the note already include it.
        const session::UndoStore& moments = session_.Moments();
        NoteInTitle(std::string("affine-demo - ") + (undo ? "undone" : "redone") + " (" +
                    std::to_string(moments.UndoSteps()) + " to undo, " +
                    std::to_string(moments.RedoSteps()) + " to redo)");
        return;
    }
    NoteInTitle(undo ? "affine-demo - nothing to undo" : "affine-demo - nothing to redo");
}

void SdlHost::SaveSession() {
    if (machine_ == nullptr) {
        return;
    }
    // The qualifier is needed: inside this method the plain name finds the member function, not
    // the one in host.
    const result::Result<SavedSession> saved = host::SaveSession(session_, CaptureFolder());
    if (!saved) {
        std::fprintf(stderr, "affine-demo: session not saved: %s\n", saved.Error().c_str());
        NoteInTitle("affine-demo - session not saved");
        return;
    }
    const std::string name = saved->Script.lexically_normal().string();
    std::fprintf(stderr, "affine-demo: session saved as %s (%zu steps, %d pictures)\n",
                 name.c_str(), session_.Log().Steps(), saved->Pictures);
    NoteInTitle("affine-demo - saved " + name);
}

// Recording changes together with the panel, so transfers made while it is hidden are not followed
// pixel by pixel. The panel is marked stale because UpdateDecor does not redraw it while it is
// hidden.
void SdlHost::TogglePanel() {
    const bool on = !window_.PanelShown();
    window_.ShowPanel(on);
    explainer_.SetRecording(on ? Explainer::Recording::Replay : Explainer::Recording::Frames);
    panel_stale_ = true;
    NoteInTitle(on ? "affine-demo - the panel shows the maths (Ctrl+F7 hides it)"
                   : "affine-demo - panel hidden (Ctrl+F7 shows it)");
}

namespace {

// "at 1/4 speed: 1,657 samples a second".
std::string SpeedText(const SlowMotion& replay) {
    // The step is a power of two: 2 gives "4x", 0 gives "1x" and -2 gives "1/4". The sign is
    // tested first because shifting by a negative count is undefined.
    const int step = replay.SpeedStep();
    std::string speed =
        step >= 0 ? std::to_string(1 << step) + "x" : "1/" + std::to_string(1 << -step);
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.0f", replay.SamplesPerSecond());
    return "at " + speed + " speed, " + rate + " samples a second";
}

}  // namespace

// Needs both a visible panel and a recorded transfer, and the title says which is lacking.
// HandleKeyDown does not stop a running replay for this key, so Start may be called while one is
// active.
void SdlHost::StartSlowMotion() {
    const TransferRecording* recording = explainer_.LastRecording();
    if (!window_.PanelShown() || recording == nullptr) {
        NoteInTitle(window_.PanelShown()
                        ? "affine-demo - no transfer to replay yet"
                        : "affine-demo - slow motion replays transfers made with the panel "
                          "on (Ctrl+F7)");
        return;
    }
    slow_motion_.Start(*recording, static_cast<int64_t>(SDL_GetTicks64()));
    NoteInTitle("affine-demo - slow motion " + SpeedText(slow_motion_) +
                " (Ctrl+F9 slower, Ctrl+F10 faster, any key ends it)");
}

void SdlHost::ChangeSpeed(int by) {
    // The note reads the step back from the replay, so it shows what was really set. There is no
    // check for a running replay: the speed can be changed beforehand.
    slow_motion_.SetSpeedStep(slow_motion_.SpeedStep() + by);
    NoteInTitle("affine-demo - slow motion " + SpeedText(slow_motion_));
}

// Does nothing when no replay is active, so it can be called for each key.
void SdlHost::EndSlowMotion() {
    if (slow_motion_.Active()) {
        slow_motion_.Stop();
        // Back to the program's own screen at the next present.
        window_.SetOverlay({});
    }
}

// A newer note replaces the older one and starts the time again: one set at tick 5000 stands until
// 8000. title_ keeps the last status title, which WaitForInput relies on.
void SdlHost::NoteInTitle(const std::string& note) {
    window_.SetTitle(note.c_str());
    title_until_ticks_ = SDL_GetTicks64() + kTitleNoteMs;
}

// The name and folder are stored at each call, because the title is made from them until a Space
// or a dropped picture clears the name. The message on stderr appears only once.
void SdlHost::FileNotFound(std::string_view name, const std::filesystem::path& directory) {
    std::error_code ec;
    // If the absolute path cannot be found, the directory is used as it was given.
    std::filesystem::path where = std::filesystem::absolute(directory, ec);
    where = (ec ? directory : where).lexically_normal();
    // Normalising "/home/u/." gives "/home/u/", whose file name is empty, and its parent is
    // "/home/u". The root has no relative part and so stays "/".
    if (where.has_relative_path() && !where.has_filename()) {
        where = where.parent_path();  // no trailing slash from "."
    }
    missing_name_ = name;
    missing_in_ = where;
    if (told_no_picture_) {
        return;
    }
    told_no_picture_ = true;
    // The name is a view that need not end in a null character, so its length is passed along.
    std::fprintf(stderr,
                 "affine-demo: no picture: %.*s is not in %s (name one: affine-demo PICTURE, or "
                 "drop one on the window)\n",
                 static_cast<int>(name.size()), name.data(), where.c_str());
}

// Reports only the first unreadable file of the run. Unlike FileNotFound it stores no name, so the
// title does not change.
void SdlHost::FileNotReadable(std::string_view name, const std::filesystem::path& path,
                              std::string_view why) {
    if (told_unreadable_) {
        return;
    }
    told_unreadable_ = true;
    std::error_code ec;
    std::filesystem::path where = std::filesystem::absolute(path, ec);
    where = (ec ? path : where).lexically_normal();
    std::fprintf(stderr,
                 "affine-demo: no picture: %.*s cannot be read: %s: %.*s (name another: "
                 "affine-demo PICTURE, or drop one on the window)\n",
                 static_cast<int>(name.size()), name.data(), where.c_str(),
                 static_cast<int>(why.size()), why.data());
}

std::filesystem::path SdlHost::CaptureFolder() {
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    // A current folder that cannot be determined becomes ".", which still works as the last
    // resort.
    return PicturesFolder(std::getenv, ec ? "." : current);
}

// Renders the machine's screen afresh, so the panel, the ghost and the handles are not in it. The
// blink phase is fixed to visible, so the file does not depend on the moment of the key press.
void SdlHost::Screenshot(const machine::HostView& machine) {
    machine::Screen shot;
    machine.Render(shot, machine::BlinkPhase::Visible);
    // Moves next_capture_ past the number used, so the next search starts after it.
    const ScreenshotResult saved = SaveScreenshot(shot, CaptureFolder(), next_capture_);
    std::string said;
    std::string note;
    // The exact file is written first, so a list that is not empty means it was saved, and an
    // error can then only concern the 4:3 copy.
    if (!saved.Written.empty()) {
        said = "screenshot saved as " + saved.Written[0].string();
        note = "affine-demo - saved " + saved.Written[0].string();
        if (saved.Written.size() > 1) {
            said += " and " + saved.Written[1].string() + " (at 4:3)";
            // The second file lies in the same folder, so its bare name is enough for the title.
            note += " and " + saved.Written[1].filename().string() + " (4:3)";
        } else if (!saved.Error.empty()) {
            said += "; the 4:3 copy not: " + saved.Error;
        }
    } else {
        said = "screenshot not saved: " + saved.Error;
        note = "affine-demo - " + said;
    }
    std::fprintf(stderr, "affine-demo: %s\n", said.c_str());
    NoteInTitle(note);
}

// The program's question about Shift. Each answer is also passed to the session, so it has on
// record what the program was told.
uint8_t SdlHost::ShiftFlags() {
    // A gesture's key holds its own Shift, and no other, while it is handled.
    const uint8_t flags = gesture_shift_ ? *gesture_shift_ : LiveShiftFlags();
    if (machine_ != nullptr) {
        session_.ShiftAnswered(flags);
    }
    return flags;
}

uint8_t SdlHost::LiveShiftFlags() {
    // The keys' state as it is now. Pumping only queues the events; the
    // next wait delivers them in order.
    SDL_PumpEvents();
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    // Either Shift sets its own bit, and both held give both bits.
    return static_cast<uint8_t>((keys[SDL_SCANCODE_LSHIFT] ? machine::kLeftShiftFlag : 0) |
                                (keys[SDL_SCANCODE_RSHIFT] ? machine::kRightShiftFlag : 0));
}

// Lets the window be closed while the program is not waiting for input. Events are only peeked at,
// never removed, so keys typed meanwhile stay in the queue, in order, for the next wait.
void SdlHost::Busy() {
    // Pumping costs a round trip to the display at most; a few times a
    // second is quick enough for a user who closes the window.
    constexpr Uint64 kPollMs = 50;
    const Uint64 now = SDL_GetTicks64();
    if (now - busy_polled_ticks_ < kPollMs) {
        return;
    }
    // Noted before the pumping, so the interval runs from the start of one poll to the start of
    // the next.
    busy_polled_ticks_ = now;
    SDL_PumpEvents();
    SDL_Event events[64];
    if (SDL_PeepEvents(events, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) {
        machine::EndProgram(0);
    }
    // Window events of every kind share one type, so the close request has to be looked for among
    // those copied.
    const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i) {
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) {
            machine::EndProgram(0);
        }
    }
}

void SdlHost::SpeakerOn(int tone_hz) {
    audio_.SpeakerOn(tone_hz);
}

void SdlHost::SpeakerOff() {
    audio_.SpeakerOff();
}

void SdlHost::Pause(int delay_ms) {
    audio_.Pause(delay_ms);
}

}  // namespace host::sdl
