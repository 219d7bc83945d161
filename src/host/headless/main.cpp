// affine-demo-headless [--out DIR] [--trace FILE] [-C DIR] [--picture FILE]
//                      [--movie FILE.gif]
//                      (SCRIPT | --keys TEXT)
//
// Runs the whole program with keys from a script and writes snapshots, and
// a movie if asked.
// Exit status: the program's own; 2 when the script runs out while the
// program waits for a key; 64 for a bad command line or script; 1 when the
// picture cannot be read.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "control/control.hpp"
#include "host/headless/command_line.hpp"
#include "host/headless/headless_host.hpp"
#include "host/served_picture.hpp"
#include "machine/machine.hpp"

namespace {

int UsageError(const std::string& message) {
    std::fprintf(stderr, "affine-demo-headless: %s\n%s", message.c_str(),
                 host::headless::kHeadlessUsage);
    return host::headless::kUsageError;
}

// A file named on the command line that cannot be used: the message alone.
int FileError(const std::string& message) {
    std::fprintf(stderr, "affine-demo-headless: %s\n", message.c_str());
    return host::headless::kUsageError;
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
    auto parsed = host::headless::ParseCommandLine(argc, argv);
    if (const auto* exit = std::get_if<host::headless::ExitAtOnce>(&parsed)) {
        if (exit->Status == 0) {
            std::fputs(exit->Version ? "affine-demo-headless " AFFINE_VERSION "\n"
                                     : host::headless::kHeadlessUsage,
                       stdout);
            return 0;
        }
        return exit->ShowUsage ? UsageError(exit->Message) : FileError(exit->Message);
    }
    host::headless::RunOptions& options = std::get<host::headless::RunOptions>(parsed);
    result::Result<std::vector<host::headless::ScriptStep>> script =
        host::headless::ParseKeyScript(options.ScriptText);
    if (!script) {
        std::fprintf(stderr, "affine-demo-headless: %s: %s\n", options.ScriptName.c_str(),
                     script.Error().c_str());
        return host::headless::kUsageError;
    }
    std::vector<uint8_t> pcx;
    if (!options.Picture.empty()) {
        result::Result<std::vector<uint8_t>> picture = host::LoadPicture(options.Picture);
        if (!picture) {
            std::fprintf(stderr, "affine-demo-headless: %s: %s\n", options.Picture.c_str(),
                         picture.Error().c_str());
            return 1;
        }
        pcx = std::move(*picture);
    }
    std::error_code ec;
    std::filesystem::create_directories(options.OutDir, ec);
    if (!std::filesystem::is_directory(options.OutDir, ec)) {
        return FileError("--out: cannot create '" + options.OutDir.string() + "'");
    }
    std::unique_ptr<std::FILE, FileCloser> trace;
    if (!options.TracePath.empty()) {
        trace.reset(std::fopen(options.TracePath.c_str(), "w"));
        if (!trace) {
            return FileError("--trace: cannot write '" + options.TracePath +
                             "': " + std::strerror(errno));
        }
    }
    std::optional<host::GifMovie> movie;
    if (!options.MoviePath.empty()) {
        movie.emplace(options.MoviePath);
        if (!movie->Status()) {
            return FileError("--movie: cannot write " + movie->Status().Error());
        }
    }
    host::headless::HeadlessHost host(std::move(*script), options.OutDir, trace.get());
    host.SetMovie(movie ? &*movie : nullptr);
    machine::Machine machine(host, options.Directory);
    if (!options.Picture.empty()) {
        machine.Files().Serve(host::kServedName, std::move(pcx));
    }
    control::ResetProgram();
    const int exit_code = machine::Run(machine, [] { control::RunProgram(); });
    host.Finish(exit_code);
    if (movie && !movie->Status()) {
        std::fprintf(stderr, "affine-demo-headless: movie not complete: %s\n",
                     movie->Status().Error().c_str());
    }
    return exit_code;
}
