#include "host/headless/key_script.hpp"

#include <array>
#include <cctype>
#include <charconv>

namespace host {

namespace {

struct NamedKey {
    std::string_view Name;
    uint8_t Char;
    uint8_t Scan;
    uint8_t ShiftedChar;  // with Shift held
    uint8_t ShiftedScan;
};

// Keystrokes as the keyboard BIOS delivers them: extended keys with
// character 0.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", 0x0D, 0x1C, 0x0D, 0x1C},     {"Esc", 0x1B, 0x01, 0x1B, 0x01},
    {"Space", 0x20, 0x39, 0x20, 0x39},     {"Tab", 0x09, 0x0F, 0x00, 0x0F},
    {"Backspace", 0x08, 0x0E, 0x08, 0x0E}, {"Left", 0x00, 0x4B, 0x00, 0x4B},
    {"Right", 0x00, 0x4D, 0x00, 0x4D},     {"Up", 0x00, 0x48, 0x00, 0x48},
    {"Down", 0x00, 0x50, 0x00, 0x50},      {"PgUp", 0x00, 0x49, 0x00, 0x49},
    {"PgDn", 0x00, 0x51, 0x00, 0x51},      {"Home", 0x00, 0x47, 0x00, 0x47},
    {"End", 0x00, 0x4F, 0x00, 0x4F},       {"Ins", 0x00, 0x52, 0x00, 0x52},
    {"Del", 0x00, 0x53, 0x00, 0x53},       {"F1", 0x00, 0x3B, 0x00, 0x54},
    {"F2", 0x00, 0x3C, 0x00, 0x55},        {"F3", 0x00, 0x3D, 0x00, 0x56},
    {"F4", 0x00, 0x3E, 0x00, 0x57},        {"F5", 0x00, 0x3F, 0x00, 0x58},
    {"F6", 0x00, 0x40, 0x00, 0x59},        {"F7", 0x00, 0x41, 0x00, 0x5A},
    {"F8", 0x00, 0x42, 0x00, 0x5B},        {"F9", 0x00, 0x43, 0x00, 0x5C},
    {"F10", 0x00, 0x44, 0x00, 0x5D},       {"F11", 0x00, 0x85, 0x00, 0x87},
    {"F12", 0x00, 0x86, 0x00, 0x88},
};

// US layout: the scan code of the key that gives each printable character.
uint8_t ScanOfCharacter(char c) {
    static constexpr std::string_view kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",
                                                 "\\zxcvbnm,./"};
    static constexpr std::string_view kShiftedRows[] = {"!@#$%^&*()_+", "QWERTYUIOP{}",
                                                        "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    static constexpr uint8_t kRowStart[] = {0x02, 0x10, 0x1E, 0x2B};
    for (int r = 0; r < 4; ++r) {
        for (auto rows : {kRows[r], kShiftedRows[r]}) {
            const auto at = rows.find(c);
            if (at != std::string_view::npos) {
                return static_cast<uint8_t>(kRowStart[r] + at);
            }
        }
    }
    return c == ' ' ? 0x39 : 0x00;
}

bool ParseCount(std::string_view digits, int& count) {
    if (digits.empty() || digits.size() > 6) {
        return false;
    }
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    return result.ec == std::errc{} && result.ptr == digits.data() + digits.size() && count >= 1;
}

}  // namespace

std::optional<ScriptKey> KeyFromToken(std::string_view token) {
    bool shift = false;
    if (token.size() > 6 && token.substr(0, 6) == "Shift+") {
        shift = true;
        token.remove_prefix(6);
    }
    const uint8_t flags = shift ? machine::kLeftShiftFlag : 0;
    for (const NamedKey& key : kNamedKeys) {
        if (key.Name == token) {
            return shift ? ScriptKey{{key.ShiftedChar, key.ShiftedScan}, flags}
                         : ScriptKey{{key.Char, key.Scan}, flags};
        }
    }
    if (token.size() == 1 && token[0] > 0x20 && token[0] < 0x7F) {
        char c = token[0];
        if (shift && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        return ScriptKey{{static_cast<uint8_t>(c), ScanOfCharacter(c)}, flags};
    }
    return std::nullopt;
}

std::vector<ScriptStep> ParseKeyScript(std::string_view text, ScriptError& error, bool& ok) {
    std::vector<ScriptStep> steps;
    ok = true;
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
        if (star != std::string_view::npos && star > 0) {
            if (!ParseCount(token.substr(star + 1), count)) {
                error.Message = "line " + std::to_string(line) + ": bad repeat count in '" +
                                std::string(token) + "'";
                ok = false;
                return {};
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
            error.Message =
                "line " + std::to_string(line) + ": unknown key '" + std::string(token) + "'";
            ok = false;
            return {};
        }
        steps.insert(steps.end(), static_cast<size_t>(count), step);
    }
    return steps;
}

}  // namespace host
