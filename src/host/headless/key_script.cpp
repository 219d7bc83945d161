/*
 * Turns script text into a flat list of steps in one pass from left to right. ParseKeyScript skips
 * white space and comments, cuts out a token, splits off its repeat count and gives what is left
 * to KeyFromToken, which looks up the key and asks the machine's keyboard layout for the
 * keystroke. Repeats are expanded at once into copies of the step, and the first bad token ends
 * the parse with its line number.
 */
#include "host/headless/key_script.hpp"

#include <cctype>
#include <charconv>
#include <utility>

#include "machine/keyboard_layout.hpp"

namespace host::headless {

namespace {

using machine::Key;

struct NamedKey {
    std::string_view Name;
    Key Id;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", Key::Enter},
    {"Esc", Key::Escape},
    {"Space", Key::Space},
    {"Tab", Key::Tab},
    {"Backspace", Key::Backspace},
    {"Left", Key::ArrowLeft},
    {"Right", Key::ArrowRight},
    {"Up", Key::ArrowUp},
    {"Down", Key::ArrowDown},
    {"PgUp", Key::PageUp},
    {"PgDn", Key::PageDown},
    {"Home", Key::Home},
    {"End", Key::End},
    {"Ins", Key::Insert},
    {"Del", Key::Delete},
    {"F1", Key::F1},
    {"F2", Key::F2},
    {"F3", Key::F3},
    {"F4", Key::F4},
    {"F5", Key::F5},
    {"F6", Key::F6},
    {"F7", Key::F7},
    {"F8", Key::F8},
    {"F9", Key::F9},
    {"F10", Key::F10},
    {"F11", Key::F11},
    {"F12", Key::F12},
};

// The key a token names (a name, or one printable character typed on a US
// keyboard) and whether the character itself takes Shift.
std::optional<machine::TypedBy> KeyOfName(std::string_view name) {
    // Names match exactly, case included: "enter" is not found here and is too long to be a single
    // character.
    for (const NamedKey& key : kNamedKeys) {
        if (key.Name == name) {
            return machine::TypedBy{key.Id, false};
        }
    }
    if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) {
        return machine::KeyTyping(name[0]);
    }
    return std::nullopt;
}

bool ParseCount(std::string_view digits, int& count) {
    // Six digits at most keep the value at 999999 or below, well within an int.
    if (digits.empty() || digits.size() > 6) {
        return false;
    }
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // The whole text must be a number of 1 or more: "3x" stops early, and "0" and "-2" fail the
    // last test.
    return result.ec == std::errc{} && result.ptr == digits.data() + digits.size() && count >= 1;
}

}  // namespace

std::optional<ScriptKey> KeyFromToken(std::string_view token) {
    bool shift = false;
    // "Shift+" alone is left whole and then fails as a name, while "Shift++" is Shift with the
    // character "+".
    if (token.size() > 6 && token.substr(0, 6) == "Shift+") {
        shift = true;
        token.remove_prefix(6);
    }
    const auto key = KeyOfName(token);
    if (!key) {
        return std::nullopt;
    }
    const auto stroke = machine::KeystrokeOf(key->Id, {.Shift = shift || key->Shift});
    if (!stroke) {
        return std::nullopt;
    }
    // The flag is set only for a written "Shift+". "A" gets the shifted keystroke from its
    // character, but its flags stay 0.
    return ScriptKey{*stroke, static_cast<uint8_t>(shift ? machine::kLeftShiftFlag : 0)};
}

result::Result<std::vector<ScriptStep>> ParseKeyScript(std::string_view text) {
    std::vector<ScriptStep> steps;
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '#') {
            // Stops at the newline without taking it, so that the main loop counts the line.
            while (i < text.size() && text[i] != '\n') {
                ++i;
            }
            continue;
        }
        const size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        const std::string_view token = text.substr(start, i - start);
        std::string_view base = token;
        int count = 1;
        // "**3" repeats the key "*"; a lone "*" is that character.
        const auto star = token.rfind('*');
        // "a*3" gives base "a" and count 3. In "*3" the star comes first, so the token stays whole
        // and is refused as an unknown key.
        if (star != std::string_view::npos && star > 0) {
            if (!ParseCount(token.substr(star + 1), count)) {
                return result::Fail("line " + std::to_string(line) + ": bad repeat count in '" +
                                    std::string(token) + "'");
            }
            base = token.substr(0, star);
        }
        ScriptStep step{};
        if (base == "snap") {
            step.Type = ScriptStep::Kind::Snap;
        } else if (base == "Break") {
            step.Type = ScriptStep::Kind::Break;
        } else if (auto key = KeyFromToken(base)) {
            step.Type = ScriptStep::Kind::Key;
            step.Key = key->Key;
            step.ShiftFlags = key->ShiftFlags;
        } else {
            return result::Fail("line " + std::to_string(line) + ": unknown key '" +
                                std::string(token) + "'");
        }
        // Compared by subtraction before anything is inserted; steps never exceeds the limit, so
        // the difference cannot wrap.
        if (static_cast<size_t>(count) > kMaxScriptSteps - steps.size()) {
            return result::Fail("line " + std::to_string(line) + ": '" + std::string(token) +
                                "' makes the script longer than " +
                                std::to_string(kMaxScriptSteps) + " steps");
        }
        steps.insert(steps.end(), static_cast<size_t>(count), step);
    }
    return steps;
}

}  // namespace host::headless
