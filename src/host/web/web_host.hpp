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
// The page's JavaScript side (page/library.js, the calls of
// page_calls.hpp) draws, sounds and sleeps; the page's scripts (page/)
// turn the page's events into the calls that main.cpp exports, with the
// values of protocol.hpp.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/web/key_queue.hpp"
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
    void Busy(const machine::HostView& machine) override;
    void WriteConsole(std::string_view text) override;

    // The page's side. shift_flags: the Shift keys held as the key went
    // down (BIOS shift-flag bits). A key typed is dropped when the buffer
    // is full; a key of the page's own (QueuePageKey: the Space that
    // shows a picture just opened) never is.
    void QueueKey(machine::Keystroke key, uint8_t shift_flags);
    void QueuePageKey(machine::Keystroke key);
    void QueueBreak();
    int KeysQueued() const { return queue_.Size(); }
    int KeysDropped() const { return queue_.Dropped(); }

    // A run on machine begins; it has ended (a tone still sounding is
    // closed, the final screen drawn).
    void Start(machine::Machine& machine);
    void Finish();

    // The screen as a screenshot shows it (blinking text visible).
    const machine::Screen& Screenshot();

  private:
    void Present(const machine::HostView& machine);
    void EndTone();

    machine::Machine* machine_ = nullptr;  // the one running, for screenshots
    KeyQueue queue_;
    bool break_queued_ = false;
    uint8_t handled_flags_ = 0;  // the Shift held as the key being handled went down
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

}  // namespace host::web
