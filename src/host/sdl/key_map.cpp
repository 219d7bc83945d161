/*
 * Turns an SDL scancode and its modifiers either into an action of the window or into the BIOS
 * pair of character and scan code. Both public functions depend only on their arguments and the
 * constant tables here. KeystrokeOf searches the typewriter, control, keypad character and
 * extended tables in that order, and the first row that matches decides, even when the answer is
 * no keystroke. The two functions do not consult each other: Ctrl+F5 gets an answer from both, so
 * the caller has to ask WindowKeyOf first.
 */
#include "host/sdl/sdl_host.hpp"

namespace host::sdl {

namespace {

// A key of the typewriter block: its scan code and its two characters.
struct TypingKey {
    SDL_Scancode Code;
    uint8_t Scan;
    // Also tells letters from other keys: a value from 'a' to 'z' brings in CapsLock, Ctrl+letter
    // and Alt+letter handling.
    char Plain;
    char Shifted;
};

// Scan codes may repeat, SDL codes may not, since the search stops at the first match. The two
// keys with 0x2B act alike throughout, while the 0x56 key types the same characters but has no
// Ctrl or Alt keystroke.
constexpr TypingKey kTypingKeys[] = {
    {SDL_SCANCODE_GRAVE, 0x29, '`', '~'},
    {SDL_SCANCODE_1, 0x02, '1', '!'},
    {SDL_SCANCODE_2, 0x03, '2', '@'},
    {SDL_SCANCODE_3, 0x04, '3', '#'},
    {SDL_SCANCODE_4, 0x05, '4', '$'},
    {SDL_SCANCODE_5, 0x06, '5', '%'},
    {SDL_SCANCODE_6, 0x07, '6', '^'},
    {SDL_SCANCODE_7, 0x08, '7', '&'},
    {SDL_SCANCODE_8, 0x09, '8', '*'},
    {SDL_SCANCODE_9, 0x0A, '9', '('},
    {SDL_SCANCODE_0, 0x0B, '0', ')'},
    {SDL_SCANCODE_MINUS, 0x0C, '-', '_'},
    {SDL_SCANCODE_EQUALS, 0x0D, '=', '+'},
    {SDL_SCANCODE_Q, 0x10, 'q', 'Q'},
    {SDL_SCANCODE_W, 0x11, 'w', 'W'},
    {SDL_SCANCODE_E, 0x12, 'e', 'E'},
    {SDL_SCANCODE_R, 0x13, 'r', 'R'},
    {SDL_SCANCODE_T, 0x14, 't', 'T'},
    {SDL_SCANCODE_Y, 0x15, 'y', 'Y'},
    {SDL_SCANCODE_U, 0x16, 'u', 'U'},
    {SDL_SCANCODE_I, 0x17, 'i', 'I'},
    {SDL_SCANCODE_O, 0x18, 'o', 'O'},
    {SDL_SCANCODE_P, 0x19, 'p', 'P'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, '[', '{'},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']', '}'},
    {SDL_SCANCODE_A, 0x1E, 'a', 'A'},
    {SDL_SCANCODE_S, 0x1F, 's', 'S'},
    {SDL_SCANCODE_D, 0x20, 'd', 'D'},
    {SDL_SCANCODE_F, 0x21, 'f', 'F'},
    {SDL_SCANCODE_G, 0x22, 'g', 'G'},
    {SDL_SCANCODE_H, 0x23, 'h', 'H'},
    {SDL_SCANCODE_J, 0x24, 'j', 'J'},
    {SDL_SCANCODE_K, 0x25, 'k', 'K'},
    {SDL_SCANCODE_L, 0x26, 'l', 'L'},
    {SDL_SCANCODE_SEMICOLON, 0x27, ';', ':'},
    {SDL_SCANCODE_APOSTROPHE, 0x28, '\'', '"'},
    {SDL_SCANCODE_BACKSLASH, 0x2B, '\\', '|'},
    {SDL_SCANCODE_NONUSHASH, 0x2B, '\\', '|'},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, '\\', '|'},
    {SDL_SCANCODE_Z, 0x2C, 'z', 'Z'},
    {SDL_SCANCODE_X, 0x2D, 'x', 'X'},
    {SDL_SCANCODE_C, 0x2E, 'c', 'C'},
    {SDL_SCANCODE_V, 0x2F, 'v', 'V'},
    {SDL_SCANCODE_B, 0x30, 'b', 'B'},
    {SDL_SCANCODE_N, 0x31, 'n', 'N'},
    {SDL_SCANCODE_M, 0x32, 'm', 'M'},
    {SDL_SCANCODE_COMMA, 0x33, ',', '<'},
    {SDL_SCANCODE_PERIOD, 0x34, '.', '>'},
    {SDL_SCANCODE_SLASH, 0x35, '/', '?'},
};

