// Keys by position: SDL's scancodes onto the PC keyboard's keys; the
// keystrokes are the PC keyboard's own (machine/keyboard_layout.hpp).
#include "host/sdl/key_map.hpp"

namespace host::sdl {

namespace {

using machine::Key;

// One position paired with its PC key. Two codes may share an Id, as both backslash positions do,
// so the pairs can be followed only from code to key, not back.
struct KeyOfCode {
    SDL_Scancode Code;
    Key Id;
};

// Each code stands here once, so the order of rows doesn't affect the result. Pause, Scroll Lock
// and the modifier keys have no row: the first two matter only to WindowKeyOf, and modifiers
// arrive as bits of mod.
constexpr KeyOfCode kKeys[] = {
    {SDL_SCANCODE_GRAVE, Key::Backquote},
    {SDL_SCANCODE_1, Key::Digit1},
    {SDL_SCANCODE_2, Key::Digit2},
    {SDL_SCANCODE_3, Key::Digit3},
    {SDL_SCANCODE_4, Key::Digit4},
    {SDL_SCANCODE_5, Key::Digit5},
    {SDL_SCANCODE_6, Key::Digit6},
    {SDL_SCANCODE_7, Key::Digit7},
    {SDL_SCANCODE_8, Key::Digit8},
    {SDL_SCANCODE_9, Key::Digit9},
    {SDL_SCANCODE_0, Key::Digit0},
    {SDL_SCANCODE_MINUS, Key::Minus},
    {SDL_SCANCODE_EQUALS, Key::Equal},
    {SDL_SCANCODE_Q, Key::KeyQ},
    {SDL_SCANCODE_W, Key::KeyW},
    {SDL_SCANCODE_E, Key::KeyE},
    {SDL_SCANCODE_R, Key::KeyR},
    {SDL_SCANCODE_T, Key::KeyT},
    {SDL_SCANCODE_Y, Key::KeyY},
    {SDL_SCANCODE_U, Key::KeyU},
    {SDL_SCANCODE_I, Key::KeyI},
    {SDL_SCANCODE_O, Key::KeyO},
    {SDL_SCANCODE_P, Key::KeyP},
    {SDL_SCANCODE_LEFTBRACKET, Key::BracketLeft},
    {SDL_SCANCODE_RIGHTBRACKET, Key::BracketRight},
    {SDL_SCANCODE_BACKSLASH, Key::Backslash},
    {SDL_SCANCODE_NONUSHASH, Key::Backslash},  // the same position on an ISO keyboard
    {SDL_SCANCODE_A, Key::KeyA},
    {SDL_SCANCODE_S, Key::KeyS},
    {SDL_SCANCODE_D, Key::KeyD},
    {SDL_SCANCODE_F, Key::KeyF},
    {SDL_SCANCODE_G, Key::KeyG},
    {SDL_SCANCODE_H, Key::KeyH},
    {SDL_SCANCODE_J, Key::KeyJ},
    {SDL_SCANCODE_K, Key::KeyK},
    {SDL_SCANCODE_L, Key::KeyL},
    {SDL_SCANCODE_SEMICOLON, Key::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, Key::Quote},
    {SDL_SCANCODE_NONUSBACKSLASH, Key::IntlBackslash},
    {SDL_SCANCODE_Z, Key::KeyZ},
    {SDL_SCANCODE_X, Key::KeyX},
    {SDL_SCANCODE_C, Key::KeyC},
    {SDL_SCANCODE_V, Key::KeyV},
    {SDL_SCANCODE_B, Key::KeyB},
    {SDL_SCANCODE_N, Key::KeyN},
    {SDL_SCANCODE_M, Key::KeyM},
    {SDL_SCANCODE_COMMA, Key::Comma},
    {SDL_SCANCODE_PERIOD, Key::Period},
    {SDL_SCANCODE_SLASH, Key::Slash},
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_RETURN, Key::Enter},
    {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_KP_ENTER, Key::NumpadEnter},
    {SDL_SCANCODE_F1, Key::F1},
    {SDL_SCANCODE_F2, Key::F2},
    {SDL_SCANCODE_F3, Key::F3},
    {SDL_SCANCODE_F4, Key::F4},
    {SDL_SCANCODE_F5, Key::F5},
    {SDL_SCANCODE_F6, Key::F6},
    {SDL_SCANCODE_F7, Key::F7},
    {SDL_SCANCODE_F8, Key::F8},
    {SDL_SCANCODE_F9, Key::F9},
    {SDL_SCANCODE_F10, Key::F10},
    {SDL_SCANCODE_F11, Key::F11},
    {SDL_SCANCODE_F12, Key::F12},
    {SDL_SCANCODE_INSERT, Key::Insert},
    {SDL_SCANCODE_DELETE, Key::Delete},
    {SDL_SCANCODE_HOME, Key::Home},
    {SDL_SCANCODE_END, Key::End},
    {SDL_SCANCODE_PAGEUP, Key::PageUp},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
    {SDL_SCANCODE_UP, Key::ArrowUp},
    {SDL_SCANCODE_DOWN, Key::ArrowDown},
    {SDL_SCANCODE_LEFT, Key::ArrowLeft},
    {SDL_SCANCODE_RIGHT, Key::ArrowRight},
    {SDL_SCANCODE_KP_0, Key::Numpad0},
    {SDL_SCANCODE_KP_1, Key::Numpad1},
    {SDL_SCANCODE_KP_2, Key::Numpad2},
    {SDL_SCANCODE_KP_3, Key::Numpad3},
    {SDL_SCANCODE_KP_4, Key::Numpad4},
    {SDL_SCANCODE_KP_5, Key::Numpad5},
    {SDL_SCANCODE_KP_6, Key::Numpad6},
    {SDL_SCANCODE_KP_7, Key::Numpad7},
    {SDL_SCANCODE_KP_8, Key::Numpad8},
    {SDL_SCANCODE_KP_9, Key::Numpad9},
    {SDL_SCANCODE_KP_PERIOD, Key::NumpadDecimal},
    {SDL_SCANCODE_KP_DIVIDE, Key::NumpadDivide},
    {SDL_SCANCODE_KP_MULTIPLY, Key::NumpadMultiply},
    {SDL_SCANCODE_KP_MINUS, Key::NumpadSubtract},
    {SDL_SCANCODE_KP_PLUS, Key::NumpadAdd},
};

}  // namespace

