/*
 * Holds the window's key map to tables of expected results: an SDL scancode and modifier state go
 * in, and either a keystroke (character plus scan code), a window command or nothing must come
 * out. KeystrokeOf and WindowKeyOf are asked separately about the same press, so the tests also
 * check that the two answers fit together: a press meant for the program must not be a window
 * command, and a press the window takes must not be one the program acts on. The checks call the
 * mapping directly, without opening a window or sending events.
 */
#include <gtest/gtest.h>

#include <optional>

#include "host/sdl/key_map.hpp"
#include "support/key_positions.hpp"

namespace host::sdl {
namespace {

// One key press and the keystroke it must give. Name serves the failure trace alone and takes no
// part in the mapping.
struct KeyCase {
    const char* Name;
    SDL_Scancode Code;
    // The whole modifier state, locks included: KMOD_CAPS and KMOD_NUM are combined with the
    // Shift, Ctrl and Alt bits by OR, as in KMOD_CAPS | KMOD_RSHIFT.
    Uint16 Mod;
    // An int so that -1 stays distinct from 0x00, which is a real result: the character of keys
    // told apart by their scan code, such as the arrows.
    int Char;  // -1: no keystroke
    // Not always the bare key's code: Left gives 0x4B but Ctrl+Left 0x73, and F1 gives 0x3B but
    // Shift+F1 0x54, whereas Ctrl+a keeps the 0x1E of a.
    int Scan;
};

constexpr Uint16 kNone = KMOD_NONE;

// Pairs of rows pin down how modifiers interact. Caps Lock and Shift cancel out on a letter (a, A,
// A, a in the first four rows), while Caps Lock leaves the digit 1 alone. NumLock turns keypad 8
// from character 0x00 into '8' with the scan code still 0x48, and Shift turns the keypad back to
// navigation.
const KeyCase kKeyCases[] = {
    // Characters by position, with and without Shift and Caps Lock.
    {"a", SDL_SCANCODE_A, kNone, 'a', 0x1E},
    {"Shift+a", SDL_SCANCODE_A, KMOD_LSHIFT, 'A', 0x1E},
    {"Caps a", SDL_SCANCODE_A, KMOD_CAPS, 'A', 0x1E},
    {"Caps Shift+a", SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 'a', 0x1E},
    {"Caps 1", SDL_SCANCODE_1, KMOD_CAPS, '1', 0x02},
    {"Shift+2", SDL_SCANCODE_2, KMOD_LSHIFT, '@', 0x03},
    {"/", SDL_SCANCODE_SLASH, kNone, '/', 0x35},
    {"Shift+'", SDL_SCANCODE_APOSTROPHE, KMOD_RSHIFT, '"', 0x28},
    {"`", SDL_SCANCODE_GRAVE, kNone, '`', 0x29},
    {"102nd key", SDL_SCANCODE_NONUSBACKSLASH, kNone, '\\', 0x56},
    // Named keys.
    {"Enter", SDL_SCANCODE_RETURN, kNone, 0x0D, 0x1C},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, kNone, 0x0D, 0x1C},
    {"Esc", SDL_SCANCODE_ESCAPE, kNone, 0x1B, 0x01},
    {"Space", SDL_SCANCODE_SPACE, kNone, 0x20, 0x39},
    {"Tab", SDL_SCANCODE_TAB, kNone, 0x09, 0x0F},
    {"Shift+Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x00, 0x0F},
    {"Backspace", SDL_SCANCODE_BACKSPACE, kNone, 0x08, 0x0E},
    {"Ctrl+Enter", SDL_SCANCODE_RETURN, KMOD_LCTRL, 0x0A, 0x1C},
    // Grey keys; Shift keeps the scan code, the program reads Shift apart.
    {"Up", SDL_SCANCODE_UP, kNone, 0x00, 0x48},
    {"Down", SDL_SCANCODE_DOWN, kNone, 0x00, 0x50},
    {"Left", SDL_SCANCODE_LEFT, kNone, 0x00, 0x4B},
    {"Right", SDL_SCANCODE_RIGHT, kNone, 0x00, 0x4D},
    {"Shift+Right", SDL_SCANCODE_RIGHT, KMOD_LSHIFT, 0x00, 0x4D},
    {"PgUp", SDL_SCANCODE_PAGEUP, kNone, 0x00, 0x49},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, kNone, 0x00, 0x51},
    {"Home", SDL_SCANCODE_HOME, kNone, 0x00, 0x47},
    {"End", SDL_SCANCODE_END, kNone, 0x00, 0x4F},
    {"Ins", SDL_SCANCODE_INSERT, kNone, 0x00, 0x52},
    {"Del", SDL_SCANCODE_DELETE, kNone, 0x00, 0x53},
    {"Ctrl+Left", SDL_SCANCODE_LEFT, KMOD_RCTRL, 0x00, 0x73},
    // The keypad: navigation with NumLock off (Shift too), digits with it on,
    // and with NumLock on and Shift held the grey key again.
    {"keypad 8", SDL_SCANCODE_KP_8, kNone, 0x00, 0x48},
    {"Shift+keypad 6", SDL_SCANCODE_KP_6, KMOD_LSHIFT, 0x00, 0x4D},
    {"keypad 9", SDL_SCANCODE_KP_9, kNone, 0x00, 0x49},
    {"keypad .", SDL_SCANCODE_KP_PERIOD, kNone, 0x00, 0x53},
    {"NumLock keypad 8", SDL_SCANCODE_KP_8, KMOD_NUM, '8', 0x48},
    {"NumLock keypad 0", SDL_SCANCODE_KP_0, KMOD_NUM, '0', 0x52},
    {"NumLock keypad .", SDL_SCANCODE_KP_PERIOD, KMOD_NUM, '.', 0x53},
    {"NumLock Shift+keypad 4", SDL_SCANCODE_KP_4, KMOD_NUM | KMOD_LSHIFT, 0x00, 0x4B},
    {"NumLock Shift+keypad 2", SDL_SCANCODE_KP_2, KMOD_NUM | KMOD_RSHIFT, 0x00, 0x50},
    {"keypad +", SDL_SCANCODE_KP_PLUS, kNone, '+', 0x4E},
    // Function keys, plain and with each modifier.
    {"F1", SDL_SCANCODE_F1, kNone, 0x00, 0x3B},
    {"F10", SDL_SCANCODE_F10, kNone, 0x00, 0x44},
    {"F12", SDL_SCANCODE_F12, kNone, 0x00, 0x86},
    {"Shift+F1", SDL_SCANCODE_F1, KMOD_LSHIFT, 0x00, 0x54},
    {"Ctrl+F12", SDL_SCANCODE_F12, KMOD_LCTRL, 0x00, 0x8A},
    {"Alt+F4", SDL_SCANCODE_F4, KMOD_LALT, 0x00, 0x6B},
    // Ctrl with letters gives control characters 01h to 1Ah.
    {"Ctrl+a", SDL_SCANCODE_A, KMOD_LCTRL, 0x01, 0x1E},
    {"Ctrl+Shift+x", SDL_SCANCODE_X, KMOD_RCTRL | KMOD_LSHIFT, 0x18, 0x2D},
    {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, 0x1B, 0x1A},
    {"Alt+x", SDL_SCANCODE_X, KMOD_LALT, 0x00, 0x2D},
    {"Alt+1", SDL_SCANCODE_1, KMOD_LALT, 0x00, 0x78},
    // No keystroke.
    {"lone Shift", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, -1, 0},
    {"lone Ctrl", SDL_SCANCODE_RCTRL, KMOD_RCTRL, -1, 0},
    {"Caps Lock", SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, -1, 0},
    {"Ctrl+1", SDL_SCANCODE_1, KMOD_LCTRL, -1, 0},
    {"Pause", SDL_SCANCODE_PAUSE, kNone, -1, 0},
    {"Print Screen", SDL_SCANCODE_PRINTSCREEN, kNone, -1, 0},
};

TEST(KeyMap, KeystrokesByPosition) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.Name);
        // A row belongs in this table only if the window leaves the press alone, even when it
        // gives no keystroke. A new window command on one of these combinations fails here, and
        // its row then has to move to the window key table below.
        EXPECT_EQ(WindowKeyOf(c.Code, c.Mod), WindowKey::None);
        testing_support::ExpectKeystroke(KeystrokeOf(c.Code, c.Mod), {c.Char, c.Scan});
    }
}

