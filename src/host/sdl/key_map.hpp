// Keys by position: an SDL scancode and the modifiers held give the BIOS
// keystroke that the same key of a US keyboard gives, whatever layout the
// desktop uses. A few combinations belong to the window instead.
#pragma once

#include <SDL.h>

#include <optional>

#include "machine/keyboard_layout.hpp"

namespace host::sdl {

enum class WindowKey {
    None,              // the key goes to the program
    ToggleFullscreen,  // Alt+Enter (either Enter), F11 with any modifiers
    Screenshot,        // Ctrl+F5
    ToggleScaling,     // Ctrl+F6: sharp scaling or whole numbers
    TogglePanel,       // Ctrl+F7: the panel and the ghost on and off
    SlowMotion,        // Ctrl+F8: replay the last transfer sample by sample
    Slower,            // Ctrl+F9: slow motion at half the speed
    Faster,            // Ctrl+F10: slow motion at twice the speed
    Break,             // Ctrl+Break (Ctrl+Pause), or Ctrl+ScrollLock
    Undo,              // Ctrl+Z: back to before the last transfer or picture load
    Redo,              // Ctrl+Y or Ctrl+Shift+Z: forward again
    SaveSession,       // Ctrl+S: the session as a key script and its pictures
};

// What the window does with this key press; None hands it to the program.
WindowKey WindowKeyOf(SDL_Scancode code, Uint16 mod);

// The PC key at this position, if it is one that gives keystrokes.
std::optional<machine::Key> KeyOf(SDL_Scancode code);

// The keystroke the BIOS would buffer for this key press, if any (a lone
// modifier, Ctrl with a digit, Alt with punctuation and the like give none).
// mod: SDL's modifier state, KMOD_NUM and KMOD_CAPS included. The keypad
// gives its digits while NumLock is on and no modifier is held; otherwise
// it gives the grey keys' keystrokes, so Shift with a keypad arrow resizes
// in either NumLock state.
std::optional<machine::Keystroke> KeystrokeOf(SDL_Scancode code, Uint16 mod);

}  // namespace host::sdl