// A plain scan of kKeys from the top; a position without a row gives nullopt, which KeystrokeOf
// passes on.
std::optional<machine::Key> KeyOf(SDL_Scancode code) {
    for (const KeyOfCode& key : kKeys) {
        if (key.Code == code) {
            return key.Id;
        }
    }
    return std::nullopt;
}

// Tests run from top to bottom and the first match wins. Caps Lock and Num Lock bits are never
// looked at, so the shortcuts work whatever the locks say.
WindowKey WindowKeyOf(SDL_Scancode code, Uint16 mod) {
    // Each mask joins the left and right key, and any bit left over counts as true: right Ctrl
    // alone is 0x80 out of 0xC0.
    const bool ctrl = mod & KMOD_CTRL;
    const bool alt = mod & KMOD_ALT;
    // F11 counts with any modifiers, Enter only with Alt; plain Enter falls through to None.
    if (code == SDL_SCANCODE_F11 ||
        (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER))) {
        return WindowKey::ToggleFullscreen;
    }
    // Shift isn't tested here or in the switch below, so Ctrl+Shift+F5 also matches; adding Alt
    // rules all of these out.
    if (ctrl && !alt && code == SDL_SCANCODE_F5) {
        return WindowKey::Screenshot;
    }
    if (ctrl && !alt) {
        switch (code) {
            case SDL_SCANCODE_F6:
                return WindowKey::ToggleScaling;
            case SDL_SCANCODE_F7:
                return WindowKey::TogglePanel;
            case SDL_SCANCODE_F8:
                return WindowKey::SlowMotion;
            case SDL_SCANCODE_F9:
                return WindowKey::Slower;
            case SDL_SCANCODE_F10:
                return WindowKey::Faster;
            default:
                // Leaves only the switch: Ctrl+Z, for one, must still reach the tests further
                // down.
                break;
        }
    }
    // Alt is not excluded here, unlike in the tests around it, so Ctrl+Alt+Pause is a Break too.
    if (ctrl && (code == SDL_SCANCODE_PAUSE || code == SDL_SCANCODE_SCROLLLOCK)) {
        return WindowKey::Break;
    }
    const bool shift = mod & KMOD_SHIFT;
    if (ctrl && !alt) {
        // These letters are positions, not characters: on a German layout the key at
        // SDL_SCANCODE_Z is labelled Y.
        if (code == SDL_SCANCODE_Z) {
            return shift ? WindowKey::Redo : WindowKey::Undo;
        }
        // With Shift held, Ctrl+Y and Ctrl+S are not window keys and end as None.
        if (code == SDL_SCANCODE_Y && !shift) {
            return WindowKey::Redo;
        }
        if (code == SDL_SCANCODE_S && !shift) {
            return WindowKey::SaveSession;
        }
    }
    return WindowKey::None;
}

// Window shortcuts aren't filtered out: Ctrl+Z is looked up here as KeyZ with Ctrl. A caller that
// wants them kept from the program has to ask WindowKeyOf first.
std::optional<machine::Keystroke> KeystrokeOf(SDL_Scancode code, Uint16 mod) {
    const std::optional<machine::Key> key = KeyOf(code);
    if (!key) {
        return std::nullopt;
    }
    // Shift, Ctrl and Alt say what is held, on either side; the two locks say what is switched on,
    // not whether their keys are down.
    return machine::KeystrokeOf(*key, {.Shift = (mod & KMOD_SHIFT) != 0,
                                       .Ctrl = (mod & KMOD_CTRL) != 0,
                                       .Alt = (mod & KMOD_ALT) != 0,
                                       .CapsLock = (mod & KMOD_CAPS) != 0,
                                       .NumLock = (mod & KMOD_NUM) != 0});
}

}  // namespace host::sdl
