#include <gtest/gtest.h>

#include "host/key_script.hpp"

namespace {

using host::ScriptStep;

std::vector<ScriptStep> Parse(std::string_view text, std::string* error = nullptr) {
    result::Result<host::KeyScript> script = host::ParseKeyScript(text);
    EXPECT_EQ(script.Ok(), script.Error().empty()) << text;
    if (error != nullptr) {
        *error = script.Error();
    }
    return script ? std::move(script->Steps) : std::vector<ScriptStep>{};
}

TEST(KeyScript, KeysAsTheKeyboardBiosDeliversThem) {
    struct Case {
        const char* Token;
        uint8_t Char, Scan, Flags;
    };
    const Case cases[] = {
        {"Enter", 0x0D, 0x1C, 0}, {"Esc", 0x1B, 0x01, 0},       {"Space", 0x20, 0x39, 0},
        {"Tab", 0x09, 0x0F, 0},   {"Backspace", 0x08, 0x0E, 0}, {"Up", 0, 0x48, 0},
        {"Down", 0, 0x50, 0},     {"Left", 0, 0x4B, 0},         {"Right", 0, 0x4D, 0},
        {"PgUp", 0, 0x49, 0},     {"PgDn", 0, 0x51, 0},         {"Home", 0, 0x47, 0},
        {"End", 0, 0x4F, 0},      {"Ins", 0, 0x52, 0},          {"Del", 0, 0x53, 0},
        {"F1", 0, 0x3B, 0},       {"F10", 0, 0x44, 0},          {"F11", 0, 0x85, 0},
        {"F12", 0, 0x86, 0},      {"Shift+Up", 0, 0x48, 2},     {"Shift+Enter", 0x0D, 0x1C, 2},
        {"a", 'a', 0x1E, 0},      {"Z", 'Z', 0x2C, 0},          {"*", '*', 0x09, 0},
        {"#x", 0, 0, 0},  // a comment, not a key
    };
    for (const Case& c : cases) {
        const auto steps = Parse(c.Token);
        if (c.Char == 0 && c.Scan == 0) {
            EXPECT_TRUE(steps.empty()) << c.Token;
            continue;
        }
        ASSERT_EQ(steps.size(), 1u) << c.Token;
        EXPECT_EQ(steps[0].Type, ScriptStep::Kind::Key);
        EXPECT_EQ(steps[0].Key.Char, c.Char) << c.Token;
        EXPECT_EQ(steps[0].Key.Scan, c.Scan) << c.Token;
        EXPECT_EQ(steps[0].ShiftFlags, c.Flags) << c.Token;
    }
}

TEST(KeyScript, RepeatsCommentsSnapsAndBreak) {
    const auto steps = Parse("Right*3 # three\n snap Shift+Down*2\n\tBreak **2\n");
    ASSERT_EQ(steps.size(), 9u);
    EXPECT_EQ(steps[2].Key.Scan, 0x4D);
    EXPECT_EQ(steps[3].Type, ScriptStep::Kind::Snap);
    EXPECT_EQ(steps[5].ShiftFlags, 2);
    EXPECT_EQ(steps[6].Type, ScriptStep::Kind::Break);
    EXPECT_EQ(steps[8].Key.Char, '*');
}

TEST(KeyScript, ErrorsNameTheTokenAndItsLine) {
    std::string error;
    Parse("Right\n\n  Lfet Esc", &error);
    EXPECT_EQ(error, "line 3: unknown key 'Lfet'");
    Parse("Up*0", &error);
    EXPECT_EQ(error, "line 1: bad repeat count in 'Up*0'");
    Parse("Shift+", &error);
    EXPECT_EQ(error, "line 1: unknown key 'Shift+'");
    Parse("ab", &error);
    EXPECT_EQ(error, "line 1: unknown key 'ab'");
    // What is not printable ASCII is shown escaped, so that no control
    // sequence reaches the terminal, and a long token is cut short.
    Parse("x\nRig\x1b[2Jht\xd0\x96", &error);
    EXPECT_EQ(error, "line 2: unknown key 'Rig\\x1b[2Jht\\xd0\\x96'");
    Parse("a\\b'c*z", &error);
    EXPECT_EQ(error, "line 1: bad repeat count in 'a\\\\b\\'c*z'");
    Parse(std::string(100'000'000, 'A'), &error);
    EXPECT_EQ(error, "line 1: unknown key '" + std::string(40, 'A') + "...'");
}

// Repeats are counted against the cap before any is stored, so eleven
// short tokens cannot make 11 million steps.
TEST(KeyScript, RepeatsStopAtTheStepCap) {
    std::string text;
    for (int i = 0; i < 10; ++i) {
        text += "a*999999\n";
    }
    std::string error;
    EXPECT_EQ(Parse(text + "snap*10", &error).size(), 9'999'990u + 10u);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(Parse(text + "snap*11", &error).empty());
    EXPECT_EQ(error, "line 11: 'snap*11' makes the script longer than 10000000 steps");
}

}  // namespace

