// Key scripts: white-space separated tokens, '#' comments to the end of the
// line. A token is a key (named, Shift+NAME, one printable character),
// Break, snap, or picture NAME; TOKEN*N repeats a key, Break or snap.
//
// The headless runner plays them; every host writes its session in them
// (session/key_log.hpp), so the names of keys both ways are here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.hpp"
#include "result/result.hpp"

namespace host {

struct ScriptStep {
    enum class Kind : uint8_t { Key, Break, Snap, Picture } Type;
    machine::Keystroke Key{};
    uint8_t ShiftFlags = 0;  // the shift-flag byte while the key is handled
    uint32_t Picture = 0;    // Kind::Picture: an index into KeyScript::Pictures
};

// A key token: the keystroke and the shift flags held with it.
struct ScriptKey {
    machine::Keystroke Key;
    uint8_t ShiftFlags;
};

// The file a picture step serves (and a host's picture): the program's own.
inline constexpr const char* kServedName = "my.pcx";

// A script expands to at most this many steps (repeats counted out), so
// that a short text cannot ask for gigabytes.
inline constexpr size_t kMaxScriptSteps = 10'000'000;

// A script read: its steps in order.
struct KeyScript {
    std::vector<ScriptStep> Steps;
    // The names after "picture", each once, in the order first named:
    // a picture step serves the file of that name as my.pcx and presses
    // Space, as dropping it on the window does.
    std::vector<std::string> Pictures;
};

// The most a script's text may hold: every step written out as the
// longest key token ("Shift+Backspace") and a space. A longer file (a
// device that never ends, say) is refused before it is read on.
inline constexpr size_t kMaxScriptBytes = kMaxScriptSteps * 16;

// A token as an error message shows it, between quotes: printable ASCII
// as it is (a backslash and a quote escaped), every other byte as \xNN,
// and cut after kShownTokenBytes bytes with "...", so that a message is
// one short line whatever the token holds.
inline constexpr size_t kShownTokenBytes = 40;
std::string QuotedToken(std::string_view token);

// The script, or the first error, which names the token (quoted) and its
// line.
result::Result<KeyScript> ParseKeyScript(std::string_view text);

// The keystroke of one key token (no repeat, no snap), if it is one.
std::optional<ScriptKey> KeyFromToken(std::string_view token);

// The key tokens a script can name, numbered, for logs that keep many:
// each named key plain and with Shift+, and each printable character.
using TokenCode = uint8_t;
int TokenCount();
std::string_view TokenText(TokenCode code);
ScriptKey TokenKey(TokenCode code);
// The token that gives the program what it reads of this keystroke: a
// character key by its character, an extended key by its scan code and
// whether Shift is held (the only bits of the shift flags it looks at).
// None when no token does (Ctrl or Alt with a key, say).
std::optional<TokenCode> TokenOf(machine::Keystroke key, uint8_t shift_flags);
// The token of a character key that gives character c; none for 0 and
// for characters no token types.
std::optional<TokenCode> TokenOfCharacter(uint8_t c);

}  // namespace host
