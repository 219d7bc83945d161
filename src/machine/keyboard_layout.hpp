// The PC keyboard, US layout, described once: every key that gives a
// keystroke, and the keystrokes it gives plain, with Shift, with Ctrl and
// with Alt, as the enhanced keyboard BIOS buffers them. Hosts map their own
// vocabulary (a window library's scan codes, a script's key names, a
// browser's key codes) onto Key and leave the rest to KeystrokeOf.
//
// Keys are named by their position on the keyboard, the way web browsers
// name them in KeyboardEvent.code ("KeyA", "Digit1", "ArrowLeft",
// "Numpad4", "PageUp", "F11"): the identifier is the code's own text.
#pragma once

#include <optional>

#include "machine/keyboard.hpp"

namespace machine {

enum class Key : uint8_t {
    // The typewriter block, row by row.
    Backquote,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Digit0,
    Minus,
    Equal,
    KeyQ,
    KeyW,
    KeyE,
    KeyR,
    KeyT,
    KeyY,
    KeyU,
    KeyI,
    KeyO,
    KeyP,
    BracketLeft,
    BracketRight,
    Backslash,
    KeyA,
    KeyS,
    KeyD,
    KeyF,
    KeyG,
    KeyH,
    KeyJ,
    KeyK,
    KeyL,
    Semicolon,
    Quote,
    IntlBackslash,  // the 102nd key, left of Z
    KeyZ,
    KeyX,
    KeyC,
    KeyV,
    KeyB,
    KeyN,
    KeyM,
    Comma,
    Period,
    Slash,
    // Keys with a control character of their own.
    Escape,
    Tab,
    Backspace,
    Enter,
    Space,
    NumpadEnter,
    // Function keys.
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    // The grey keys.
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    // The keypad: digits with NumLock on, the grey keys' keystrokes with it off.
    Numpad0,
    Numpad1,
    Numpad2,
    Numpad3,
    Numpad4,
    Numpad5,
    Numpad6,
    Numpad7,
    Numpad8,
    Numpad9,
    NumpadDecimal,
    // The keypad's operators, the same in either NumLock state.
    NumpadDivide,
    NumpadMultiply,
    NumpadSubtract,
    NumpadAdd,
};
inline constexpr int kKeyCount = static_cast<int>(Key::NumpadAdd) + 1;

// What is held or locked while a key goes down.
struct Modifiers {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    bool CapsLock = false;
    bool NumLock = false;
};

// The keystrokes of one key; none where the BIOS buffers nothing.
struct KeyStrokes {
    std::optional<Keystroke> Plain = std::nullopt;
    std::optional<Keystroke> Shifted = std::nullopt;
    std::optional<Keystroke> Ctrl = std::nullopt;
    std::optional<Keystroke> Alt = std::nullopt;
    std::optional<Keystroke> NumLocked = std::nullopt;  // keypad: NumLock on, no modifier held
    bool Letter = false;                                // CapsLock swaps plain and shifted
    bool Extended = false;  // Ctrl+Alt gives the Alt keystroke, not none
};

const KeyStrokes& StrokesOf(Key key);

// The keystroke that pressing key with modifiers buffers, if any. Alt
// comes before Ctrl, Ctrl before Shift; Ctrl with Alt gives nothing but for
// the function, grey and keypad keys. With NumLock on, the keypad gives
// its digits unless a modifier is held: with Shift it gives the grey key
// with Shift, as a PC does, so Shift with a keypad arrow reads as Shift
// with the grey arrow in either NumLock state.
std::optional<Keystroke> KeystrokeOf(Key key, const Modifiers& modifiers);

// The typewriter key that types character c (printable ASCII), and whether
// it takes Shift to type it.
struct TypedBy {
    Key Id;
    bool Shift;
};
std::optional<TypedBy> KeyTyping(char c);

}  // namespace machine