// An extended key (character 0): its scan code alone and with each
// modifier, as the enhanced keyboard BIOS reports them.
struct ExtendedKey {
    SDL_Scancode Code;
    SDL_Scancode KeypadCode;  // the keypad key that doubles it with NumLock off
    // A 0 means no keystroke, as for Alt with keypad 5. Plain doubles as the key that KeypadDigit
    // looks up.
    uint8_t Plain, Shifted, Ctrl, Alt;
};

// The navigation rows repeat Plain in Shifted, so their keystroke alone does not show whether
// Shift was held; the function keys have a separate code for it.
constexpr ExtendedKey kExtendedKeys[] = {
    {SDL_SCANCODE_F1, SDL_SCANCODE_UNKNOWN, 0x3B, 0x54, 0x5E, 0x68},
    {SDL_SCANCODE_F2, SDL_SCANCODE_UNKNOWN, 0x3C, 0x55, 0x5F, 0x69},
    {SDL_SCANCODE_F3, SDL_SCANCODE_UNKNOWN, 0x3D, 0x56, 0x60, 0x6A},
    {SDL_SCANCODE_F4, SDL_SCANCODE_UNKNOWN, 0x3E, 0x57, 0x61, 0x6B},
    {SDL_SCANCODE_F5, SDL_SCANCODE_UNKNOWN, 0x3F, 0x58, 0x62, 0x6C},
    {SDL_SCANCODE_F6, SDL_SCANCODE_UNKNOWN, 0x40, 0x59, 0x63, 0x6D},
    {SDL_SCANCODE_F7, SDL_SCANCODE_UNKNOWN, 0x41, 0x5A, 0x64, 0x6E},
    {SDL_SCANCODE_F8, SDL_SCANCODE_UNKNOWN, 0x42, 0x5B, 0x65, 0x6F},
    {SDL_SCANCODE_F9, SDL_SCANCODE_UNKNOWN, 0x43, 0x5C, 0x66, 0x70},
    {SDL_SCANCODE_F10, SDL_SCANCODE_UNKNOWN, 0x44, 0x5D, 0x67, 0x71},
    {SDL_SCANCODE_F11, SDL_SCANCODE_UNKNOWN, 0x85, 0x87, 0x89, 0x8B},
    {SDL_SCANCODE_F12, SDL_SCANCODE_UNKNOWN, 0x86, 0x88, 0x8A, 0x8C},
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, 0x47, 0x47, 0x77, 0x97},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, 0x48, 0x48, 0x8D, 0x98},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, 0x49, 0x49, 0x84, 0x99},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, 0x4B, 0x4B, 0x73, 0x9B},
    {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_KP_5, 0x4C, 0x4C, 0x8F, 0x00},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, 0x4D, 0x4D, 0x74, 0x9D},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, 0x4F, 0x4F, 0x75, 0x9F},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, 0x50, 0x50, 0x91, 0xA0},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, 0x51, 0x51, 0x76, 0xA1},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, 0x52, 0x52, 0x92, 0xA2},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, 0x53, 0x53, 0x93, 0xA3},
};

// Keys with a character of their own outside the typewriter rows:
// character and scan code plain, with Shift and with Ctrl (0, 0: none).
struct ControlKey {
    SDL_Scancode Code;
    uint8_t Scan;
    uint8_t Plain, Shifted, Ctrl;
};

