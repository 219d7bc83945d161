/*
 * Turns the command line into either the options of a run or a request to exit at once with a
 * status and a message. ParseCommandLine goes through the arguments from left to right and stops
 * at the first one it cannot accept. A script file is read whole by ReadScript as soon as its name
 * is met, while --keys supplies the text directly; either way the text is stored as it is, its
 * tokens not yet checked. The directory given with -C is checked last, once a script is known to
 * be there.
 */
#include "host/headless/command_line.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "host/key_script.hpp"

namespace host::headless {

// Nothing ties this text to ParseCommandLine, so an option added, renamed or dropped there has to
// be changed here by hand.
const char* const kHeadlessUsage =
    "usage: affine-demo-headless [--out DIR] [--trace FILE] [-C DIR] [--picture FILE]\n"
    "                            [--movie FILE.gif] [--explain FILE]\n"
    "                            (SCRIPT | --keys TEXT)\n"
    "  SCRIPT       key script file, - for standard input; or a zip of one key\n"
    "               script (.keys) and the pictures it names\n"
    "  --keys TEXT  the key script inline\n"
    "  --out DIR    where snapshots go (default: the current directory)\n"
    "  --trace FILE one line per tone (tone HZ MS) and the exit code (exit CODE)\n"
    "  -C DIR       the program's current directory (default: the current directory)\n"
    "  --picture FILE  a picture (JPEG, PNG, WebP, GIF, HEIC, AVIF, netpbm or PCX)\n"
    "               served to the program as my.pcx in place of the file\n"
    "  --movie FILE.gif  an animated GIF of the run: a frame each time the program\n"
    "               waits for a key, lasting the virtual time until the next plus 0.1 s\n"
    "               (text-mode screens, the title, at least 3 s)\n"
    "  --explain FILE  one JSON line each time the program waits for a key: the\n"
    "               mode, the frame, the fixed source, the map the next Enter\n"
    "               applies and the last transfer (its samples and pixels written)\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "Key script: tokens separated by white space, # to the end of a line a comment:\n"
    "  Enter Esc Space Tab Backspace Left Right Up Down PgUp PgDn Home End Ins Del\n"
    "  F1 ... F12; Shift+KEY (a named key with Shift held); one printable character;\n"
    "  KEY*N (N times); Break (Ctrl+Break); snap (DIR/001.png, ... of the screen\n"
    "  when the program next waits for a key); picture NAME (the file NAME, beside\n"
    "  the script, or for --keys and - in the current directory, served as my.pcx\n"
    "  as --picture serves it, then Space, as a drop on the window)\n"
    "Exit status: the program's own (0 after Esc, 255 after Break, the error number\n"
    "after a run-time error); 2 when the script runs out while the program waits;\n"
    "64 for a bad command line or script; 1 when the --picture file or a picture\n"
    "the script names cannot be read; 74 when a snapshot, the trace, the movie or\n"
    "the explanation cannot be written (each output is written whole or not at all)\n";

namespace {

// For mistakes in the arguments themselves; the third member keeps its default.
ExitAtOnce UsageError(std::string message) {
    return {kUsageError, std::move(message)};
}

// For a well-formed command line that names something unusable. The status is the same as for a
// usage error, and only the third member, false here, tells the two apart.
ExitAtOnce FileError(std::string message) {
    return {kUsageError, std::move(message), false};
}

}  // namespace

// Returns the bytes unchanged, or the reason without the file's name, which the caller puts in
// front.
result::Result<std::string> ReadScript(const std::string& name) {
    // A file that is really called - can still be given as ./-.
    const bool standard_input = name == "-";
    // O_NOCTTY keeps a terminal named by mistake from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of programs started later.
    const int fd = standard_input
                       ? STDIN_FILENO
                       : open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return result::Fail(std::strerror(errno));
    }
    // Closes the file on every way out of the function, errors included. Standard input was not
    // opened here and stays open.
    struct Closer {
        int Fd;
        bool Own;
        ~Closer() {
            if (Own) {
                close(Fd);
            }
        }
    } closer{fd, !standard_input};
    // Standard input skips these checks, since a pipe or a terminal is a normal source there.
    if (!standard_input) {
        // Opened without waiting (a FIFO would wait for a writer), and read
        // only when it is a file: a device could give bytes for ever.
        struct stat info {};
        // Asks about the open descriptor, not the name, so what is checked is what gets read even
        // if the name is replaced meanwhile.
        if (fstat(fd, &info) != 0) {
            return result::Fail(std::strerror(errno));
        }
        // Opening a directory for reading succeeds, so it has to be turned down here.
        if (S_ISDIR(info.st_mode)) {
            return result::Fail("a directory, not a key script");
        }
        if (!S_ISREG(info.st_mode)) {
            return result::Fail(std::string(S_ISFIFO(info.st_mode) ? "a FIFO" : "a device") +
                                ", not a key script file (- reads the script from standard "
                                "input)");
        }
    }
    std::string text;
    char block[65536];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        // A signal came before any data; nothing was lost, so the read is simply tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return result::Fail(std::strerror(errno));
        }
        // Only 0 means the end. A read may return less than a full block, as pipes often do, so a
        // short one just leads to the next.
        if (n == 0) {
            return text;
        }
        // Tested before appending, so text never exceeds the limit: a script of exactly
        // kMaxScriptBytes passes and one byte more fails. It also ends the reading of a standard
        // input that never stops.
        if (text.size() + static_cast<size_t>(n) > kMaxScriptBytes) {
            return result::Fail("longer than " + std::to_string(kMaxScriptBytes) +
                                " bytes, more than " + std::to_string(kMaxScriptSteps) +
                                " steps can take");
        }
        text.append(block, static_cast<size_t>(n));
    }
}

