// A host for tests that records what the machine asked of it: tones with
// their durations, pauses, console text; keys come from a queue, and the
// live shift state can be set to differ from the keystrokes'.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"

namespace testing_support {

struct Tone {
    int Hz;
    int Ms;
    bool operator==(const Tone&) const = default;
};

class FakeHost : public host::Host {
  public:
    // Keys handed over one at a time as the program waits; when they run
    // out the program ends with kOutOfKeys.
    std::deque<machine::Keystroke> Keys;
    // Called each time the program waits, before a key is handed over; true
    // when it delivered something itself (a key, a break request).
    std::function<bool(machine::Machine&)> OnWait;
    std::optional<uint8_t> LiveShift;  // overrides the keystrokes' flags when set
    std::vector<Tone> Tones;
    std::string Console;
    int Waits = 0;
    static constexpr int kOutOfKeys = 99;

    void WaitForInput(machine::Machine& m) override {
        ++Waits;
        if (OnWait && OnWait(m)) {
            return;
        }
        if (Keys.empty()) {
            machine::EndProgram(kOutOfKeys);
        }
        m.PushKey(Keys.front());
        Keys.pop_front();
    }
    uint8_t ShiftFlags(uint8_t taken) override { return LiveShift ? *LiveShift : taken; }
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
    void WriteConsole(std::string_view text) override { Console += text; }

  private:
    int tone_hz_ = 0;
    int tone_ms_ = 0;
};

inline machine::Keystroke Char(uint8_t c) {
    return {c, 0, 0};
}
inline machine::Keystroke Extended(uint8_t scan, bool shift = false) {
    return {0, scan, static_cast<uint8_t>(shift ? machine::kLeftShiftFlag : 0)};
}

}  // namespace testing_support
