// Scan codes as the keyboard BIOS reports them with an extended key (the
// character 0): the grey keys and the function keys, unmodified. The
// modified forms are in the keystroke table (keyboard_layout.hpp).
#pragma once

#include <cstdint>

namespace machine::scan {

inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kSpace = 0x39;

inline constexpr uint8_t kF1 = 0x3B;  // F1 to F10 follow one another
inline constexpr uint8_t kF10 = 0x44;
inline constexpr uint8_t kF11 = 0x85;
inline constexpr uint8_t kF12 = 0x86;

inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kKeypad5 = 0x4C;  // the keypad's middle key, NumLock off
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;

}  // namespace machine::scan