// The two zeros of Tab differ in effect: Shift+Tab is a keystroke with character 0 and scan code
// 0x0F, while Ctrl+Tab gives none.
constexpr ControlKey kControlKeys[] = {
    {SDL_SCANCODE_RETURN, 0x1C, 0x0D, 0x0D, 0x0A},
    {SDL_SCANCODE_KP_ENTER, 0x1C, 0x0D, 0x0D, 0x0A},
    {SDL_SCANCODE_ESCAPE, 0x01, 0x1B, 0x1B, 0x1B},
    {SDL_SCANCODE_SPACE, 0x39, 0x20, 0x20, 0x20},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 0x08, 0x08, 0x7F},
    {SDL_SCANCODE_TAB, 0x0F, 0x09, 0x00, 0x00},
};

// The keypad's own characters, NumLock or not.
struct KeypadCharacter {
    SDL_Scancode Code;
    uint8_t Scan;
    char Character;
};

constexpr KeypadCharacter kKeypadCharacters[] = {
    {SDL_SCANCODE_KP_DIVIDE, 0x35, '/'},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, '*'},
    {SDL_SCANCODE_KP_MINUS, 0x4A, '-'},
    {SDL_SCANCODE_KP_PLUS, 0x4E, '+'},
};

// The keypad's digits with NumLock on, by their navigation scan code.
constexpr char KeypadDigit(uint8_t scan) {
    // The argument is a row's unmodified scan code, so 0x47 (Home) gives '7'. The default serves
    // 0x53, the Delete row, whose keypad key is the period.
    switch (scan) {
        case 0x47:
            return '7';
        case 0x48:
            return '8';
        case 0x49:
            return '9';
        case 0x4B:
            return '4';
        case 0x4C:
            return '5';
        case 0x4D:
            return '6';
        case 0x4F:
            return '1';
        case 0x50:
            return '2';
        case 0x51:
            return '3';
        case 0x52:
            return '0';
        default:
            return '.';
    }
}

// Ctrl with a typewriter key that is not a letter.
std::optional<machine::Keystroke> CtrlPunctuation(uint8_t scan) {
    // Each character is the low five bits of an ASCII character on the key: '[' is 0x5B and gives
    // 0x1B, and '^' on the 6 key is 0x5E and gives 0x1E.
    switch (scan) {
        case 0x1A:
            return machine::Keystroke{0x1B, scan};  // [
        case 0x1B:
            return machine::Keystroke{0x1D, scan};  // ]
        case 0x2B:
            return machine::Keystroke{0x1C, scan};  // backslash
        case 0x07:
            return machine::Keystroke{0x1E, scan};  // 6
        case 0x0C:
            return machine::Keystroke{0x1F, scan};  // -
        case 0x03:
            // Character 0 here is still a keystroke, unlike the nullopt below.
            return machine::Keystroke{0x00, scan};  // 2: the NUL character
        default:
            return std::nullopt;
    }
}

// Alt with a typewriter key: letters give their scan code, the digit row
// 78h to 83h.
std::optional<machine::Keystroke> AltTyping(const TypingKey& key) {
    if (key.Plain >= 'a' && key.Plain <= 'z') {
        return machine::Keystroke{0x00, key.Scan};
    }
    if (key.Scan >= 0x02 && key.Scan <= 0x0D) {
        // The range takes in minus and equals too: '1' (0x02) becomes 0x78 and '=' (0x0D) becomes
        // 0x83.
        return machine::Keystroke{0x00, static_cast<uint8_t>(key.Scan - 0x02 + 0x78)};
    }
    return std::nullopt;
}

}  // namespace

WindowKey WindowKeyOf(SDL_Scancode code, Uint16 mod) {
    const bool ctrl = mod & KMOD_CTRL;
    const bool alt = mod & KMOD_ALT;
    if (code == SDL_SCANCODE_F11 ||
        (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER))) {
        return WindowKey::ToggleFullscreen;
    }
    // With Alt held as well this is no screenshot, and KeystrokeOf then gives the Alt code of F5,
    // 0x6C.
    if (ctrl && !alt && code == SDL_SCANCODE_F5) {
        return WindowKey::Screenshot;
    }
    if (ctrl && (code == SDL_SCANCODE_PAUSE || code == SDL_SCANCODE_SCROLLLOCK)) {
        return WindowKey::Break;
    }
    return WindowKey::None;
}

