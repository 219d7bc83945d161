// The page's key map: every KeyboardEvent.code against the keystrokes its
// key must give (the table the window's key map is held to as well), the
// modifiers as the page passes them (protocol.hpp), and the break keys.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "host/web/key_map.hpp"
#include "host/web/protocol.hpp"
#include "machine/keyboard_layout.hpp"
#include "support/key_positions.hpp"

namespace host::web {
namespace {

using testing_support::Stroke;
namespace p = protocol;

// One row of the key table: the code string and the stroke wanted with no modifier, with Shift and
// with NumLock.
struct Position {
    const char* Code;
    Stroke Plain;
    Stroke Shifted;
    Stroke NumLocked;
};

// The sdl column is dropped here, and # turns the bare code token into the string that KeyActionOf
// takes, so ArrowLeft becomes "ArrowLeft". The trailing comma separates the rows of the
// initializer.
#define AFFINE_WEB_POSITION(sdl, code, plain, shifted, numlocked) \
    Position{#code, plain, shifted, numlocked},
const Position kPositions[] = {AFFINE_KEY_POSITIONS(AFFINE_WEB_POSITION)};
#undef AFFINE_WEB_POSITION

// Break is checked first, so that a break cannot pass for a key that merely types nothing.
void ExpectStroke(const KeyAction& action, Stroke want) {
    EXPECT_FALSE(action.Break);
    testing_support::ExpectKeystroke(action.Key, want);
}

TEST(WebKeyMap, EveryCodeGivesItsKeysKeystrokes) {
    std::set<std::string> codes;
    for (const Position& key : kPositions) {
        SCOPED_TRACE(key.Code);
        {
            SCOPED_TRACE("plain");
            ExpectStroke(KeyActionOf(key.Code, 0), key.Plain);
        }
        {
            SCOPED_TRACE("Shift");
            ExpectStroke(KeyActionOf(key.Code, p::kModifierShift), key.Shifted);
        }
        {
            SCOPED_TRACE("NumLock");
            // AsPlain marks a row whose key NumLock leaves alone; the plain stroke is then the one
            // wanted, and NumLocked itself holds no stroke to compare.
            ExpectStroke(KeyActionOf(key.Code, p::kModifierNumLock),
                         key.NumLocked.AsPlain ? key.Plain : key.NumLocked);
        }
        // A negative Char means the key has no plain stroke, so its code stays out of the count.
        // The set folds repeated codes into one, which makes the total below a count of distinct
        // codes.
        if (key.Plain.Char >= 0) {
            codes.insert(key.Code);
        }
    }
    // The table reaches every key of the machine, so every entry of the
    // page's map is held to it.
    EXPECT_EQ(static_cast<int>(codes.size()), machine::kKeyCount);
}

// Modifiers are bits joined with |. Shift undoes CapsLock on a letter, giving 'a' again, and
// CapsLock leaves the digit 1 as it is. With NumLock on, Shift turns keypad 4 back into a cursor
// key: character 0, scan code 0x4B.
TEST(WebKeyMap, ModifiersAsThePagePassesThem) {
    struct Case {
        const char* Name;
        const char* Code;
        int Modifiers;
        Stroke Want;
    };
    const Case cases[] = {
        {"Ctrl+a", "KeyA", p::kModifierCtrl, AFFINE_KS(0x01, 0x1E)},
        {"Alt+x", "KeyX", p::kModifierAlt, AFFINE_KS(0x00, 0x2D)},
        {"Caps a", "KeyA", p::kModifierCapsLock, AFFINE_KS('A', 0x1E)},
        {"Caps Shift+a", "KeyA", p::kModifierCapsLock | p::kModifierShift, AFFINE_KS('a', 0x1E)},
        {"Caps 1", "Digit1", p::kModifierCapsLock, AFFINE_KS('1', 0x02)},
        {"NumLock Shift+keypad 4", "Numpad4", p::kModifierNumLock | p::kModifierShift,
         AFFINE_KS(0x00, 0x4B)},
        {"Ctrl+Left", "ArrowLeft", p::kModifierCtrl, AFFINE_KS(0x00, 0x73)},
        {"Ctrl+1", "Digit1", p::kModifierCtrl, AFFINE_NO_KS},
        {"Ctrl+Alt+q", "KeyQ", p::kModifierCtrl | p::kModifierAlt, AFFINE_NO_KS},
        {"an unknown code", "Lang1", 0, AFFINE_NO_KS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectStroke(KeyActionOf(c.Code, c.Modifiers), c.Want);
    }
}

// The break needs Ctrl together with one of the two keys. Adding Shift does not prevent it, while
// Alt in place of Ctrl, or Ctrl with C, gives none.
TEST(WebKeyMap, CtrlWithPauseOrScrollLockBreaks) {
    struct Case {
        const char* Code;
        int Modifiers;
        bool Break;
    };
    const Case cases[] = {
        {"Pause", p::kModifierCtrl, true},
        {"ScrollLock", p::kModifierCtrl, true},
        {"Pause", p::kModifierCtrl | p::kModifierShift, true},
        {"Pause", 0, false},
        {"ScrollLock", p::kModifierAlt, false},
        {"KeyC", p::kModifierCtrl, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Code << " with " << c.Modifiers);
        const KeyAction action = KeyActionOf(c.Code, c.Modifiers);
        EXPECT_EQ(action.Break, c.Break);
        // A break must not deliver a keystroke as well. For the other rows the stroke is left
        // unchecked here.
        if (c.Break) {
            EXPECT_FALSE(action.Key.has_value());
        }
    }
}

}  // namespace
}  // namespace host::web