// Every position against the keystrokes its key must give, from the table
// that the page's key map is held to as well.
TEST(KeyMap, EveryPositionGivesItsKeysKeystrokes) {
    // One physical key with its expected stroke in three states: no modifier, left Shift, and
    // NumLock.
    struct Position {
        const char* Name;
        SDL_Scancode Code;
        testing_support::Stroke Plain;
        testing_support::Stroke Shifted;
        testing_support::Stroke NumLocked;
    };
// Turns one entry of the shared table into a Position: #sdl makes the trace name and
// SDL_SCANCODE_##sdl the scancode, so an entry whose first argument is A yields "A" and
// SDL_SCANCODE_A. The code argument is not used here. The trailing comma separates the
// initialisers.
#define AFFINE_SDL_POSITION(sdl, code, plain, shifted, numlocked) \
    Position{#sdl, SDL_SCANCODE_##sdl, plain, shifted, numlocked},
    // The array takes its size from the shared table, so a position added there is tested here
    // without further change, provided its first argument completes an SDL_SCANCODE_ name.
    const Position positions[] = {AFFINE_KEY_POSITIONS(AFFINE_SDL_POSITION)};
#undef AFFINE_SDL_POSITION
    for (const Position& p : positions) {
        SCOPED_TRACE(p.Name);
        using testing_support::ExpectKeystroke;
        ExpectKeystroke(KeystrokeOf(p.Code, KMOD_NONE), p.Plain);
        ExpectKeystroke(KeystrokeOf(p.Code, KMOD_LSHIFT), p.Shifted);
        // An entry marked AsPlain expects its Plain stroke under NumLock too; otherwise NumLocked
        // holds a stroke of its own.
        ExpectKeystroke(KeystrokeOf(p.Code, KMOD_NUM), p.NumLocked.AsPlain ? p.Plain : p.NumLocked);
    }
}

// Checks each press twice: that WindowKeyOf gives the expected command, and, for commands other
// than Break, that the keystroke the same press would have given is not one the program responds
// to.
TEST(KeyMap, WindowKeysNeverReachTheProgram) {
    struct WindowCase {
        const char* Name;
        SDL_Scancode Code;
        Uint16 Mod;
        WindowKey Key;
    };
    // The None rows are near misses that fix the exact modifiers: F7 without Ctrl, or Ctrl+Alt+z,
    // is no command. Shift counts key by key: it changes Ctrl+z from Undo to Redo, stops Ctrl+s
    // from saving, and makes no difference to Ctrl+F7.
    const WindowCase cases[] = {
        {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, WindowKey::ToggleFullscreen},
        {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, WindowKey::ToggleFullscreen},
        {"F11", SDL_SCANCODE_F11, kNone, WindowKey::ToggleFullscreen},
        {"Shift+F11", SDL_SCANCODE_F11, KMOD_LSHIFT, WindowKey::ToggleFullscreen},
        {"Ctrl+F5", SDL_SCANCODE_F5, KMOD_LCTRL, WindowKey::Screenshot},
        {"Ctrl+F6", SDL_SCANCODE_F6, KMOD_RCTRL, WindowKey::ToggleScaling},
        {"Ctrl+F7", SDL_SCANCODE_F7, KMOD_LCTRL, WindowKey::TogglePanel},
        {"Ctrl+Shift+F7", SDL_SCANCODE_F7, KMOD_RCTRL | KMOD_LSHIFT, WindowKey::TogglePanel},
        {"Ctrl+F8", SDL_SCANCODE_F8, KMOD_RCTRL, WindowKey::SlowMotion},
        {"Ctrl+F9", SDL_SCANCODE_F9, KMOD_LCTRL, WindowKey::Slower},
        {"Ctrl+F10", SDL_SCANCODE_F10, KMOD_LCTRL, WindowKey::Faster},
        {"F7", SDL_SCANCODE_F7, kNone, WindowKey::None},
        {"Alt+F8", SDL_SCANCODE_F8, KMOD_LALT, WindowKey::None},
        {"Ctrl+Pause", SDL_SCANCODE_PAUSE, KMOD_LCTRL, WindowKey::Break},
        {"Ctrl+ScrollLock", SDL_SCANCODE_SCROLLLOCK, KMOD_RCTRL, WindowKey::Break},
        {"Ctrl+z", SDL_SCANCODE_Z, KMOD_LCTRL, WindowKey::Undo},
        {"Ctrl+y", SDL_SCANCODE_Y, KMOD_RCTRL, WindowKey::Redo},
        {"Ctrl+Shift+z", SDL_SCANCODE_Z, KMOD_RCTRL | KMOD_LSHIFT, WindowKey::Redo},
        {"Ctrl+s", SDL_SCANCODE_S, KMOD_LCTRL, WindowKey::SaveSession},
        {"Ctrl+Shift+s", SDL_SCANCODE_S, KMOD_LCTRL | KMOD_RSHIFT, WindowKey::None},
        {"Ctrl+Alt+z", SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_LALT, WindowKey::None},
        {"F5", SDL_SCANCODE_F5, kNone, WindowKey::None},
        {"Enter", SDL_SCANCODE_RETURN, kNone, WindowKey::None},
        {"Ctrl+Alt+F5", SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LALT, WindowKey::None},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WindowKeyOf(c.Code, c.Mod), c.Key);
        // What the keyboard would give for a key the window keeps is a key
        // the program ignores: none of Enter, Esc, Space and the extended
        // keys of its key table, so taking it changes nothing it does.
        if (c.Key == WindowKey::None || c.Key == WindowKey::Break) {
            // Without this skip the plain Enter row would fail below, since its keystroke is
            // rightly 0x0D.
            continue;
        }
        // A press with no keystroke at all passes, as the program loses nothing by it.
        if (const auto stroke = KeystrokeOf(c.Code, c.Mod)) {
            // Ctrl with a letter can land on these values: counting from Ctrl+a as 0x01, Ctrl+z is
            // 0x1A, one short of Esc, and Ctrl+m would be 0x0D, the same as Enter, so it could not
            // become a window key.
            for (const uint8_t acted_on : {0x0D, 0x1B, 0x20}) {
                EXPECT_NE(stroke->Char, acted_on);
            }
            // Scan codes count only when the character is 0: keypad 8 under NumLock shares 0x48
            // with Up, yet is the digit '8'.
            if (stroke->Char == 0) {
                // Up, Down, Left, Right, PgUp and PgDn, in the codes of the first table.
                for (const uint8_t scan : {0x48, 0x50, 0x4B, 0x4D, 0x49, 0x51}) {
                    EXPECT_NE(stroke->Scan, scan);
                }
            }
        }
    }
}

}  // namespace
}  // namespace host::sdl
