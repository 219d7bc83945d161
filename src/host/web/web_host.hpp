// The browser host: the program's screen on the page's canvas, keys from
// the page's keyboard and touch events, the speaker through Web Audio.
//
// One thread runs everything. The program's key reader blocks in
// WaitForInput; there the host brings the machine's clock up to real time,
// draws the screen if it changed, and hands the machine the oldest key the
// page queued. With none queued it sleeps (the wasm stack unwound by
// ASYNCIFY, the browser's event loop free) until the page queues a key or
// the screen changes by itself (blinking text); nothing runs meanwhile.
// A pause draws the screen as well before it sleeps, so that what the
// program drew before it (a transfer, before its beep) shows at once; and
// when the program has kept the thread for a while and gives up its time
// slice (a transfer does after each row), the host draws what is there and
// sleeps until the browser has shown it, so that long work shows as it goes.
// Keys that arrive while the program is busy wait in the host's queue, in
// order, and go to the machine one at a time, so the host always knows
// which key the program is handling: the Shift held when that key went
// down (on the keyboard or on the screen) counts while it is handled, as
// well as the Shift held at the moment the program asks. The queue holds
// as many keys as a PC's keyboard buffer (key_queue.hpp) and drops what
// comes beyond, as the PC does.
//
// The session (host/session/) keeps the key log and the moments to go
// back to. Pictures, undo, redo and opened sessions wait in the same queue
// as keys and act at the wait they reach, so the log has them in the order
// the user gave them, and none acts while the program is busy (a pause
// sleeps too, and the page may call in then).
//
// The page's JavaScript side (page/library.js, the calls of
// page_calls.hpp) draws, sounds and sleeps; the page's scripts (page/)
// turn the page's events into the calls that main.cpp exports, with the
// values of protocol.hpp.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/gestures.hpp"
#include "host/gif_writer.hpp"
#include "host/session/replay.hpp"
#include "host/session/session.hpp"
#include "host/web/key_queue.hpp"
#include "host/web/page_pointers.hpp"
#include "machine/host.hpp"
#include "machine/host_view.hpp"
#include "machine/keyboard.hpp"
#include "machine/machine.hpp"
#include "machine/screen.hpp"

namespace host::web {

class WebHost : public machine::Host {
  public:
    WebHost();

    void WaitForInput(machine::HostView& machine) override;
    uint8_t ShiftFlags() override;
    void SpeakerOn(int tone_hz) override;
    void SpeakerOff() override;
    void Pause(int delay_ms) override;
    void Busy() override;
    void WriteConsole(std::string_view text) override;

    // The page's side. shift_flags: the Shift keys held as the key went
    // down (BIOS shift-flag bits). A key typed is dropped when the buffer
    // is full; a key of the page's own (QueuePageKey: the Space that
    // shows a picture just opened) never is.
    void QueueKey(machine::Keystroke key, uint8_t shift_flags);
    void QueuePageKey(machine::Keystroke key);
    void QueueBreak();
    // A picture the user opened, served as my.pcx at its wait, then Space.
    void QueuePicture(std::string name, session::PcxBytes pcx);
    void QueueUndo(bool undo);
    // A saved session: played at the wait on a machine of its own; the
    // program goes on from its end, or, when it cannot, stays as it was.
    // Either way web_session_note says what happened.
    void QueueOpen(session::ScriptWithPictures script);
    // A movie of the session so far, played at the program's next wait;
    // its frames are then encoded by Movie()->EncodeSome.
    void QueueMovie();
    GifMovie* Movie() { return movie_.get(); }
    void DropMovie() { movie_.reset(); }
    const session::Session& Session() const { return session_; }
    // Keys, a gesture's included, and pointer events that may give keys,
    // still to hand over.
    int KeysQueued() const {
        return queue_.Size() + static_cast<int>(gesture_keys_.size()) +
               (pointers_.Pending() ? 1 : 0);
    }
    int KeysDropped() const { return queue_.Dropped(); }

    // Mouse, pen and touch on the screen (kind: protocol.hpp's kPointer
    // values; at: in the gestures' screen pixels): their gestures become
    // keys, worked out when every key before has been handled, from the
    // frame as the program holds it then, and handed over one at a time
    // before the next present, however many (they are the program's steps
    // toward the pointer, not keys typed ahead). Ignored between runs.
    void TakePointer(int kind, int id, gestures::Point at, double grab);
    // A mouse over the screen with no button down: the pointer's shape
    // there (a kCursor value).
    int Hover(gestures::Point at, double grab);
    // The handles for the page to draw, as protocol.hpp's kHandles say.
    const PagePointers::Handles& Handles();
    // The keys the gestures of this run gave, as a key script.
    const std::string& GestureScript() const { return pointers_.Script(); }

    // A run on machine begins; it has ended (a tone still sounding is
    // closed, the final screen drawn).
    void Start(machine::Machine& machine);
    void Finish();

    // The screen as a screenshot shows it (blinking text visible).
    const machine::Screen& Screenshot();

    // Called once each time the program waits for a key, before the wait
    // draws or sleeps: the page's panel reads the program's state there.
    void OnWait(void (*hook)()) { on_wait_ = hook; }

  private:
    // The host's actions, in the order queued (QueuedKey::Action).
    struct Action {
        enum Kind : uint8_t { kPicture = 1, kUndo, kRedo, kOpen, kMovie } What = kPicture;
        std::string Name;                                     // kPicture
        session::PcxBytes Pcx;                                // kPicture
        std::shared_ptr<session::ScriptWithPictures> Script;  // kOpen
    };

    void Present(const machine::HostView& machine);
    void EndTone();
    void QueueAction(Action action);
    void UndoOrRedo(bool undo);
    // True when it pushed a key (the title screen's, for the played
    // session to take over from at the next wait).
    bool Open(machine::HostView& machine, session::ScriptWithPictures script);
    // The session so far played again on a machine of its own, in virtual
    // time, into a movie as the runner's --movie makes it; handed to the
    // page (web_movie_made).
    void MakeMovie();

    machine::Machine* machine_ = nullptr;  // the one running, for screenshots
    void (*on_wait_)() = nullptr;
    KeyQueue queue_;
    std::deque<Action> actions_;
    session::Session session_;
    session::HeldReplay held_;         // a session to take over at the next wait
    std::unique_ptr<GifMovie> movie_;  // being encoded for the page
    bool break_queued_ = false;
    uint8_t handled_flags_ = 0;  // the Shift held as the key being handled went down
    // The key being handled is a gesture's: its Shift, and no other, counts
    // (a Shift held on the keyboard does not make a move a resize).
    bool handled_exact_ = false;
    PagePointers pointers_;
    std::deque<gestures::ProgramKey> gesture_keys_;
    bool running_ = false;
    double start_ms_ = 0;
    machine::Screen screen_;
    machine::Screen shown_;  // what the canvas shows
    bool shown_once_ = false;
    std::vector<uint32_t> rgba_;  // the shown screen, a word of red, green, blue, alpha a pixel
    machine::Screen shot_;
    int tone_hz_ = 0;  // 0 while the speaker is off
    int64_t tone_ms_ = 0;
    double awake_since_ms_ = 0;  // when the program last got the thread from the browser
};

// The page's one host.
WebHost& PageHost();

}  // namespace host::web
