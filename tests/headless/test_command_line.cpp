/*
 * Checks how the headless program's arguments are turned either into the options of a run or into
 * an immediate exit with a status and message. Both tests go through Parse, which puts a program
 * name in front as main would receive it, and then look at which alternative the returned variant
 * holds. The first runs a table of command lines that must not start a run; the second checks the
 * defaults and then every option at once, with a real script file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/headless/command_line.hpp"

namespace {

using host::headless::ExitAtOnce;
using host::headless::RunOptions;

// The vector is taken by value, so the inserted name does not alter the caller's table. No null
// pointer follows the last argument; the parser has to go by the count.
std::variant<RunOptions, ExitAtOnce> Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "affine-demo-headless");
    return host::headless::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, BadCommandLinesExitWithTheirMessage) {
    struct Case {
        std::vector<const char*> Args;
        int Status;
        const char* Message;
        bool ShowUsage = true;  // only a wrong command line, not a file it names
        bool Version = false;   // --version: the version, not the usage
    };
    // The rows also fix which answer wins: help and version come before running a valid script, a
    // missing value before the missing script, and two scripts before the unreadable file. The
    // directory and device rows need a Unix-like file system.
    const Case cases[] = {
        {{"--help"}, 0, ""},
        {{"--keys", "Esc", "-h"}, 0, ""},
        {{"--version"}, 0, "", true, true},
        {{"--keys", "Esc", "--version"}, 0, "", true, true},
        {{}, 64, "no key script given"},
        {{"--out"}, 64, "--out needs a directory"},
        {{"--keys", "Esc", "--trace"}, 64, "--trace needs a file"},
        {{"-C"}, 64, "-C needs a directory"},
        {{"--keys", "Esc", "--picture"}, 64, "--picture needs a file"},
        {{"--keys", "Esc", "--movie"}, 64, "--movie needs a file"},
        {{"--keys", "Esc", "--explain"}, 64, "--explain needs a file"},
        {{"--keys"}, 64, "--keys needs the script text"},
        {{"--keys", "Esc", "--keys", "Up"}, 64, "give one script: a file or --keys"},
        {{"--keys", "Esc", "/nonexistent.keys"}, 64, "give one script: a file or --keys"},
        {{"--verbose", "--keys", "Esc"}, 64, "unknown option '--verbose'"},
        {{"/nonexistent-dir/x.keys"},
         64,
         "cannot read script '/nonexistent-dir/x.keys': No such file or directory",
         false},
        // Only a regular file is read: a folder would run an empty script,
        // and a device might never end.
        {{"/"}, 64, "cannot read script '/': a directory, not a key script", false},
        {{"/dev/zero"},
         64,
         "cannot read script '/dev/zero': a device, not a key script file (- reads the script "
         "from standard input)",
         false},
        {{"--keys", "Esc", "-C", "/nonexistent-dir"},
         64,
         "-C: '/nonexistent-dir' is not a directory",
         false},
        {{"-C", "/nonexistent-dir", "--keys", "Esc"},
         64,
         "-C: '/nonexistent-dir' is not a directory",
         false},
        {{"--out", "/proc/x", "--trace"}, 64, "--trace needs a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        const auto parsed = Parse(c.Args);
        const auto* exit = std::get_if<ExitAtOnce>(&parsed);
        // A command line wrongly accepted gives a null pointer here, so the test must stop before
        // reading through it.
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->Status, c.Status);
        EXPECT_EQ(exit->Message, c.Message);
        // ShowUsage is compared for failures only; in the --version rows its true merely fills the
        // place before Version.
        if (c.Status != 0) {
            EXPECT_EQ(exit->ShowUsage, c.ShowUsage);
        }
        EXPECT_EQ(exit->Version, c.Version);
    }
}

TEST(CommandLine, OptionsAndTheScriptToRun) {
    const auto defaults = Parse({"--keys", "Esc"});
    // Stops the test with a clear failure, where std::get on the other alternative would throw.
    ASSERT_TRUE(std::holds_alternative<RunOptions>(defaults));
    const RunOptions& d = std::get<RunOptions>(defaults);
    EXPECT_EQ(d.OutDir, ".");
    EXPECT_EQ(d.Directory, ".");
    EXPECT_EQ(d.TracePath, "");
    EXPECT_EQ(d.Picture, "");
    EXPECT_EQ(d.MoviePath, "");
    EXPECT_EQ(d.ExplainPath, "");
    EXPECT_EQ(d.ScriptText, "Esc");
    // For a script given as text, the option's own name takes the place of a file name.
    EXPECT_EQ(d.ScriptName, "--keys");

    const std::filesystem::path dir = testing::TempDir();
    const std::filesystem::path script = dir / "command_line_test.keys";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // Parse reads it. Binary mode keeps the line ends as written.
    std::ofstream(script, std::ios::binary) << "Up\nEsc\n";
    // Parse receives bare pointers, so these strings need names to live through the call.
    const std::string script_name = script.string();
    const std::string dir_name = dir.string();
    const auto given =
        Parse({"--out", "snaps", "--trace", "t.txt", "-C", dir_name.c_str(), "--picture",
               "holiday.jpg", "--movie", "m.gif", "--explain", "state.jsonl", script_name.c_str()});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(given));
    const RunOptions& g = std::get<RunOptions>(given);
    EXPECT_EQ(g.OutDir, "snaps");
    EXPECT_EQ(g.Directory, dir);
    EXPECT_EQ(g.TracePath, "t.txt");
    EXPECT_EQ(g.Picture, "holiday.jpg");
    EXPECT_EQ(g.MoviePath, "m.gif");
    EXPECT_EQ(g.ExplainPath, "state.jsonl");
    EXPECT_EQ(g.ScriptText, "Up\nEsc\n");
    EXPECT_EQ(g.ScriptName, script_name);
    std::filesystem::remove(script);
}

}  // namespace
