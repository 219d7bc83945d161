/*
 * Translates between script text, one-byte token codes and keystrokes. ParseKeyScript reads a
 * whole script into steps and a list of distinct picture names, while TokenOf and TokenOfCharacter
 * go the other way, from a keystroke or character to a token that types it. Both directions rest
 * on KeyFromToken: the token table is filled through it on first use, so a token's stored
 * keystroke is the one the parser would give. A code is an index into that table, whose order the
 * searches depend on.
 */
#include "host/key_script.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "machine/keyboard_layout.hpp"

namespace host {

namespace {

using machine::Key;

struct NamedKey {
    std::string_view Name;
    Key Id;
};

// The order counts: an entry's position is its token code, and its position plus kNamedCount is
// the code of the same key with Shift+. Inserting or moving an entry changes the codes after it.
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
    for (const NamedKey& key : kNamedKeys) {
        if (key.Name == name) {
            return machine::TypedBy{key.Id, false};
        }
    }
    // Space and control characters are left out, so a space can only be written as "Space". Bytes
    // from 80h up fail too, whether char is signed or not.
    if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) {
        return machine::KeyTyping(name[0]);
    }
    return std::nullopt;
}

bool ParseCount(std::string_view digits, int& count) {
    // The length limit bounds the count at 999999, so from_chars cannot overflow the int; an empty
    // count, as in "a*", is refused here.
    if (digits.empty() || digits.size() > 6) {
        return false;
    }
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    return result.ec == std::errc{} && result.ptr == digits.data() + digits.size() && count >= 1;
}

constexpr int kNamedCount = static_cast<int>(std::size(kNamedKeys));
constexpr int kFirstCharacter = 0x21;
// '#' starts a comment wherever a token could start: no token types it.
constexpr int kCharacterCount = 0x7F - kFirstCharacter - 1;
// With 27 named keys and 93 characters this makes 147 codes: 0 to 26 plain names, 27 to 53 the
// Shift+ names, 54 to 146 characters.
constexpr int kTokenCount = 2 * kNamedCount + kCharacterCount;
static_assert(kTokenCount <= 256, "a token code is one byte");

struct Token {
    std::string Text;
    ScriptKey Key;
};

// Named keys, the same with Shift+, then the printable characters.
const std::array<Token, kTokenCount>& Tokens() {
    // Built once, at the first call, and kept until the program ends, so the views TokenText
    // returns stay valid.
    static const std::array<Token, kTokenCount> tokens = [] {
        std::array<Token, kTokenCount> all{};
        int i = 0;
        for (const char* shift : {"", "Shift+"}) {
            for (const NamedKey& key : kNamedKeys) {
                all[i].Text = std::string(shift) + std::string(key.Name);
                // The result is used without a test, so every name in kNamedKeys must have a
                // keystroke both with and without Shift.
                all[i].Key = *KeyFromToken(all[i].Text);
                ++i;
            }
        }
        // Characters follow in ASCII order with a gap closed at '#': "!" is code 54, "$" is 56 and
        // "A" is 85.
        for (int c = kFirstCharacter; c < 0x7F; ++c) {
            if (c == '#') {
                continue;
            }
            all[i].Text = std::string(1, static_cast<char>(c));
            all[i].Key = *KeyFromToken(all[i].Text);
            ++i;
        }
        return all;
    }();
    return tokens;
}

std::string Quoted(std::string_view token) {
    return QuotedToken(token);
}

std::string LineError(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

}  // namespace

