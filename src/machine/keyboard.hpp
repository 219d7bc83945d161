// The keyboard BIOS's side of the machine: a keystroke as it sits in the
// buffer, the bits of the shift-flag byte (which the host answers,
// Host::ShiftFlags), and the buffer with the break request.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace machine {

struct Keystroke {
    uint8_t Char;  // ASCII character, 0 for an extended key
    uint8_t Scan;  // scan code
    bool operator==(const Keystroke&) const = default;
};

inline constexpr uint8_t kRightShiftFlag = 0x01;
inline constexpr uint8_t kLeftShiftFlag = 0x02;

class Keyboard {
  public:
    void Push(Keystroke key) { keys_.push_back(key); }
    void RequestBreak() { break_requested_ = true; }
    bool BreakRequested() const { return break_requested_; }
    bool Empty() const { return keys_.empty(); }

    // The next byte a BIOS read gives, none while the buffer is empty: an
    // extended key gives 0, and its scan code on the read after.
    std::optional<uint8_t> TakeByte();

  private:
    std::deque<Keystroke> keys_;
    bool break_requested_ = false;
    int pending_scan_ = -1;  // scan code of an extended key, given by the next read
};

}  // namespace machine
