// The key log: runs of a key folded, pictures one by one, lines kept short,
// and the live end moved back and forth as undo and redo move it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/session/key_log.hpp"

namespace {

using host::session::KeyLog;

host::TokenCode Code(std::string_view token) {
    for (int i = 0; i < host::TokenCount(); ++i) {
        if (host::TokenText(static_cast<host::TokenCode>(i)) == token) {
            return static_cast<host::TokenCode>(i);
        }
    }
    ADD_FAILURE() << "no token " << token;
    return 0;
}

// Adds each of words: a token, "Break", or "picture:N".
void AddAll(KeyLog& log, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word == "Break") {
            log.AddBreak();
        } else if (word.rfind("picture:", 0) == 0) {
            log.AddPicture(static_cast<uint32_t>(std::stoul(word.substr(8))));
        } else {
            log.Add(Code(word));
        }
    }
}

// The script without its comment line, its line breaks as spaces.
std::string Body(const KeyLog& log) {
    std::string text = log.Script("c", [](uint32_t n) { return "p" + std::to_string(n) + ".pcx"; });
    EXPECT_EQ(text.substr(0, 4), "# c\n");
    text.erase(0, 4);
    for (char& c : text) {
        c = c == '\n' ? ' ' : c;
    }
    if (!text.empty()) {
        text.pop_back();
    }
    return text;
}

TEST(KeyLog, RepeatsFoldAndPicturesStandAlone) {
    struct Case {
        std::vector<std::string> Words;
        std::string Script;
        size_t Steps;
    };
    const std::vector<std::string> forty(40, "Right");
    const Case cases[] = {
        {{}, "", 0},
        {forty, "Right*40", 40},
        {{"x", "Enter", "Enter", "Shift+Right", "Shift+Right", "Right"},
         "x Enter*2 Shift+Right*2 Right",
         6},
        {{"Left", "Right", "Left"}, "Left Right Left", 3},
        {{"picture:0", "picture:0", "Down", "Break", "Break"},
         "picture p0.pcx picture p0.pcx Down Break*2",
         5},
        {{"*", "*"}, "**2", 2},
    };
    for (const Case& c : cases) {
        KeyLog log;
        AddAll(log, c.Words);
        EXPECT_EQ(Body(log), c.Script);
        EXPECT_EQ(log.Steps(), c.Steps) << c.Script;
    }
}

TEST(KeyLog, LinesStayShort) {
    KeyLog log;
    for (int i = 0; i < 200; ++i) {
        log.Add(Code(i % 2 ? "Shift+Right" : "PgUp"));
    }
    const std::string text = log.Script("a comment", [](uint32_t) { return ""; });
    size_t start = 0;
    int lines = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the script ends with a line break";
        EXPECT_LE(end - start, 72u);
        start = end + 1;
        ++lines;
    }
    EXPECT_GT(lines, 10);
}

// Undo moves the end back into a run, redo forward again; a key added at
// a moved end drops what lay beyond it.
TEST(KeyLog, TheEndMovesAndANewKeyDropsWhatLayBeyond) {
    KeyLog log;
    AddAll(log, {"x", "Right", "Right", "Right"});
    const KeyLog::Position two_rights = [&] {
        KeyLog probe;
        AddAll(probe, {"x", "Right", "Right"});
        return probe.End();
    }();
    const KeyLog::Position all = log.End();
    AddAll(log, {"Enter", "picture:0", "Down"});
    const KeyLog::Position later = log.End();

    log.MoveEnd(two_rights);
    EXPECT_EQ(Body(log), "x Right*2");
    EXPECT_EQ(log.PicturesUsed(), 0u);
    log.MoveEnd(later);
    EXPECT_EQ(Body(log), "x Right*3 Enter picture p0.pcx Down");
    EXPECT_EQ(log.PicturesUsed(), 1u);
    log.MoveEnd(all);
    EXPECT_EQ(Body(log), "x Right*3");

    log.MoveEnd(two_rights);
    AddAll(log, {"Right", "Up"});
    EXPECT_EQ(Body(log), "x Right*3 Up");
    EXPECT_EQ(log.Steps(), 5u);
    // Taking back the last key: the Shift the program read was another.
    log.DropLast();
    log.DropLast();
    AddAll(log, {"Shift+Right"});
    EXPECT_EQ(Body(log), "x Right*2 Shift+Right");
}

// Four bytes a run: a million keys that never repeat take 4 MB, a million
// of one key held down a few words. Runs split at kMaxRun.
TEST(KeyLog, AMillionKeysTakeAFewMegabytes) {
    KeyLog alternating;
    KeyLog held;
    for (int i = 0; i < 1'000'000; ++i) {
        alternating.Add(Code(i % 2 ? "Left" : "Right"));
        held.Add(Code("Right"));
    }
    EXPECT_EQ(alternating.Steps(), 1'000'000u);
    EXPECT_LE(alternating.MemoryBytes(), size_t{4'200'000});
    EXPECT_GE(alternating.MemoryBytes(), size_t{4'000'000});
    EXPECT_LE(held.MemoryBytes(), size_t{1024});
    EXPECT_EQ(Body(held), "Right*1000000");

    KeyLog longer;
    for (uint32_t i = 0; i < KeyLog::kMaxRun + 2; ++i) {
        longer.Add(Code("Up"));
    }
    EXPECT_EQ(Body(longer), "Up*" + std::to_string(KeyLog::kMaxRun) + " Up*2");
}

}  // namespace
