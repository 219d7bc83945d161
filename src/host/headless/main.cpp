// affine-demo-headless [--out DIR] [--trace FILE] [-C DIR] (SCRIPT | --keys TEXT)
//
// Runs the whole program with keys from a script and writes snapshots.
// Exit status: the program's own; 2 when the script runs out while the
// program waits for a key; 64 for a bad command line or script.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "control/control.hpp"
#include "host/headless/headless_host.hpp"
#include "machine/machine.hpp"

namespace {

constexpr int kUsageError = 64;
constexpr const char* kUsage =
    "usage: affine-demo-headless [--out DIR] [--trace FILE] [-C DIR] (SCRIPT | --keys TEXT)\n"
    "  SCRIPT       key script file, - for standard input\n"
    "  --keys TEXT  the key script inline\n"
    "  --out DIR    where snapshots go (default: the current directory)\n"
    "  --trace FILE one line per tone (tone HZ MS) and the exit code (exit CODE)\n"
    "  -C DIR       the program's current directory (default: the current directory)\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "affine-demo-headless: %s\n%s", message.c_str(), kUsage);
    return kUsageError;
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr) {
            std::fclose(f);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out_dir = ".";
    std::filesystem::path directory = ".";
    std::string trace_path;
    std::string script_text;
    std::string script_name;
    bool have_script = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--out") {
            if (!value(text))
                return UsageError("--out needs a directory");
            out_dir = text;
        } else if (arg == "--trace") {
            if (!value(trace_path))
                return UsageError("--trace needs a file");
        } else if (arg == "-C") {
            if (!value(text))
                return UsageError("-C needs a directory");
            directory = text;
        } else if (arg == "--keys") {
            if (have_script)
                return UsageError("give one script: a file or --keys");
            if (!value(script_text))
                return UsageError("--keys needs the script text");
            script_name = "--keys";
            have_script = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option '" + std::string(arg) + "'");
        } else {
            if (have_script)
                return UsageError("give one script: a file or --keys");
            script_name = std::string(arg);
            if (arg == "-") {
                script_text.assign(std::istreambuf_iterator<char>(std::cin), {});
            } else {
                std::ifstream in(script_name, std::ios::binary);
                if (!in) {
                    return UsageError("cannot read script '" + script_name + "'");
                }
                std::ostringstream all;
                all << in.rdbuf();
                script_text = all.str();
            }
            have_script = true;
        }
    }
    if (!have_script) {
        return UsageError("no key script given");
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(directory, ec)) {
        return UsageError("-C: '" + directory.string() + "' is not a directory");
    }
    host::ScriptError error;
    bool ok = false;
    auto steps = host::ParseKeyScript(script_text, error, ok);
    if (!ok) {
        std::fprintf(stderr, "affine-demo-headless: %s: %s\n", script_name.c_str(),
                     error.Message.c_str());
        return kUsageError;
    }
    std::filesystem::create_directories(out_dir, ec);
    if (!std::filesystem::is_directory(out_dir)) {
        return UsageError("--out: cannot create '" + out_dir.string() + "'");
    }
    std::unique_ptr<std::FILE, FileCloser> trace;
    if (!trace_path.empty()) {
        trace.reset(std::fopen(trace_path.c_str(), "w"));
        if (!trace) {
            return UsageError("--trace: cannot write '" + trace_path +
                              "': " + std::strerror(errno));
        }
    }
    host::HeadlessHost host(std::move(steps), out_dir, trace.get());
    machine::Machine machine(host, directory);
    control::ResetProgram();
    const int exit_code = machine::Run(machine, [] { control::RunProgram(); });
    host.Finish(exit_code);
    return exit_code;
}