namespace {

// picture NAME: one step, the name taken whole from the next token on its
// line; each name listed once, in the order first named.
TEST(KeyScript, PictureStepsNameTheirFiles) {
    const result::Result<host::KeyScript> script =
        host::ParseKeyScript("x picture a.pcx Right picture  dir/b*2.jpg\npicture a.pcx");
    ASSERT_TRUE(script.Ok()) << script.Error();
    ASSERT_EQ(script->Steps.size(), 5u);
    EXPECT_EQ(script->Steps[1].Type, ScriptStep::Kind::Picture);
    EXPECT_EQ(script->Steps[1].Picture, 0u);
    EXPECT_EQ(script->Steps[3].Picture, 1u);
    EXPECT_EQ(script->Steps[4].Picture, 0u);
    EXPECT_EQ(script->Pictures, (std::vector<std::string>{"a.pcx", "dir/b*2.jpg"}));

    std::string error;
    Parse("x\npicture\nEnter", &error);
    EXPECT_EQ(error, "line 2: 'picture' needs the name of a file on its line");
    Parse("picture # a comment", &error);
    EXPECT_EQ(error, "line 1: 'picture' needs the name of a file on its line");
    Parse("picture*2 a.pcx", &error);
    EXPECT_EQ(error, "line 1: 'picture*2': a picture is named once for each time");
}

// Token numbers both ways: each token reads back as the keystroke it
// names, and a keystroke finds the token that gives the program what it
// reads of it.
TEST(KeyScript, TokensForKeystrokes) {
    for (int i = 0; i < host::TokenCount(); ++i) {
        const auto code = static_cast<host::TokenCode>(i);
        const auto key = host::KeyFromToken(host::TokenText(code));
        ASSERT_TRUE(key.has_value()) << host::TokenText(code);
        EXPECT_EQ(key->Key, host::TokenKey(code).Key);
        ASSERT_TRUE(Parse(std::string(host::TokenText(code))).size() == 1u)
            << "'" << host::TokenText(code) << "' is no token a script can hold";
    }
    struct Case {
        uint8_t Char, Scan, Flags;
        const char* Token;  // nullptr: none
    };
    const Case cases[] = {
        {0x0D, 0x1C, 0, "Enter"},  {0x0D, 0x32, 0, "Enter"},     // Ctrl+M reads as Enter
        {'6', 0x4D, 0, "6"},       {'A', 0x1E, 2, "A"},          // keypad 6, Shift+a
        {0, 0x4D, 0, "Right"},     {0, 0x4D, 1, "Shift+Right"},  // either Shift
        {0, 0x54, 2, "Shift+F1"},  {0, 0x54, 0, nullptr},        // Shift+F1 let go of
        {0, 0x0F, 2, "Shift+Tab"}, {0x01, 0x1E, 0, nullptr},     // Ctrl+A
        {'#', 0x04, 2, nullptr},   {0, 0x73, 0, nullptr},        // '#' starts a comment
        {0x1B, 0x01, 0, "Esc"},    {' ', 0x39, 0, "Space"},
    };
    for (const Case& c : cases) {
        const auto token = host::TokenOf({c.Char, c.Scan}, c.Flags);
        if (c.Token == nullptr) {
            EXPECT_FALSE(token.has_value()) << int(c.Char) << " " << int(c.Scan);
        } else {
            ASSERT_TRUE(token.has_value()) << c.Token;
            EXPECT_EQ(host::TokenText(*token), c.Token);
        }
    }
}

}  // namespace
