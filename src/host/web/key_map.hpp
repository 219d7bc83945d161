// Keys by position: what a key press on the page gives the program, by its
// KeyboardEvent.code (the key's place on a US keyboard, whatever layout the
// user types with) and the modifiers held (protocol.hpp's kModifier bits).
#pragma once

#include <optional>
#include <string_view>

#include "machine/keyboard.hpp"

namespace host::web {

struct KeyAction {
    bool Break = false;                     // Ctrl+Pause or Ctrl+ScrollLock
    std::optional<machine::Keystroke> Key;  // the keystroke the BIOS buffers
};
KeyAction KeyActionOf(std::string_view code, int modifiers);

}  // namespace host::web
