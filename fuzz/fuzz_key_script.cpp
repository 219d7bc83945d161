// Arbitrary text as a key script. The parser's answer is compared with a
// second reading of the same text, written here plainly token by token:
// the same steps in the same order, or the same first bad token named with
// its line. Any failed check aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/key_script.hpp"

namespace {

using host::ScriptStep;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_key_script: %s\n", what);
        std::abort();
    }
}

// The parser under test, reduced to steps or a message.
struct Parsed {
    bool Ok = false;
    std::vector<ScriptStep> Steps;
    std::vector<std::string> Pictures;
    std::string Message;
};

Parsed ParseScript(std::string_view text) {
    result::Result<host::KeyScript> script = host::ParseKeyScript(text);
    Parsed out;
    out.Ok = script.Ok();
    if (script) {
        out.Steps = std::move(script->Steps);
        out.Pictures = std::move(script->Pictures);
    }
    out.Message = script.Error();
    return out;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Token {
    std::string_view Text;
    int Line;
};

std::vector<Token> Tokens(std::string_view text) {
    std::vector<Token> tokens;
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') {
            ++line;
            ++i;
        } else if (IsSpace(text[i])) {
            ++i;
        } else if (text[i] == '#') {
            i = std::min(text.find('\n', i), text.size());
        } else {
            const size_t start = i;
            while (i < text.size() && !IsSpace(text[i])) {
                ++i;
            }
            tokens.push_back({text.substr(start, i - start), line});
        }
    }
    return tokens;
}

// 1 to 999999 written in plain decimal digits (leading zeros allowed).
std::optional<long> Count(std::string_view digits) {
    if (digits.empty() || digits.size() > 6) {
        return std::nullopt;
    }
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value >= 1 ? std::optional<long>(value) : std::nullopt;
}

bool SameStep(const ScriptStep& a, const ScriptStep& b) {
    if (a.Type != b.Type) {
        return false;
    }
    if (a.Type == ScriptStep::Kind::Picture) {
        return a.Picture == b.Picture;
    }
    return a.Type != ScriptStep::Kind::Key || (a.Key == b.Key && a.ShiftFlags == b.ShiftFlags);
}

// The second reading: runs of equal steps, or the first bad token.
struct Expected {
    std::vector<std::pair<ScriptStep, size_t>> Runs;
    size_t Steps = 0;
    std::vector<std::string> Pictures;
    std::optional<Token> Bad;
};

Expected Read(std::string_view text) {
    Expected out;
    const std::vector<Token> tokens = Tokens(text);
    for (size_t t = 0; t < tokens.size(); ++t) {
        const Token& token = tokens[t];
        if (token.Text == "picture") {
            // The file's name: the next token, on the same line.
            if (t + 1 >= tokens.size() || tokens[t + 1].Line != token.Line ||
                out.Steps >= host::kMaxScriptSteps) {
                out.Bad = token;
                return out;
            }
            const std::string name(tokens[++t].Text);
            size_t index = 0;
            while (index < out.Pictures.size() && out.Pictures[index] != name) {
                ++index;
            }
            if (index == out.Pictures.size()) {
                out.Pictures.push_back(name);
            }
            ScriptStep step{ScriptStep::Kind::Picture};
            step.Picture = static_cast<uint32_t>(index);
            out.Runs.emplace_back(step, 1);
            ++out.Steps;
            continue;
        }
        std::string_view base = token.Text;
        long count = 1;
        const size_t star = base.rfind('*');
        bool bad = false;
        if (star != std::string_view::npos && star > 0) {
            const auto n = Count(base.substr(star + 1));
            bad = !n;
            count = n.value_or(0);
            base = base.substr(0, star);
        }
        std::optional<ScriptStep> step;
        if (base == "snap") {
            step = ScriptStep{ScriptStep::Kind::Snap, {}, 0};
        } else if (base == "Break") {
            step = ScriptStep{ScriptStep::Kind::Break, {}, 0};
        } else if (const auto key = host::KeyFromToken(base)) {
            step = ScriptStep{ScriptStep::Kind::Key, key->Key, key->ShiftFlags};
        }
        if (bad || !step || static_cast<size_t>(count) > host::kMaxScriptSteps - out.Steps) {
            out.Bad = token;
            return out;
        }
        out.Runs.emplace_back(*step, static_cast<size_t>(count));
        out.Steps += static_cast<size_t>(count);
    }
    return out;
}

// Scripts that expand beyond this are left out: each would cost the parser
// up to 80 MB and this target a second, and the step cap has its own test.
constexpr size_t kMaxFuzzedSteps = 100'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Expected expected = Read(text);
    if (expected.Steps > kMaxFuzzedSteps) {
        return -1;  // not worth keeping in the corpus
    }
    const Parsed parsed = ParseScript(text);
    if (expected.Bad) {
        const std::string line = "line " + std::to_string(expected.Bad->Line) + ": ";
        Check(!parsed.Ok, "a bad token was accepted");
        Check(parsed.Steps.empty(), "a refused script still gave steps");
        Check(parsed.Message.rfind(line, 0) == 0, "the message names another line");
        Check(parsed.Message.find(host::QuotedToken(expected.Bad->Text)) != std::string::npos,
              "the message does not name the token");
        return 0;
    }
    Check(parsed.Ok, "a script of good tokens was refused");
    Check(parsed.Steps.size() == expected.Steps, "another number of steps");
    Check(parsed.Pictures == expected.Pictures, "other picture names");
    size_t at = 0;
    for (const auto& [step, count] : expected.Runs) {
        for (size_t k = 0; k < count; ++k, ++at) {
            Check(SameStep(parsed.Steps[at], step), "a step differs from its token");
        }
    }
    return 0;
}
