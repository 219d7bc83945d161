// A host for tests that records what the machine asked of it: tones with
// their durations, pauses, console text, time slices given up; keys come
// from a queue with the shift flags held with each, and the live shift
// state can be set to differ from them.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/host.hpp"
#include "machine/host_view.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"

namespace testing_support {

// A key as a script hands it over: the keystroke and the shift flags held.
struct Key {
    machine::Keystroke Stroke;
    uint8_t ShiftFlags = 0;
};

struct Tone {
    int Hz;
    int Ms;
    bool operator==(const Tone&) const = default;
};

class FakeHost : public machine::Host {
  public:
    // Keys handed over one at a time as the program waits; when they run
    // out the program ends with kOutOfKeys.
    std::deque<Key> Keys;
    // Called each time the program waits, before a key is handed over, with
    // the whole machine (a test may look at anything); true when it
    // delivered something itself (a key, a break request).
    std::function<bool(machine::Machine&)> OnWait;
    std::optional<uint8_t> LiveShift;  // overrides the keys' flags when set
    std::vector<Tone> Tones;
    std::string Console;
    int Waits = 0;
    // Called each time the program is busy (a piece of a read, a time
    // slice given up).
    std::function<void()> OnBusy;
    int Busies = 0;
    static constexpr int kOutOfKeys = 99;

    void WaitForInput(machine::HostView& m) override {
        ++Waits;
        if (OnWait && OnWait(machine::Current())) {
            return;
        }
        if (Keys.empty()) {
            machine::EndProgram(kOutOfKeys);
        }
        shift_flags_ = Keys.front().ShiftFlags;
        m.PushKey(Keys.front().Stroke);
        Keys.pop_front();
    }
    uint8_t ShiftFlags() override { return LiveShift ? *LiveShift : shift_flags_; }
    void SpeakerOn(int hz) override {
        tone_hz_ = hz;
        tone_ms_ = 0;
    }
    void SpeakerOff() override {
        if (tone_hz_ != 0) {
            Tones.push_back({tone_hz_, tone_ms_});
        }
        tone_hz_ = 0;
    }
    void Pause(int ms) override { tone_ms_ += ms; }
    void Busy() override {
        ++Busies;
        if (OnBusy) {
            OnBusy();
        }
    }
    void WriteConsole(std::string_view text) override { Console += text; }

  private:
    uint8_t shift_flags_ = 0;  // those of the key handed over last
    int tone_hz_ = 0;
    int tone_ms_ = 0;
};

inline Key Char(uint8_t c) {
    return {{c, 0}, 0};
}
inline Key Extended(uint8_t scan, bool shift = false) {
    return {{0, scan}, static_cast<uint8_t>(shift ? machine::kLeftShiftFlag : 0)};
}

}  // namespace testing_support
