// Keys by position: KeyboardEvent.code names the physical key as on a US
// keyboard, whatever layout the user types with; the machine's keys carry
// the same names, and its table gives their keystrokes.
#include "host/web/key_map.hpp"

#include <iterator>

#include "host/web/protocol.hpp"
#include "machine/keyboard_layout.hpp"

namespace host::web {

namespace {

using machine::Key;

// One row of the lookup from the page's code to the machine's key. Code views a string literal,
// which lasts as long as the program, so the table can be constexpr.
struct KeyOfCode {
    std::string_view Code;
    Key Id;
};

// Each entry is a key whose name is its KeyboardEvent.code.
#define AFFINE_KEY(name) \
    { #name, Key::name }
// The macro makes both halves of a row from one word: AFFINE_KEY(Digit1) gives { "Digit1",
// Key::Digit1 }. A name that Key lacks does not compile, so a key renamed there must still match
// the browser's spelling here. The order of rows does not matter, as KeyActionOf searches by code.
constexpr KeyOfCode kKeys[] = {
    AFFINE_KEY(Backquote),
    AFFINE_KEY(Digit1),
    AFFINE_KEY(Digit2),
    AFFINE_KEY(Digit3),
    AFFINE_KEY(Digit4),
    AFFINE_KEY(Digit5),
    AFFINE_KEY(Digit6),
    AFFINE_KEY(Digit7),
    AFFINE_KEY(Digit8),
    AFFINE_KEY(Digit9),
    AFFINE_KEY(Digit0),
    AFFINE_KEY(Minus),
    AFFINE_KEY(Equal),
    AFFINE_KEY(KeyQ),
    AFFINE_KEY(KeyW),
    AFFINE_KEY(KeyE),
    AFFINE_KEY(KeyR),
    AFFINE_KEY(KeyT),
    AFFINE_KEY(KeyY),
    AFFINE_KEY(KeyU),
    AFFINE_KEY(KeyI),
    AFFINE_KEY(KeyO),
    AFFINE_KEY(KeyP),
    AFFINE_KEY(BracketLeft),
    AFFINE_KEY(BracketRight),
    AFFINE_KEY(Backslash),
    AFFINE_KEY(KeyA),
    AFFINE_KEY(KeyS),
    AFFINE_KEY(KeyD),
    AFFINE_KEY(KeyF),
    AFFINE_KEY(KeyG),
    AFFINE_KEY(KeyH),
    AFFINE_KEY(KeyJ),
    AFFINE_KEY(KeyK),
    AFFINE_KEY(KeyL),
    AFFINE_KEY(Semicolon),
    AFFINE_KEY(Quote),
    AFFINE_KEY(IntlBackslash),
    AFFINE_KEY(KeyZ),
    AFFINE_KEY(KeyX),
    AFFINE_KEY(KeyC),
    AFFINE_KEY(KeyV),
    AFFINE_KEY(KeyB),
    AFFINE_KEY(KeyN),
    AFFINE_KEY(KeyM),
    AFFINE_KEY(Comma),
    AFFINE_KEY(Period),
    AFFINE_KEY(Slash),
    AFFINE_KEY(Escape),
    AFFINE_KEY(Tab),
    AFFINE_KEY(Backspace),
    AFFINE_KEY(Enter),
    AFFINE_KEY(Space),
    AFFINE_KEY(NumpadEnter),
    AFFINE_KEY(F1),
    AFFINE_KEY(F2),
    AFFINE_KEY(F3),
    AFFINE_KEY(F4),
    AFFINE_KEY(F5),
    AFFINE_KEY(F6),
    AFFINE_KEY(F7),
    AFFINE_KEY(F8),
    AFFINE_KEY(F9),
    AFFINE_KEY(F10),
    AFFINE_KEY(F11),
    AFFINE_KEY(F12),
    AFFINE_KEY(Insert),
    AFFINE_KEY(Delete),
    AFFINE_KEY(Home),
    AFFINE_KEY(End),
    AFFINE_KEY(PageUp),
    AFFINE_KEY(PageDown),
    AFFINE_KEY(ArrowUp),
    AFFINE_KEY(ArrowDown),
    AFFINE_KEY(ArrowLeft),
    AFFINE_KEY(ArrowRight),
    AFFINE_KEY(Numpad0),
    AFFINE_KEY(Numpad1),
    AFFINE_KEY(Numpad2),
    AFFINE_KEY(Numpad3),
    AFFINE_KEY(Numpad4),
    AFFINE_KEY(Numpad5),
    AFFINE_KEY(Numpad6),
    AFFINE_KEY(Numpad7),
    AFFINE_KEY(Numpad8),
    AFFINE_KEY(Numpad9),
    AFFINE_KEY(NumpadDecimal),
    AFFINE_KEY(NumpadDivide),
    AFFINE_KEY(NumpadMultiply),
    AFFINE_KEY(NumpadSubtract),
    AFFINE_KEY(NumpadAdd),
};
#undef AFFINE_KEY
// A key added to the machine without a row here stops the build. Only the counts are compared, so
// each row must still be a different key.
static_assert(std::size(kKeys) == machine::kKeyCount, "every key of the machine has its code");

}  // namespace

KeyAction KeyActionOf(std::string_view code, int modifiers) {
    using namespace protocol;
    KeyAction action;
    // Tested before the table, which has no row for either key: without Ctrl they fall through and
    // give an empty action. Shift, Alt and the locks make no difference to a break.
    if ((modifiers & kModifierCtrl) && (code == "Pause" || code == "ScrollLock")) {
        action.Break = true;
        return action;
    }
    for (const KeyOfCode& key : kKeys) {
        // A code that matches no row, such as MetaLeft, leaves the action as it was made, with no
        // break and no key.
        if (key.Code == code) {
            // Each bit is compared with 0 because braces do not allow an int to narrow to bool.
            // With only the Shift and Ctrl bits set, .Shift and .Ctrl are true and the other three
            // false.
            action.Key = machine::KeystrokeOf(
                key.Id, machine::Modifiers{.Shift = (modifiers & kModifierShift) != 0,
                                           .Ctrl = (modifiers & kModifierCtrl) != 0,
                                           .Alt = (modifiers & kModifierAlt) != 0,
                                           .CapsLock = (modifiers & kModifierCapsLock) != 0,
                                           .NumLock = (modifiers & kModifierNumLock) != 0});
            break;
        }
    }
    return action;
}

}  // namespace host::web
