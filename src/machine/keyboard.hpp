// The keyboard BIOS's vocabulary: a keystroke as it sits in the buffer, and
// the bits of the shift-flag byte, which the host answers (Host::ShiftFlags).
#pragma once

#include <cstdint>

namespace machine {

struct Keystroke {
    uint8_t Char;  // ASCII character, 0 for an extended key
    uint8_t Scan;  // scan code
    bool operator==(const Keystroke&) const = default;
};

inline constexpr uint8_t kRightShiftFlag = 0x01;
inline constexpr uint8_t kLeftShiftFlag = 0x02;

}  // namespace machine