std::string QuotedToken(std::string_view token) {
    std::string out = "'";
    // The limit counts bytes of the token, not of the output: an escaped byte can take four
    // characters, as 1Bh does when shown as \x1b.
    for (size_t i = 0; i < token.size() && i < kShownTokenBytes; ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        // Escaping the backslash and the quote keeps the shown text unambiguous: a typed \x1b
        // appears with two backslashes, a real byte 1Bh with one.
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (token.size() > kShownTokenBytes) {
        out += "...";
    }
    return out + "'";
}

int TokenCount() {
    return kTokenCount;
}

// The code must be below TokenCount(): the array is indexed without a check.
std::string_view TokenText(TokenCode code) {
    return Tokens()[code].Text;
}

ScriptKey TokenKey(TokenCode code) {
    return Tokens()[code].Key;
}

std::optional<TokenCode> TokenOfCharacter(uint8_t c) {
    // Zero means the key has no character. Searching for it could return the first key without
    // one, whatever key was pressed.
    if (c == 0) {
        return std::nullopt;
    }
    // A named key first (Enter for 0Dh), then the character itself.
    const auto& tokens = Tokens();
    for (int i = 0; i < kTokenCount; ++i) {
        if (i >= kNamedCount && i < 2 * kNamedCount) {
            continue;  // the Shift+ names: the program reads no Shift with a character
        }
        if (tokens[i].Key.Key.Char == c) {
            return static_cast<TokenCode>(i);
        }
    }
    return std::nullopt;
}

std::optional<TokenCode> TokenOf(machine::Keystroke key, uint8_t shift_flags) {
    // A key with a character is found by that character alone, so its shift flags and the rest of
    // its keystroke play no part.
    if (key.Char != 0) {
        return TokenOfCharacter(key.Char);
    }
    const bool shift = (shift_flags & (machine::kLeftShiftFlag | machine::kRightShiftFlag)) != 0;
    const auto& tokens = Tokens();
    // Searches only the half of the names that agrees with the shift state, so a match also
    // carries the right flags. Either Shift key counts, though the token found always stands for
    // the left one.
    const int first = shift ? kNamedCount : 0;
    for (int i = first; i < first + kNamedCount; ++i) {
        if (tokens[i].Key.Key == key) {
            return static_cast<TokenCode>(i);
        }
    }
    return std::nullopt;
}

std::optional<ScriptKey> KeyFromToken(std::string_view token) {
    bool shift = false;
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
    // The flags record only a written "Shift+"; the Shift that a character such as "A" needs goes
    // into the keystroke alone.
    return ScriptKey{*stroke, static_cast<uint8_t>(shift ? machine::kLeftShiftFlag : 0)};
}

result::Result<KeyScript> ParseKeyScript(std::string_view text) {
    std::vector<ScriptStep> steps;
    std::vector<std::string> pictures;
    int line = 1;
    size_t i = 0;
    // Captures line by reference, so a message names the line reached when the error is found.
    auto refuse = [&](const std::string& what) { return result::Fail(LineError(line, what)); };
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
            while (i < text.size() && text[i] != '\n') {
                ++i;
            }
            continue;
        }
        // Leaves i on the white space that ended the token, or at the end of the text. A newline
        // there is still counted by the main loop, or seen by the picture branch as a missing
        // name.
        auto next_token = [&] {
            const size_t start = i;
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
                ++i;
            }
            return text.substr(start, i - start);
        };
        const std::string_view token = next_token();
        if (token == "picture") {
            // The file's name is the next token on the same line.
            while (i < text.size() && text[i] != '\n' &&
                   std::isspace(static_cast<unsigned char>(text[i]))) {
                ++i;
            }
            if (i >= text.size() || text[i] == '\n' || text[i] == '#') {
                return refuse("'picture' needs the name of a file on its line");
            }
            // The name is taken whole up to white space, so a '*' in it is no repeat count and a
            // '#' after its first character is no comment.
            const std::string name(next_token());
            if (steps.size() >= kMaxScriptSteps) {
                return refuse(Quoted("picture " + name) + " makes the script longer than " +
                              std::to_string(kMaxScriptSteps) + " steps");
            }
            // A name used again keeps its first index: pictures a, b, a give steps 0, 1, 0 and two
            // entries in the list, so steps and names must stay together.
            size_t index = 0;
            while (index < pictures.size() && pictures[index] != name) {
                ++index;
            }
            if (index == pictures.size()) {
                pictures.push_back(name);
            }
            ScriptStep step{ScriptStep::Kind::Picture};
            step.Picture = static_cast<uint32_t>(index);
            steps.push_back(step);
            continue;
        }
        std::string_view base = token;
        int count = 1;
        // "**3" repeats the key "*"; a lone "*" is that character.
        const auto star = token.rfind('*');
        // The last star splits the token, and only when something stands before it: "Left*12" is
        // twelve steps, while "**" has an empty count and is refused.
        if (star != std::string_view::npos && star > 0) {
            if (!ParseCount(token.substr(star + 1), count)) {
                return refuse("bad repeat count in " + Quoted(token));
            }
            base = token.substr(0, star);
        }
        ScriptStep step{};
        if (base == "snap") {
            step.Type = ScriptStep::Kind::Snap;
        } else if (base == "Break") {
            step.Type = ScriptStep::Kind::Break;
        } else if (base == "picture") {
            // Reached only with a count, as in "picture*2", since the bare word was handled above.
            return refuse(Quoted(token) + ": a picture is named once for each time");
        } else if (auto key = KeyFromToken(base)) {
            step.Type = ScriptStep::Kind::Key;
            step.Key = key->Key;
            step.ShiftFlags = key->ShiftFlags;
        } else {
            return refuse("unknown key " + Quoted(token));
        }
        // Checked before the insert, so an oversized repeat allocates nothing. steps.size() never
        // passes the limit, which keeps the unsigned subtraction from wrapping.
        if (static_cast<size_t>(count) > kMaxScriptSteps - steps.size()) {
            return refuse(Quoted(token) + " makes the script longer than " +
                          std::to_string(kMaxScriptSteps) + " steps");
        }
        steps.insert(steps.end(), static_cast<size_t>(count), step);
    }
    return KeyScript{std::move(steps), std::move(pictures)};
}

}  // namespace host