namespace {}  // namespace

// When an option with a value is repeated the last one counts, but a second script is an error.
// Help and version take effect when reached, so a mistake further left is reported instead of
// them.
std::variant<RunOptions, ExitAtOnce> ParseCommandLine(int argc, const char* const* argv) {
    RunOptions options;
    // Kept apart from ScriptText, because an empty script still counts as given.
    bool have_script = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument whatever it looks like, so "--trace --movie" traces to a file
        // named --movie. Moving i on keeps the loop from reading the value as an option.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            return ExitAtOnce{0, ""};
        } else if (arg == "--version") {
            // Differs from the help result only in the two flags.
            return ExitAtOnce{0, "", true, true};
        } else if (arg == "--out") {
            if (!value(text)) {
                return UsageError("--out needs a directory");
            }
            options.OutDir = text;
        } else if (arg == "--trace") {
            if (!value(options.TracePath)) {
                return UsageError("--trace needs a file");
            }
        } else if (arg == "--movie") {
            if (!value(options.MoviePath)) {
                return UsageError("--movie needs a file");
            }
        } else if (arg == "--explain") {
            if (!value(options.ExplainPath)) {
                return UsageError("--explain needs a file");
            }
        } else if (arg == "-C") {
            if (!value(text)) {
                return UsageError("-C needs a directory");
            }
            options.Directory = text;
        } else if (arg == "--picture") {
            if (!value(text)) {
                return UsageError("--picture needs a file");
            }
            options.Picture = text;
        } else if (arg == "--keys") {
            // Comes before the value is taken, so the text of an earlier script is not
            // overwritten.
            if (have_script) {
                return UsageError("give one script: a file or --keys");
            }
            if (!value(options.ScriptText)) {
                return UsageError("--keys needs the script text");
            }
            // Stands in the place of a file name, so the options still tell where the script came
            // from.
            options.ScriptName = "--keys";
            have_script = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option '" + std::string(arg) + "'");
        } else {
            if (have_script) {
                return UsageError("give one script: a file or --keys");
            }
            options.ScriptName = std::string(arg);
            // The name is looked up from the directory the process is in now; -C has only been
            // recorded, even when it stands earlier on the line.
            result::Result<std::string> text = ReadScript(options.ScriptName);
            if (!text) {
                return FileError("cannot read script '" + options.ScriptName +
                                 "': " + text.Error());
            }
            options.ScriptText = std::move(*text);
            have_script = true;
        }
    }
    if (!have_script) {
        return UsageError("no key script given");
    }
    // With an error code the check does not throw: a directory that is missing or cannot be
    // examined simply counts as none. Placed after the loop, it sees the final -C wherever that
    // stood.
    std::error_code ec;
    if (!std::filesystem::is_directory(options.Directory, ec)) {
        return FileError("-C: '" + options.Directory.string() + "' is not a directory");
    }
    return options;
}

}  // namespace host::headless
