// The headless runner's command line:
//   affine-demo-headless [--out DIR] [--trace FILE] [-C DIR] [--picture FILE]
//                        [--movie FILE.gif] [--explain FILE] (SCRIPT | --keys TEXT)
//   affine-demo-headless --help | --version
// read into what to run, or into the status to exit with at once.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "result/result.hpp"

namespace host::headless {

inline constexpr int kUsageError = 64;
extern const char* const kHeadlessUsage;

struct RunOptions {
    std::filesystem::path OutDir = ".";     // where snapshots go
    std::filesystem::path Directory = ".";  // the program's current directory
    std::string TracePath;                  // empty: no trace
    std::filesystem::path Picture;          // served as "my.pcx"; empty: none
    std::string MoviePath;                  // empty: no movie
    std::string ExplainPath;                // empty: no explained state
    std::string ScriptText;
    std::string ScriptName;  // the file as given, "-" or "--keys": names the script in errors
};

// Nothing to run: exit with Status. Status 0 prints the usage (after
// --help) or the version (after --version) on standard output; otherwise Message goes to standard
// error, followed by the usage when the command line itself is wrong (not when a file named in it
// cannot be used: the usage would only bury the message).
struct ExitAtOnce {
    int Status;
    std::string Message;
    bool ShowUsage = true;
    bool Version = false;
};

// A key script file's text, standard input's for "-", or why it cannot be
// read: only a regular file is read (a folder, a FIFO or a device is
// refused at once), and no further than kMaxScriptBytes.
result::Result<std::string> ReadScript(const std::string& name);

// Reads the script file (standard input for "-") as it comes to it, so a
// script that cannot be read is an error of the command line.
std::variant<RunOptions, ExitAtOnce> ParseCommandLine(int argc, const char* const* argv);

}  // namespace host::headless