std::optional<machine::Keystroke> KeystrokeOf(SDL_Scancode code, Uint16 mod) {
    // Each mask covers the left and the right key. Storing the result as bool matters, because
    // shift and caps_lock are compared with each other below and their raw bits differ.
    const bool shift = mod & KMOD_SHIFT;
    const bool ctrl = mod & KMOD_CTRL;
    const bool alt = mod & KMOD_ALT;
    const bool num_lock = mod & KMOD_NUM;
    const bool caps_lock = mod & KMOD_CAPS;

    for (const TypingKey& key : kTypingKeys) {
        if (key.Code != code) {
            continue;
        }
        // Alt is tested before Ctrl, so Ctrl+Alt with a typewriter key gives nothing instead of a
        // control character.
        if (alt) {
            return ctrl ? std::nullopt : AltTyping(key);
        }
        if (ctrl) {
            if (key.Plain >= 'a' && key.Plain <= 'z') {
                // Letters map to 1 to 26, whatever Shift and CapsLock say: Ctrl+C gives character
                // 3 with scan code 0x2E.
                return machine::Keystroke{static_cast<uint8_t>(key.Plain - 'a' + 1), key.Scan};
            }
            return CtrlPunctuation(key.Scan);
        }
        const bool letter = key.Plain >= 'a' && key.Plain <= 'z';
        // Shift and CapsLock cancel out on letters: both together type 'q', either alone 'Q'.
        // CapsLock leaves digits and punctuation as they are.
        const bool upper = letter ? shift != caps_lock : shift;
        return machine::Keystroke{static_cast<uint8_t>(upper ? key.Shifted : key.Plain), key.Scan};
    }
    for (const ControlKey& key : kControlKeys) {
        if (key.Code != code) {
            continue;
        }
        if (alt) {
            // Alt+Space stays a space; the rest have no keystroke of the
            // plain keyboard BIOS.
            return code == SDL_SCANCODE_SPACE && !ctrl
                       ? std::optional<machine::Keystroke>({0x20, 0x39})
                       : std::nullopt;
        }
        if (ctrl) {
            // Without this check Ctrl+Tab would come out as a keystroke with character 0.
            if (key.Ctrl == 0) {
                return std::nullopt;
            }
            return machine::Keystroke{key.Ctrl, key.Scan};
        }
        return machine::Keystroke{shift ? key.Shifted : key.Plain, key.Scan};
    }
    for (const KeypadCharacter& key : kKeypadCharacters) {
        if (key.Code == code) {
            return alt || ctrl ? std::nullopt
                               : std::optional<machine::Keystroke>(
                                     {static_cast<uint8_t>(key.Character), key.Scan});
        }
    }
    for (const ExtendedKey& key : kExtendedKeys) {
        // One row stands for a navigation key and its keypad twin; this remembers which was
        // pressed, because NumLock matters only to the twin.
        const bool keypad = code == key.KeypadCode;
        if (code != key.Code && !keypad) {
            continue;
        }
        if (keypad && num_lock && !ctrl && !alt) {
            // The digit keeps the navigation scan code: keypad 7 gives '7' with 0x47, not the 0x08
            // of the typewriter row.
            return machine::Keystroke{static_cast<uint8_t>(KeypadDigit(key.Plain)), key.Plain};
        }
        // One modifier wins, Alt over Ctrl over Shift: Ctrl+Shift+Left gives 0x73, as Ctrl+Left
        // does. Unlike in the tables above, Ctrl+Alt counts as Alt here.
        const uint8_t scan = alt ? key.Alt : ctrl ? key.Ctrl : shift ? key.Shifted : key.Plain;
        if (scan == 0) {
            return std::nullopt;
        }
        return machine::Keystroke{0x00, scan};
    }
    // Keys found in no table end here, a lone Shift or Ctrl among them.
    return std::nullopt;
}

}  // namespace host::sdl
