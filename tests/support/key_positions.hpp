// Every key of a PC keyboard by its position, and the keystrokes it must
// give, written from the keyboard's scan codes: plain, with Shift, and with
// NumLock on. The window's key map test and the page's hold their maps to
// this one table, each naming the position in its own vocabulary, so that
// the two maps cannot disagree about a key.
//
// AFFINE_KEY_POSITIONS(ROW) gives ROW(SDL, CODE, PLAIN, SHIFTED, NUMLOCKED)
// for each position: SDL the name of its SDL scancode after SDL_SCANCODE_,
// CODE its KeyboardEvent.code; each keystroke AFFINE_KS(char, scan),
// AFFINE_NO_KS (the BIOS buffers nothing) or, for NUMLOCKED only,
// AFFINE_AS_PLAIN (NumLock changes nothing).
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "machine/keyboard.hpp"

namespace testing_support {

struct Stroke {
    int Char = -1;  // -1: no keystroke
    int Scan = 0;
    bool AsPlain = false;  // NumLocked only: the plain keystroke
};

// The keystroke a map gave against the one it must give.
inline void ExpectKeystroke(const std::optional<machine::Keystroke>& key, Stroke want) {
    if (want.Char < 0) {
        EXPECT_FALSE(key.has_value());
        return;
    }
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->Char, want.Char);
    EXPECT_EQ(key->Scan, want.Scan);
}

}  // namespace testing_support

#define AFFINE_KS(c, scan) (::testing_support::Stroke{(c), (scan), false})
#define AFFINE_NO_KS (::testing_support::Stroke{-1, 0, false})
#define AFFINE_AS_PLAIN (::testing_support::Stroke{-1, 0, true})

