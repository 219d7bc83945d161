// Keys by position: KeyboardEvent.code names the physical key as on a US
// keyboard, whatever layout the user types with.
#include <string_view>

#include "host/web/web_host.hpp"

namespace host::web {

namespace {

struct TypingKey {
    std::string_view Code;
    uint8_t Scan;
    char Plain;
    char Shifted;
};

constexpr TypingKey kTypingKeys[] = {
    {"Backquote", 0x29, '`', '~'},    {"Digit1", 0x02, '1', '!'},
    {"Digit2", 0x03, '2', '@'},       {"Digit3", 0x04, '3', '#'},
    {"Digit4", 0x05, '4', '$'},       {"Digit5", 0x06, '5', '%'},
    {"Digit6", 0x07, '6', '^'},       {"Digit7", 0x08, '7', '&'},
    {"Digit8", 0x09, '8', '*'},       {"Digit9", 0x0A, '9', '('},
    {"Digit0", 0x0B, '0', ')'},       {"Minus", 0x0C, '-', '_'},
    {"Equal", 0x0D, '=', '+'},        {"KeyQ", 0x10, 'q', 'Q'},
    {"KeyW", 0x11, 'w', 'W'},         {"KeyE", 0x12, 'e', 'E'},
    {"KeyR", 0x13, 'r', 'R'},         {"KeyT", 0x14, 't', 'T'},
    {"KeyY", 0x15, 'y', 'Y'},         {"KeyU", 0x16, 'u', 'U'},
    {"KeyI", 0x17, 'i', 'I'},         {"KeyO", 0x18, 'o', 'O'},
    {"KeyP", 0x19, 'p', 'P'},         {"BracketLeft", 0x1A, '[', '{'},
    {"BracketRight", 0x1B, ']', '}'}, {"KeyA", 0x1E, 'a', 'A'},
    {"KeyS", 0x1F, 's', 'S'},         {"KeyD", 0x20, 'd', 'D'},
    {"KeyF", 0x21, 'f', 'F'},         {"KeyG", 0x22, 'g', 'G'},
    {"KeyH", 0x23, 'h', 'H'},         {"KeyJ", 0x24, 'j', 'J'},
    {"KeyK", 0x25, 'k', 'K'},         {"KeyL", 0x26, 'l', 'L'},
    {"Semicolon", 0x27, ';', ':'},    {"Quote", 0x28, '\'', '"'},
    {"Backslash", 0x2B, '\\', '|'},   {"IntlBackslash", 0x56, '\\', '|'},
    {"KeyZ", 0x2C, 'z', 'Z'},         {"KeyX", 0x2D, 'x', 'X'},
    {"KeyC", 0x2E, 'c', 'C'},         {"KeyV", 0x2F, 'v', 'V'},
    {"KeyB", 0x30, 'b', 'B'},         {"KeyN", 0x31, 'n', 'N'},
    {"KeyM", 0x32, 'm', 'M'},         {"Comma", 0x33, ',', '<'},
    {"Period", 0x34, '.', '>'},       {"Slash", 0x35, '/', '?'},
};

struct ExtendedKey {
    std::string_view Code;
    std::string_view KeypadCode;  // the keypad key that doubles it with NumLock off
    uint8_t Scan;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {"ArrowUp", "Numpad8", 0x48},    {"ArrowDown", "Numpad2", 0x50}, {"ArrowLeft", "Numpad4", 0x4B},
    {"ArrowRight", "Numpad6", 0x4D}, {"PageUp", "Numpad9", 0x49},    {"PageDown", "Numpad3", 0x51},
    {"Home", "Numpad7", 0x47},       {"End", "Numpad1", 0x4F},
};

struct ControlKey {
    std::string_view Code;
    uint8_t Scan;
    uint8_t Char;
};

constexpr ControlKey kControlKeys[] = {
    {"Enter", 0x1C, 0x0D}, {"NumpadEnter", 0x1C, 0x0D}, {"Escape", 0x01, 0x1B},
    {"Space", 0x39, 0x20}, {"Backspace", 0x0E, 0x08},   {"Tab", 0x0F, 0x09},
};

}  // namespace

KeyAction KeyActionOf(std::string_view code, int modifiers) {
    KeyAction action;
    const bool shift = modifiers & kShift;
    const bool ctrl = modifiers & kCtrl;
    const bool alt = modifiers & kAlt;
    if (ctrl && (code == "Pause" || code == "ScrollLock")) {
        action.Break = true;
        return action;
    }
    if (ctrl || alt) {
        return action;
    }
    for (const TypingKey& key : kTypingKeys) {
        if (key.Code == code) {
            const bool letter = key.Plain >= 'a' && key.Plain <= 'z';
            const bool upper = letter ? shift != ((modifiers & kCapsLock) != 0) : shift;
            action.Key = machine::Keystroke{static_cast<uint8_t>(upper ? key.Shifted : key.Plain),
                                            key.Scan, 0};
            return action;
        }
    }
    for (const ControlKey& key : kControlKeys) {
        if (key.Code == code) {
            action.Key = machine::Keystroke{key.Char, key.Scan, 0};
            return action;
        }
    }
    for (const ExtendedKey& key : kExtendedKeys) {
        if (key.Code == code || (key.KeypadCode == code && !(modifiers & kNumLock))) {
            action.Key = machine::Keystroke{0x00, key.Scan, 0};
            return action;
        }
    }
    return action;
}

}  // namespace host::web
