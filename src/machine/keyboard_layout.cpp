// The keystroke table: one row per key, built by the rules that each group
// of keys shares (letters, the digit row, grey keys, the keypad), with the
// exceptions written out where they stand.
#include "machine/keyboard_layout.hpp"

#include <array>

#include "machine/scan_codes.hpp"

namespace machine {

namespace {

using Stroke = std::optional<Keystroke>;

constexpr Stroke Char(char c, uint8_t scan) {
    return Keystroke{static_cast<uint8_t>(c), scan};
}
// An extended keystroke (character 0); scan code 0 stands for none.
constexpr Stroke Ext(int scan) {
    return scan == 0 ? std::nullopt : Stroke(Keystroke{0x00, static_cast<uint8_t>(scan)});
}

struct Row {
    Key Id;
    KeyStrokes Strokes;
};

// A typewriter key that is no letter. Alt with the digit row gives 78h to
// 83h; ctrl is its control character, where it has one.
constexpr Row Typing(Key id, uint8_t scan, char plain, char shifted, Stroke ctrl = std::nullopt) {
    const bool digit_row = scan >= 0x02 && scan <= 0x0D;
    return {id,
            {.Plain = Char(plain, scan),
             .Shifted = Char(shifted, scan),
             .Ctrl = ctrl,
             .Alt = digit_row ? Ext(scan - 0x02 + 0x78) : std::nullopt}};
}

// A letter: Ctrl gives control characters 01h to 1Ah, Alt the scan code.
constexpr Row Letter(Key id, uint8_t scan, char lower) {
    return {id,
            {.Plain = Char(lower, scan),
             .Shifted = Char(static_cast<char>(lower - 'a' + 'A'), scan),
             .Ctrl = Char(static_cast<char>(lower - 'a' + 1), scan),
             .Alt = Ext(scan),
             .Letter = true}};
}

constexpr Row Function(Key id, int plain, int shifted, int ctrl, int alt) {
    return {id,
            {.Plain = Ext(plain),
             .Shifted = Ext(shifted),
             .Ctrl = Ext(ctrl),
             .Alt = Ext(alt),
             .Extended = true}};
}

// A grey key: Shift keeps the scan code, so the program reads Shift apart.
constexpr Row Grey(Key id, uint8_t scan, int ctrl, int alt) {
    return Function(id, scan, scan, ctrl, alt);
}

// A keypad key: the grey key it doubles, and digit with NumLock on.
constexpr Row Keypad(Key id, const Row& grey, char digit) {
    Row row{id, grey.Strokes};
    row.Strokes.NumLocked = Char(digit, grey.Strokes.Plain->Scan);
    return row;
}

// A key with a control character of its own.
constexpr Row Control(Key id, uint8_t scan, uint8_t plain, uint8_t shifted, int ctrl) {
    return {id,
            {.Plain = Char(static_cast<char>(plain), scan),
             .Shifted = Char(static_cast<char>(shifted), scan),
             .Ctrl = ctrl < 0 ? std::nullopt : Char(static_cast<char>(ctrl), scan)}};
}

// A keypad operator: its character plain or shifted, nothing with Ctrl or Alt.
constexpr Row Operator(Key id, uint8_t scan, char c) {
    return {id, {.Plain = Char(c, scan), .Shifted = Char(c, scan)}};
}

constexpr Row kInsert = Grey(Key::Insert, scan::kIns, 0x92, 0xA2);
constexpr Row kDelete = Grey(Key::Delete, scan::kDel, 0x93, 0xA3);
constexpr Row kHome = Grey(Key::Home, scan::kHome, 0x77, 0x97);
constexpr Row kEnd = Grey(Key::End, scan::kEnd, 0x75, 0x9F);
constexpr Row kPageUp = Grey(Key::PageUp, scan::kPgUp, 0x84, 0x99);
constexpr Row kPageDown = Grey(Key::PageDown, scan::kPgDn, 0x76, 0xA1);
constexpr Row kArrowUp = Grey(Key::ArrowUp, scan::kUp, 0x8D, 0x98);
constexpr Row kArrowDown = Grey(Key::ArrowDown, scan::kDown, 0x91, 0xA0);
constexpr Row kArrowLeft = Grey(Key::ArrowLeft, scan::kLeft, 0x73, 0x9B);
constexpr Row kArrowRight = Grey(Key::ArrowRight, scan::kRight, 0x74, 0x9D);
// The keypad's middle key doubles no grey key.
constexpr Row kKeypad5 = Grey(Key::Numpad5, scan::kKeypad5, 0x8F, 0);

constexpr Row kRows[] = {
    Typing(Key::Backquote, 0x29, '`', '~'),
    Typing(Key::Digit1, 0x02, '1', '!'),
    Typing(Key::Digit2, 0x03, '2', '@', Char(0x00, 0x03)),  // Ctrl+2: the NUL character
    Typing(Key::Digit3, 0x04, '3', '#'),
    Typing(Key::Digit4, 0x05, '4', '$'),
    Typing(Key::Digit5, 0x06, '5', '%'),
    Typing(Key::Digit6, 0x07, '6', '^', Char(0x1E, 0x07)),
    Typing(Key::Digit7, 0x08, '7', '&'),
    Typing(Key::Digit8, 0x09, '8', '*'),
    Typing(Key::Digit9, 0x0A, '9', '('),
    Typing(Key::Digit0, 0x0B, '0', ')'),
    Typing(Key::Minus, 0x0C, '-', '_', Char(0x1F, 0x0C)),
    Typing(Key::Equal, 0x0D, '=', '+'),
    Letter(Key::KeyQ, 0x10, 'q'),
    Letter(Key::KeyW, 0x11, 'w'),
    Letter(Key::KeyE, 0x12, 'e'),
    Letter(Key::KeyR, 0x13, 'r'),
    Letter(Key::KeyT, 0x14, 't'),
    Letter(Key::KeyY, 0x15, 'y'),
    Letter(Key::KeyU, 0x16, 'u'),
    Letter(Key::KeyI, 0x17, 'i'),
    Letter(Key::KeyO, 0x18, 'o'),
    Letter(Key::KeyP, 0x19, 'p'),
    Typing(Key::BracketLeft, 0x1A, '[', '{', Char(0x1B, 0x1A)),
    Typing(Key::BracketRight, 0x1B, ']', '}', Char(0x1D, 0x1B)),
    Typing(Key::Backslash, 0x2B, '\\', '|', Char(0x1C, 0x2B)),
    Letter(Key::KeyA, 0x1E, 'a'),
    Letter(Key::KeyS, 0x1F, 's'),
    Letter(Key::KeyD, 0x20, 'd'),
    Letter(Key::KeyF, 0x21, 'f'),
    Letter(Key::KeyG, 0x22, 'g'),
    Letter(Key::KeyH, 0x23, 'h'),
    Letter(Key::KeyJ, 0x24, 'j'),
    Letter(Key::KeyK, 0x25, 'k'),
    Letter(Key::KeyL, 0x26, 'l'),
    Typing(Key::Semicolon, 0x27, ';', ':'),
    Typing(Key::Quote, 0x28, '\'', '"'),
    Typing(Key::IntlBackslash, 0x56, '\\', '|'),
    Letter(Key::KeyZ, 0x2C, 'z'),
    Letter(Key::KeyX, 0x2D, 'x'),
    Letter(Key::KeyC, 0x2E, 'c'),
    Letter(Key::KeyV, 0x2F, 'v'),
    Letter(Key::KeyB, 0x30, 'b'),
    Letter(Key::KeyN, 0x31, 'n'),
    Letter(Key::KeyM, 0x32, 'm'),
    Typing(Key::Comma, 0x33, ',', '<'),
    Typing(Key::Period, 0x34, '.', '>'),
    Typing(Key::Slash, 0x35, '/', '?'),

    Control(Key::Escape, scan::kEsc, 0x1B, 0x1B, 0x1B),
    Control(Key::Tab, scan::kTab, 0x09, 0x00, -1),
    Control(Key::Backspace, scan::kBackspace, 0x08, 0x08, 0x7F),
    Control(Key::Enter, scan::kEnter, 0x0D, 0x0D, 0x0A),
    // Alt+Space stays a space; Alt with the other control keys gives nothing.
    {Key::Space,
     {.Plain = Char(' ', scan::kSpace),
      .Shifted = Char(' ', scan::kSpace),
      .Ctrl = Char(' ', scan::kSpace),
      .Alt = Char(' ', scan::kSpace)}},
    Control(Key::NumpadEnter, scan::kEnter, 0x0D, 0x0D, 0x0A),

    Function(Key::F1, scan::kF1, 0x54, 0x5E, 0x68),
    Function(Key::F2, 0x3C, 0x55, 0x5F, 0x69),
    Function(Key::F3, 0x3D, 0x56, 0x60, 0x6A),
    Function(Key::F4, 0x3E, 0x57, 0x61, 0x6B),
    Function(Key::F5, 0x3F, 0x58, 0x62, 0x6C),
    Function(Key::F6, 0x40, 0x59, 0x63, 0x6D),
    Function(Key::F7, 0x41, 0x5A, 0x64, 0x6E),
    Function(Key::F8, 0x42, 0x5B, 0x65, 0x6F),
    Function(Key::F9, 0x43, 0x5C, 0x66, 0x70),
    Function(Key::F10, scan::kF10, 0x5D, 0x67, 0x71),
    Function(Key::F11, scan::kF11, 0x87, 0x89, 0x8B),
    Function(Key::F12, scan::kF12, 0x88, 0x8A, 0x8C),

    kInsert,
    kDelete,
    kHome,
    kEnd,
    kPageUp,
    kPageDown,
    kArrowUp,
    kArrowDown,
    kArrowLeft,
    kArrowRight,

    Keypad(Key::Numpad0, kInsert, '0'),
    Keypad(Key::Numpad1, kEnd, '1'),
    Keypad(Key::Numpad2, kArrowDown, '2'),
    Keypad(Key::Numpad3, kPageDown, '3'),
    Keypad(Key::Numpad4, kArrowLeft, '4'),
    Keypad(Key::Numpad5, kKeypad5, '5'),
    Keypad(Key::Numpad6, kArrowRight, '6'),
    Keypad(Key::Numpad7, kHome, '7'),
    Keypad(Key::Numpad8, kArrowUp, '8'),
    Keypad(Key::Numpad9, kPageUp, '9'),
    Keypad(Key::NumpadDecimal, kDelete, '.'),

    Operator(Key::NumpadDivide, 0x35, '/'),
    Operator(Key::NumpadMultiply, 0x37, '*'),
    Operator(Key::NumpadSubtract, 0x4A, '-'),
    Operator(Key::NumpadAdd, 0x4E, '+'),
};

constexpr bool RowsInKeyOrder() {
    int i = 0;
    for (const Row& row : kRows) {
        if (static_cast<int>(row.Id) != i++) {
            return false;
        }
    }
    return i == kKeyCount;
}
static_assert(RowsInKeyOrder(), "one row per key, in the order of Key");

}  // namespace

const KeyStrokes& StrokesOf(Key key) {
    return kRows[static_cast<int>(key)].Strokes;
}

std::optional<Keystroke> KeystrokeOf(Key key, const Modifiers& modifiers) {
    const KeyStrokes& k = StrokesOf(key);
    if (modifiers.Alt) {
        return modifiers.Ctrl && !k.Extended ? std::nullopt : k.Alt;
    }
    if (modifiers.Ctrl) {
        return k.Ctrl;
    }
    // Shift with NumLock on gives the grey key, as a PC does.
    if (modifiers.NumLock && !modifiers.Shift && k.NumLocked) {
        return k.NumLocked;
    }
    const bool shifted = k.Letter ? modifiers.Shift != modifiers.CapsLock : modifiers.Shift;
    return shifted ? k.Shifted : k.Plain;
}

std::optional<TypedBy> KeyTyping(char c) {
    for (const Row& row : kRows) {
        if (row.Id == Key::Escape) {
            break;  // the typewriter block ends here
        }
        if (row.Strokes.Plain->Char == static_cast<uint8_t>(c)) {
            return TypedBy{row.Id, false};
        }
        if (row.Strokes.Shifted->Char == static_cast<uint8_t>(c)) {
            return TypedBy{row.Id, true};
        }
    }
    return std::nullopt;
}

}  // namespace machine
