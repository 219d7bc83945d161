// Key scripts: white-space separated tokens, '#' comments to the end of the
// line. A token is a key (named, Shift+NAME, one printable character),
// Break, or snap; TOKEN*N repeats it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "machine/machine.hpp"
#include "result/result.hpp"

namespace host::headless {

struct ScriptStep {
    enum class Kind { Key, Break, Snap } Type;
    machine::Keystroke Key{};
    uint8_t ShiftFlags = 0;  // the shift-flag byte while the key is handled
};

// A key token: the keystroke and the shift flags held with it.
struct ScriptKey {
    machine::Keystroke Key;
    uint8_t ShiftFlags;
};

// A script expands to at most this many steps (repeats counted out), so
// that a short text cannot ask for gigabytes.
inline constexpr size_t kMaxScriptSteps = 10'000'000;

// The steps in order, or the first error, which names the token and its
// line.
result::Result<std::vector<ScriptStep>> ParseKeyScript(std::string_view text);

// The keystroke of one key token (no repeat, no snap), if it is one.
std::optional<ScriptKey> KeyFromToken(std::string_view token);

}  // namespace host::headless