// clang-format off
#define AFFINE_KEY_POSITIONS(ROW) \
    /* The typewriter keys, row by row. */ \
    ROW(GRAVE, Backquote, AFFINE_KS('`', 0x29), AFFINE_KS('~', 0x29), AFFINE_AS_PLAIN) \
    ROW(1, Digit1, AFFINE_KS('1', 0x02), AFFINE_KS('!', 0x02), AFFINE_AS_PLAIN) \
    ROW(2, Digit2, AFFINE_KS('2', 0x03), AFFINE_KS('@', 0x03), AFFINE_AS_PLAIN) \
    ROW(3, Digit3, AFFINE_KS('3', 0x04), AFFINE_KS('#', 0x04), AFFINE_AS_PLAIN) \
    ROW(4, Digit4, AFFINE_KS('4', 0x05), AFFINE_KS('$', 0x05), AFFINE_AS_PLAIN) \
    ROW(5, Digit5, AFFINE_KS('5', 0x06), AFFINE_KS('%', 0x06), AFFINE_AS_PLAIN) \
    ROW(6, Digit6, AFFINE_KS('6', 0x07), AFFINE_KS('^', 0x07), AFFINE_AS_PLAIN) \
    ROW(7, Digit7, AFFINE_KS('7', 0x08), AFFINE_KS('&', 0x08), AFFINE_AS_PLAIN) \
    ROW(8, Digit8, AFFINE_KS('8', 0x09), AFFINE_KS('*', 0x09), AFFINE_AS_PLAIN) \
    ROW(9, Digit9, AFFINE_KS('9', 0x0A), AFFINE_KS('(', 0x0A), AFFINE_AS_PLAIN) \
    ROW(0, Digit0, AFFINE_KS('0', 0x0B), AFFINE_KS(')', 0x0B), AFFINE_AS_PLAIN) \
    ROW(MINUS, Minus, AFFINE_KS('-', 0x0C), AFFINE_KS('_', 0x0C), AFFINE_AS_PLAIN) \
    ROW(EQUALS, Equal, AFFINE_KS('=', 0x0D), AFFINE_KS('+', 0x0D), AFFINE_AS_PLAIN) \
    ROW(Q, KeyQ, AFFINE_KS('q', 0x10), AFFINE_KS('Q', 0x10), AFFINE_AS_PLAIN) \
    ROW(W, KeyW, AFFINE_KS('w', 0x11), AFFINE_KS('W', 0x11), AFFINE_AS_PLAIN) \
    ROW(E, KeyE, AFFINE_KS('e', 0x12), AFFINE_KS('E', 0x12), AFFINE_AS_PLAIN) \
    ROW(R, KeyR, AFFINE_KS('r', 0x13), AFFINE_KS('R', 0x13), AFFINE_AS_PLAIN) \
    ROW(T, KeyT, AFFINE_KS('t', 0x14), AFFINE_KS('T', 0x14), AFFINE_AS_PLAIN) \
    ROW(Y, KeyY, AFFINE_KS('y', 0x15), AFFINE_KS('Y', 0x15), AFFINE_AS_PLAIN) \
    ROW(U, KeyU, AFFINE_KS('u', 0x16), AFFINE_KS('U', 0x16), AFFINE_AS_PLAIN) \
    ROW(I, KeyI, AFFINE_KS('i', 0x17), AFFINE_KS('I', 0x17), AFFINE_AS_PLAIN) \
    ROW(O, KeyO, AFFINE_KS('o', 0x18), AFFINE_KS('O', 0x18), AFFINE_AS_PLAIN) \
    ROW(P, KeyP, AFFINE_KS('p', 0x19), AFFINE_KS('P', 0x19), AFFINE_AS_PLAIN) \
    ROW(LEFTBRACKET, BracketLeft, AFFINE_KS('[', 0x1A), AFFINE_KS('{', 0x1A), AFFINE_AS_PLAIN) \
    ROW(RIGHTBRACKET, BracketRight, AFFINE_KS(']', 0x1B), AFFINE_KS('}', 0x1B), AFFINE_AS_PLAIN) \
    ROW(BACKSLASH, Backslash, AFFINE_KS('\\', 0x2B), AFFINE_KS('|', 0x2B), AFFINE_AS_PLAIN) \
    /* The ISO keyboard's key left of Enter: the same position. */ \
    ROW(NONUSHASH, Backslash, AFFINE_KS('\\', 0x2B), AFFINE_KS('|', 0x2B), AFFINE_AS_PLAIN) \
    ROW(A, KeyA, AFFINE_KS('a', 0x1E), AFFINE_KS('A', 0x1E), AFFINE_AS_PLAIN) \
    ROW(S, KeyS, AFFINE_KS('s', 0x1F), AFFINE_KS('S', 0x1F), AFFINE_AS_PLAIN) \
    ROW(D, KeyD, AFFINE_KS('d', 0x20), AFFINE_KS('D', 0x20), AFFINE_AS_PLAIN) \
    ROW(F, KeyF, AFFINE_KS('f', 0x21), AFFINE_KS('F', 0x21), AFFINE_AS_PLAIN) \
    ROW(G, KeyG, AFFINE_KS('g', 0x22), AFFINE_KS('G', 0x22), AFFINE_AS_PLAIN) \
    ROW(H, KeyH, AFFINE_KS('h', 0x23), AFFINE_KS('H', 0x23), AFFINE_AS_PLAIN) \
    ROW(J, KeyJ, AFFINE_KS('j', 0x24), AFFINE_KS('J', 0x24), AFFINE_AS_PLAIN) \
    ROW(K, KeyK, AFFINE_KS('k', 0x25), AFFINE_KS('K', 0x25), AFFINE_AS_PLAIN) \
    ROW(L, KeyL, AFFINE_KS('l', 0x26), AFFINE_KS('L', 0x26), AFFINE_AS_PLAIN) \
    ROW(SEMICOLON, Semicolon, AFFINE_KS(';', 0x27), AFFINE_KS(':', 0x27), AFFINE_AS_PLAIN) \
    ROW(APOSTROPHE, Quote, AFFINE_KS('\'', 0x28), AFFINE_KS('"', 0x28), AFFINE_AS_PLAIN) \
    /* The 102nd key, left of Z. */ \
    ROW(NONUSBACKSLASH, IntlBackslash, AFFINE_KS('\\', 0x56), AFFINE_KS('|', 0x56), AFFINE_AS_PLAIN) \
    ROW(Z, KeyZ, AFFINE_KS('z', 0x2C), AFFINE_KS('Z', 0x2C), AFFINE_AS_PLAIN) \
    ROW(X, KeyX, AFFINE_KS('x', 0x2D), AFFINE_KS('X', 0x2D), AFFINE_AS_PLAIN) \
    ROW(C, KeyC, AFFINE_KS('c', 0x2E), AFFINE_KS('C', 0x2E), AFFINE_AS_PLAIN) \
    ROW(V, KeyV, AFFINE_KS('v', 0x2F), AFFINE_KS('V', 0x2F), AFFINE_AS_PLAIN) \
    ROW(B, KeyB, AFFINE_KS('b', 0x30), AFFINE_KS('B', 0x30), AFFINE_AS_PLAIN) \
    ROW(N, KeyN, AFFINE_KS('n', 0x31), AFFINE_KS('N', 0x31), AFFINE_AS_PLAIN) \
    ROW(M, KeyM, AFFINE_KS('m', 0x32), AFFINE_KS('M', 0x32), AFFINE_AS_PLAIN) \
    ROW(COMMA, Comma, AFFINE_KS(',', 0x33), AFFINE_KS('<', 0x33), AFFINE_AS_PLAIN) \
    ROW(PERIOD, Period, AFFINE_KS('.', 0x34), AFFINE_KS('>', 0x34), AFFINE_AS_PLAIN) \
    ROW(SLASH, Slash, AFFINE_KS('/', 0x35), AFFINE_KS('?', 0x35), AFFINE_AS_PLAIN) \
    /* Keys with a control character of their own. */ \
    ROW(ESCAPE, Escape, AFFINE_KS(0x1B, 0x01), AFFINE_KS(0x1B, 0x01), AFFINE_AS_PLAIN) \
    ROW(TAB, Tab, AFFINE_KS(0x09, 0x0F), AFFINE_KS(0x00, 0x0F), AFFINE_AS_PLAIN) \
    ROW(BACKSPACE, Backspace, AFFINE_KS(0x08, 0x0E), AFFINE_KS(0x08, 0x0E), AFFINE_AS_PLAIN) \
    ROW(RETURN, Enter, AFFINE_KS(0x0D, 0x1C), AFFINE_KS(0x0D, 0x1C), AFFINE_AS_PLAIN) \
    ROW(SPACE, Space, AFFINE_KS(' ', 0x39), AFFINE_KS(' ', 0x39), AFFINE_AS_PLAIN) \
    ROW(KP_ENTER, NumpadEnter, AFFINE_KS(0x0D, 0x1C), AFFINE_KS(0x0D, 0x1C), AFFINE_AS_PLAIN) \
    /* Function keys: extended keystrokes, Shift's from 54h on. */ \
    ROW(F1, F1, AFFINE_KS(0, 0x3B), AFFINE_KS(0, 0x54), AFFINE_AS_PLAIN) \
    ROW(F2, F2, AFFINE_KS(0, 0x3C), AFFINE_KS(0, 0x55), AFFINE_AS_PLAIN) \
    ROW(F3, F3, AFFINE_KS(0, 0x3D), AFFINE_KS(0, 0x56), AFFINE_AS_PLAIN) \
    ROW(F4, F4, AFFINE_KS(0, 0x3E), AFFINE_KS(0, 0x57), AFFINE_AS_PLAIN) \
    ROW(F5, F5, AFFINE_KS(0, 0x3F), AFFINE_KS(0, 0x58), AFFINE_AS_PLAIN) \
    ROW(F6, F6, AFFINE_KS(0, 0x40), AFFINE_KS(0, 0x59), AFFINE_AS_PLAIN) \
    ROW(F7, F7, AFFINE_KS(0, 0x41), AFFINE_KS(0, 0x5A), AFFINE_AS_PLAIN) \
    ROW(F8, F8, AFFINE_KS(0, 0x42), AFFINE_KS(0, 0x5B), AFFINE_AS_PLAIN) \
    ROW(F9, F9, AFFINE_KS(0, 0x43), AFFINE_KS(0, 0x5C), AFFINE_AS_PLAIN) \
    ROW(F10, F10, AFFINE_KS(0, 0x44), AFFINE_KS(0, 0x5D), AFFINE_AS_PLAIN) \
    ROW(F11, F11, AFFINE_KS(0, 0x85), AFFINE_KS(0, 0x87), AFFINE_AS_PLAIN) \
    ROW(F12, F12, AFFINE_KS(0, 0x86), AFFINE_KS(0, 0x88), AFFINE_AS_PLAIN) \
    /* The grey keys: Shift keeps the scan code. */ \
    ROW(INSERT, Insert, AFFINE_KS(0, 0x52), AFFINE_KS(0, 0x52), AFFINE_AS_PLAIN) \
    ROW(DELETE, Delete, AFFINE_KS(0, 0x53), AFFINE_KS(0, 0x53), AFFINE_AS_PLAIN) \
    ROW(HOME, Home, AFFINE_KS(0, 0x47), AFFINE_KS(0, 0x47), AFFINE_AS_PLAIN) \
    ROW(END, End, AFFINE_KS(0, 0x4F), AFFINE_KS(0, 0x4F), AFFINE_AS_PLAIN) \
    ROW(PAGEUP, PageUp, AFFINE_KS(0, 0x49), AFFINE_KS(0, 0x49), AFFINE_AS_PLAIN) \
    ROW(PAGEDOWN, PageDown, AFFINE_KS(0, 0x51), AFFINE_KS(0, 0x51), AFFINE_AS_PLAIN) \
    ROW(UP, ArrowUp, AFFINE_KS(0, 0x48), AFFINE_KS(0, 0x48), AFFINE_AS_PLAIN) \
    ROW(DOWN, ArrowDown, AFFINE_KS(0, 0x50), AFFINE_KS(0, 0x50), AFFINE_AS_PLAIN) \
    ROW(LEFT, ArrowLeft, AFFINE_KS(0, 0x4B), AFFINE_KS(0, 0x4B), AFFINE_AS_PLAIN) \
    ROW(RIGHT, ArrowRight, AFFINE_KS(0, 0x4D), AFFINE_KS(0, 0x4D), AFFINE_AS_PLAIN) \
    /* The keypad: the grey keys, and digits with NumLock on. */ \
    ROW(KP_0, Numpad0, AFFINE_KS(0, 0x52), AFFINE_KS(0, 0x52), AFFINE_KS('0', 0x52)) \
    ROW(KP_1, Numpad1, AFFINE_KS(0, 0x4F), AFFINE_KS(0, 0x4F), AFFINE_KS('1', 0x4F)) \
    ROW(KP_2, Numpad2, AFFINE_KS(0, 0x50), AFFINE_KS(0, 0x50), AFFINE_KS('2', 0x50)) \
    ROW(KP_3, Numpad3, AFFINE_KS(0, 0x51), AFFINE_KS(0, 0x51), AFFINE_KS('3', 0x51)) \
    ROW(KP_4, Numpad4, AFFINE_KS(0, 0x4B), AFFINE_KS(0, 0x4B), AFFINE_KS('4', 0x4B)) \
    ROW(KP_5, Numpad5, AFFINE_KS(0, 0x4C), AFFINE_KS(0, 0x4C), AFFINE_KS('5', 0x4C)) \
    ROW(KP_6, Numpad6, AFFINE_KS(0, 0x4D), AFFINE_KS(0, 0x4D), AFFINE_KS('6', 0x4D)) \
    ROW(KP_7, Numpad7, AFFINE_KS(0, 0x47), AFFINE_KS(0, 0x47), AFFINE_KS('7', 0x47)) \
    ROW(KP_8, Numpad8, AFFINE_KS(0, 0x48), AFFINE_KS(0, 0x48), AFFINE_KS('8', 0x48)) \
    ROW(KP_9, Numpad9, AFFINE_KS(0, 0x49), AFFINE_KS(0, 0x49), AFFINE_KS('9', 0x49)) \
    ROW(KP_PERIOD, NumpadDecimal, AFFINE_KS(0, 0x53), AFFINE_KS(0, 0x53), AFFINE_KS('.', 0x53)) \
    /* The keypad's operators, the same with Shift. */ \
    ROW(KP_DIVIDE, NumpadDivide, AFFINE_KS('/', 0x35), AFFINE_KS('/', 0x35), AFFINE_AS_PLAIN) \
    ROW(KP_MULTIPLY, NumpadMultiply, AFFINE_KS('*', 0x37), AFFINE_KS('*', 0x37), AFFINE_AS_PLAIN) \
    ROW(KP_MINUS, NumpadSubtract, AFFINE_KS('-', 0x4A), AFFINE_KS('-', 0x4A), AFFINE_AS_PLAIN) \
    ROW(KP_PLUS, NumpadAdd, AFFINE_KS('+', 0x4E), AFFINE_KS('+', 0x4E), AFFINE_AS_PLAIN) \
    /* Keys that give the program nothing by themselves. */ \
    ROW(LSHIFT, ShiftLeft, AFFINE_NO_KS, AFFINE_NO_KS, AFFINE_NO_KS) \
    ROW(RSHIFT, ShiftRight, AFFINE_NO_KS, AFFINE_NO_KS, AFFINE_NO_KS) \
    ROW(LCTRL, ControlLeft, AFFINE_NO_KS, AFFINE_NO_KS, AFFINE_NO_KS) \
    ROW(RALT, AltRight, AFFINE_NO_KS, AFFINE_NO_KS, AFFINE_NO_KS) \
    ROW(LGUI, MetaLeft, AFFINE_NO_KS, AFFINE_NO_KS, AFFINE_NO_KS) \
    ROW(CAPSLOCK, CapsLock, AFFINE_NO_KS, AFFINE_NO_KS, AFFINE_NO_KS) \
    ROW(NUMLOCKCLEAR, NumLock, AFFINE_NO_KS, AFFINE_NO_KS, AFFINE_NO_KS) \
    ROW(SCROLLLOCK, ScrollLock, AFFINE_NO_KS, AFFINE_NO_KS, AFFINE_NO_KS) \
    ROW(PAUSE, Pause, AFFINE_NO_KS, AFFINE_NO_KS, AFFINE_NO_KS) \
    ROW(PRINTSCREEN, PrintScreen, AFFINE_NO_KS, AFFINE_NO_KS, AFFINE_NO_KS) \
    ROW(APPLICATION, ContextMenu, AFFINE_NO_KS, AFFINE_NO_KS, AFFINE_NO_KS)
// clang-format on
