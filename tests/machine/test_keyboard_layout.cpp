// The keystroke table as the hosts use it: every printable character is
// typed by exactly one typewriter key, and the modifier rules pick the
// right column of the table.
#include <gtest/gtest.h>

#include <set>

#include "machine/keyboard_layout.hpp"

namespace {

using machine::Key;
using machine::KeystrokeOf;

// A round trip: KeyTyping names the key and Shift state for a character, and KeystrokeOf must turn
// these back into the same character.
TEST(KeyboardLayout, EveryPrintableCharacterIsTypedByOneKey) {
    // Pairs of key and Shift already used. An insert that fails means two characters claim the
    // same stroke.
    std::set<std::pair<Key, bool>> taken;
    for (int c = 0x21; c < 0x7F; ++c) {
        SCOPED_TRACE(static_cast<char>(c));
        const auto typed = machine::KeyTyping(static_cast<char>(c));
        ASSERT_TRUE(typed.has_value());
        const auto stroke = KeystrokeOf(typed->Id, {.Shift = typed->Shift});
        ASSERT_TRUE(stroke.has_value());
        EXPECT_EQ(stroke->Char, c);
        EXPECT_TRUE(taken.insert({typed->Id, typed->Shift}).second);
    }
    EXPECT_FALSE(machine::KeyTyping(' ').has_value());  // Space is no typewriter key here
}

TEST(KeyboardLayout, ModifiersChooseTheColumn) {
    struct Case {
        const char* Name;
        Key Id;
        machine::Modifiers Held;
        // An int, so that -1 stays apart from 0x00, which is a real keystroke known by its scan
        // code alone.
        int Char;  // -1: no keystroke
        int Scan;
    };
    // Caps Lock and Shift cancel out for the letter q, while the bracket follows Shift alone and
    // gives '{'. Ctrl outranks NumLock on keypad 4, which then gives no digit.
    const Case cases[] = {
        {"Caps Shift+q", Key::KeyQ, {.Shift = true, .CapsLock = true}, 'q', 0x10},
        {"Caps Shift+[", Key::BracketLeft, {.Shift = true, .CapsLock = true}, '{', 0x1A},
        {"Ctrl+Alt+q", Key::KeyQ, {.Ctrl = true, .Alt = true}, -1, 0},
        {"Ctrl+Alt+Del", Key::Delete, {.Ctrl = true, .Alt = true}, 0x00, 0xA3},
        {"Alt+=", Key::Equal, {.Alt = true}, 0x00, 0x83},
        {"Alt+;", Key::Semicolon, {.Alt = true}, -1, 0},
        {"NumLock keypad 5", Key::Numpad5, {.NumLock = true}, '5', 0x4C},
        {"NumLock Ctrl+keypad 4", Key::Numpad4, {.Ctrl = true, .NumLock = true}, 0x00, 0x73},
        {"Alt+keypad 5", Key::Numpad5, {.Alt = true}, -1, 0},
        {"NumLock keypad *", Key::NumpadMultiply, {.NumLock = true}, '*', 0x37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto stroke = KeystrokeOf(c.Id, c.Held);
        // These cases end here: there is no stroke to look into, and their Scan of 0 is not
        // compared.
        if (c.Char < 0) {
            EXPECT_FALSE(stroke.has_value());
            continue;
        }
        ASSERT_TRUE(stroke.has_value());
        EXPECT_EQ(stroke->Char, c.Char);
        EXPECT_EQ(stroke->Scan, c.Scan);
    }
}

}  // namespace
