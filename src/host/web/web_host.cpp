// The wait of the key reader: clock, draw, the next queued key, sleep. See
// web_host.hpp for how the pieces meet.
#include "host/web/web_host.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "control/control.hpp"
#include "host/gif_writer.hpp"
#include "host/key_script.hpp"
#include "host/web/page_calls.hpp"
#include "host/web/protocol.hpp"
#include "machine/keyboard_layout.hpp"

namespace host::web {

WebHost& PageHost() {
    static WebHost host;
    return host;
}

WebHost::WebHost() : queue_(protocol::kKeyBuffer), start_ms_(emscripten_get_now()) {}

void WebHost::Start(machine::Machine& machine) {
    machine_ = &machine;
    queue_.Clear();
    actions_.clear();
    session_ = session::Session{};
    session_.Attach(machine);
    held_.Drop();
    break_queued_ = false;
    handled_flags_ = 0;
    handled_exact_ = false;
    pointers_.Reset();
    gesture_keys_.clear();
    running_ = true;
    shown_once_ = false;
}

void WebHost::Finish() {
    EndTone();
    Present(machine::HostView(*machine_));
    running_ = false;
    machine_ = nullptr;
}

void WebHost::QueueKey(machine::Keystroke key, uint8_t shift_flags) {
    if (running_) {
        queue_.Push({key, shift_flags});
    }
}

void WebHost::QueuePageKey(machine::Keystroke key) {
    if (running_) {
        queue_.PushAlways({key, 0});
    }
}

void WebHost::QueueAction(Action action) {
    if (running_) {
        const auto what = static_cast<uint8_t>(action.What);
        actions_.push_back(std::move(action));
        queue_.PushAlways({{}, 0, what});
    }
}

void WebHost::QueuePicture(std::string name, session::PcxBytes pcx) {
    Action picture;
    picture.Name = std::move(name);
    picture.Pcx = std::move(pcx);
    QueueAction(std::move(picture));
}

void WebHost::QueueUndo(bool undo) {
    Action step;
    step.What = undo ? Action::kUndo : Action::kRedo;
    QueueAction(std::move(step));
}

void WebHost::QueueOpen(session::ScriptWithPictures script) {
    Action open;
    open.What = Action::kOpen;
    open.Script = std::make_shared<session::ScriptWithPictures>(std::move(script));
    QueueAction(std::move(open));
}

void WebHost::QueueMovie() {
    Action movie;
    movie.What = Action::kMovie;
    QueueAction(std::move(movie));
}

namespace {

void Note(const std::string& text, bool problem) {
    web_session_note(text.data(), static_cast<int>(text.size()), problem ? 1 : 0);
}

}  // namespace

void WebHost::UndoOrRedo(bool undo) {
    if (undo ? session_.Undo() : session_.Redo()) {
        const session::UndoStore& moments = session_.Moments();
        Note(std::string(undo ? "undone" : "redone") + " (" + std::to_string(moments.UndoSteps()) +
                 " to undo, " + std::to_string(moments.RedoSteps()) + " to redo)",
             false);
        return;
    }
    Note(undo ? "nothing to undo" : "nothing to redo", false);
}

bool WebHost::Open(machine::HostView& machine, session::ScriptWithPictures script) {
    // The session plays on a machine of its own; what the program had here
    // is put back if it cannot be gone on from.
    const bool in_key_loop = control::InKeyLoop;
    const std::vector<uint8_t> program = control::SaveProgramState();
    auto replay =
        std::make_unique<session::Replay>(std::move(script), machine_->Files().Directory());
    const session::ReplayEnd end = replay->Run();
    if (const std::string why = end.Problem(); !why.empty()) {
        control::RestoreProgramState(program);
        Note(why, true);
        return false;
    }
    Note("played " + std::to_string(end.Steps) + " steps; going on from there", false);
    if (in_key_loop) {
        session::TakeOver(*replay, *machine_, session_);
        return false;
    }
    held_.Hold(std::move(replay), program, machine);
    return true;
}

void WebHost::MakeMovie() {
    // The session's own script, read back as an opened one is: the movie
    // then is the runner's of the same script.
    session::ScriptWithPictures script;
    result::Result<KeyScript> read = ParseKeyScript(session_.Script());
    if (!read) {
        Note("the movie cannot be made: " + read.Error(), true);
        web_movie_made(-1);
        return;
    }
    const std::vector<session::SessionPicture> pictures = session_.Pictures();
    script.Steps = std::move(read->Steps);
    script.PictureNames = std::move(read->Pictures);
    for (const std::string& name : script.PictureNames) {
        session::PcxBytes pcx;
        for (const session::SessionPicture& picture : pictures) {
            if (picture.Name == name) {
                pcx = picture.Pcx;
            }
        }
        script.Pictures.push_back(pcx);
    }
    const std::vector<uint8_t> program = control::SaveProgramState();
    movie_ = std::make_unique<GifMovie>();
    GifMovie& movie = *movie_;
    movie.DeferEncoding();
    MovieClock clock(movie);
    auto replay = std::make_unique<session::Replay>(
        std::move(script), machine_->Files().Directory(), session::Session::Options{.Undo = false});
    replay->OnWait([&](machine::HostView& played) {
        machine::Screen screen;
        played.Render(screen, machine::BlinkPhase::Visible);
        clock.Frame(screen, replay->ClockMs(), replay->Keys());
    });
    replay->Run();
    clock.Finish(replay->ClockMs(), replay->Keys());
    control::RestoreProgramState(program);
    if (!movie.Status()) {
        Note("the movie cannot be made: " + movie.Status().Error(), true);
        movie_.reset();
        web_movie_made(-1);
        return;
    }
    // The frames are encoded from the page, a few at a time (WebMovieStep),
    // so that it can show how far it has come.
    web_movie_made(static_cast<int>(movie.FramesWaiting()));
}

void WebHost::TakePointer(int kind, int id, gestures::Point at, double grab) {
    if (running_) {
        pointers_.Take(kind, id, at, grab);
    }
}

int WebHost::Hover(gestures::Point at, double grab) {
    const control::Status status = control::CurrentStatus();
    return pointers_.Hover(gestures::FrameOf(status), running_ && status.InKeyLoop, at, grab);
}

const PagePointers::Handles& WebHost::Handles() {
    const control::Status status = control::CurrentStatus();
    return pointers_.HandlesOf(gestures::FrameOf(status), running_ && status.InKeyLoop);
}

void WebHost::QueueBreak() {
    if (running_) {
        break_queued_ = true;
    }
}

void WebHost::Present(const machine::HostView& machine) {
    machine.Render(screen_, machine::BlinkPhase::FromClock);
    const int width = screen_.Width;
    const int height = screen_.Height;
    // Only the rows that changed are drawn again: a blinking cursor is two
    // scan lines, not the whole screen.
    int first = 0;
    int last = height - 1;
    if (shown_once_ && width == shown_.Width && height == shown_.Height &&
        screen_.Palette == shown_.Palette) {
        auto row_same = [&](int y) {
            const auto row = static_cast<std::ptrdiff_t>(y) * width;
            return std::equal(screen_.Pixels.begin() + row, screen_.Pixels.begin() + row + width,
                              shown_.Pixels.begin() + row);
        };
        while (first < height && row_same(first)) {
            ++first;
        }
        if (first == height) {
            return;
        }
        while (row_same(last)) {
            --last;
        }
    }
    // Each colour as one word of red, green, blue and opaque alpha, in the
    // byte order of memory (the web's is little-endian): a store a pixel.
    static_assert(std::endian::native == std::endian::little);
    std::array<uint32_t, 16> words;
    for (int k = 0; k < 16; ++k) {
        const auto& c = screen_.Palette[k];
        words[k] = c[0] | c[1] << 8 | c[2] << 16 | 0xFF000000u;
    }
    rgba_.resize(screen_.Pixels.size());
    const auto begin = static_cast<std::ptrdiff_t>(first) * width;
    const auto end = static_cast<std::ptrdiff_t>(last + 1) * width;
    std::transform(screen_.Pixels.begin() + begin, screen_.Pixels.begin() + end,
                   rgba_.begin() + begin, [&](uint8_t n) { return words[n & 0x0F]; });
    web_present(reinterpret_cast<const uint8_t*>(rgba_.data()), width, height, first,
                last + 1 - first);
    std::swap(shown_, screen_);
    shown_once_ = true;
}

void WebHost::WaitForInput(machine::HostView& machine) {
    held_.TakeOverIfHeld(*machine_, session_);
    if (on_wait_ != nullptr) {
        on_wait_();
    }
    for (;;) {
        // Pauses advance the machine's clock too; real time only moves it on.
        machine.AdvanceClockTo(static_cast<int64_t>(emscripten_get_now() - start_ms_));
        if (!gesture_keys_.empty()) {
            // A gesture's keys, one burst before the next present.
            const gestures::KeyFacts& key = gestures::FactsOf(gesture_keys_.front());
            gesture_keys_.pop_front();
            handled_flags_ = key.Shift ? machine::kLeftShiftFlag : 0;
            handled_exact_ = true;
            const machine::Keystroke keystroke =
                *machine::KeystrokeOf(key.Key, {.Shift = key.Shift});
            session_.Key(keystroke, handled_flags_);
            machine.PushKey(keystroke);
            return;
        }
        Present(machine);
        if (break_queued_) {
            // A break acts at the program's next key read, ahead of keys
            // still queued, as the BIOS's Ctrl+Break does.
            break_queued_ = false;
            queue_.Clear();
            actions_.clear();
            session_.Break();
            gesture_keys_.clear();
            machine.RequestBreak();
            return;
        }
        // One key per wait: the session knows which key the program
        // handles, and the Shift it reads is that key's.
        if (const std::optional<QueuedKey> next = queue_.Pop()) {
            if (next->Action == 0) {
                handled_flags_ = next->ShiftFlags;
                handled_exact_ = false;
                session_.Key(next->Key, static_cast<uint8_t>(web_shift_flags() | next->ShiftFlags));
                machine.PushKey(next->Key);
                return;
            }
            Action action = std::move(actions_.front());
            actions_.pop_front();
            switch (action.What) {
                case Action::kPicture:
                    // Space loads the picture again; on the title screen it
                    // leaves for the picture as any key does.
                    handled_flags_ = 0;
                    handled_exact_ = false;
                    session_.ServePicture(action.Name, std::move(action.Pcx));
                    machine.PushKey(*machine::KeystrokeOf(machine::Key::Space, {}));
                    return;
                case Action::kUndo:
                case Action::kRedo:
                    UndoOrRedo(action.What == Action::kUndo);
                    continue;  // shown first
                case Action::kOpen:
                    if (Open(machine, std::move(*action.Script))) {
                        return;
                    }
                    continue;
                case Action::kMovie:
                    MakeMovie();
                    continue;
            }
        }
        if (pointers_.Pending()) {
            // Every key so far has been handled: the frame is the one the
            // gesture goes on from.
            const control::Status status = control::CurrentStatus();
            const std::vector<gestures::ProgramKey> keys =
                pointers_.Next(gestures::FrameOf(status), status.InKeyLoop);
            gesture_keys_.assign(keys.begin(), keys.end());
            continue;
        }
        // Sleeps until the page queues something or the screen changes.
        const int64_t next_ms = machine.NextChangeMs();
        web_wait_for_key(next_ms < 0
                             ? protocol::kNoTimeout
                             : static_cast<int>(std::max<int64_t>(1, next_ms - machine.ClockMs())));
        awake_since_ms_ = emscripten_get_now();
    }
}

uint8_t WebHost::ShiftFlags() {
    if (handled_exact_) {
        session_.ShiftAnswered(handled_flags_);
        return handled_flags_;
    }
    // The keys' state as it is now, and the Shift that came with the key
    // being handled (it may have been let go while the key waited).
    const auto flags = static_cast<uint8_t>(web_shift_flags() | handled_flags_);
    session_.ShiftAnswered(flags);
    return flags;
}

void WebHost::SpeakerOn(int tone_hz) {
    EndTone();
    tone_hz_ = tone_hz;
    tone_ms_ = 0;
    web_tone_start(tone_hz);
}

void WebHost::SpeakerOff() {
    EndTone();
}

void WebHost::EndTone() {
    if (tone_hz_ != 0) {
        web_tone_end(tone_hz_, static_cast<int>(tone_ms_));
        tone_hz_ = 0;
    }
}

void WebHost::Pause(int delay_ms) {
    if (delay_ms <= 0) {
        return;
    }
    // What the program drew before it pauses shows during the pause (the
    // transfer's pixels during its beep), not only at the next key wait.
    if (machine_ != nullptr) {
        Present(machine::HostView(*machine_));
    }
    if (tone_hz_ != 0) {
        // The tone sounds for exactly the program's pauses, however late
        // the browser wakes the sleep.
        tone_ms_ += delay_ms;
        web_tone_length(static_cast<int>(tone_ms_));
    }
    emscripten_sleep(static_cast<unsigned>(delay_ms));
    awake_since_ms_ = emscripten_get_now();
}

void WebHost::Busy() {
    // The program keeps the thread for most of a frame (at 60 Hz), then
    // what it has drawn goes into the next frame and the work goes on, so
    // that long work shows within a frame of the key and as it goes.
    constexpr double kBusyMs = 12;
    if (machine_ == nullptr || emscripten_get_now() - awake_since_ms_ < kBusyMs) {
        return;
    }
    Present(machine::HostView(*machine_));
    web_wait_for_frame();
    awake_since_ms_ = emscripten_get_now();
}

void WebHost::WriteConsole(std::string_view text) {
    web_console(text.data(), static_cast<int>(text.size()));
}

const machine::Screen& WebHost::Screenshot() {
    if (running_) {
        machine::HostView(*machine_).Render(shot_, machine::BlinkPhase::Visible);
    } else {
        shot_ = shown_;  // after the end: what the page shows
    }
    return shot_;
}

}  // namespace host::web
