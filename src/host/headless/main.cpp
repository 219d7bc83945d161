// affine-demo-headless [--out DIR] [--trace FILE] [-C DIR] [--picture FILE]
//                      [--movie FILE.gif] [--explain FILE]
//                      (SCRIPT | --keys TEXT)
//
// Runs the whole program with keys from a script and writes snapshots, and
// a movie and the explained state if asked.
// Exit status: the program's own; 2 when the script runs out while the
// program waits for a key; 64 for a bad command line or script; 1 when a
// picture (--picture, or one the script names) cannot be read.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <variant>

#include "control/control.hpp"
#include "host/headless/command_line.hpp"
#include "host/headless/headless_host.hpp"
#include "host/served_picture.hpp"
#include "host/session_file.hpp"
#include "machine/machine.hpp"
#include "picture_import/picture_import.hpp"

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
    // A zip holds the script and its pictures; a script's pictures are
    // beside it (for --keys and standard input: in the current directory).
    const std::span<const uint8_t> script_bytes(
        reinterpret_cast<const uint8_t*>(options.ScriptText.data()), options.ScriptText.size());
    const bool from_file = options.ScriptName != "-" && options.ScriptName != "--keys";
    host::OpenedSession script =
        host::IsZip(script_bytes)
            ? host::SessionFromZip(script_bytes)
            : host::SessionFromText(options.ScriptText,
                                    from_file
                                        ? std::filesystem::path(options.ScriptName).parent_path()
                                        : std::filesystem::path());
    if (script.Failed != host::OpenedSession::Problem::None) {
        std::fprintf(stderr, "affine-demo-headless: %s: %s\n", options.ScriptName.c_str(),
                     script.Error.c_str());
        return script.Failed == host::OpenedSession::Problem::Picture ? 1
                                                                      : host::headless::kUsageError;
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
    // Every output is written under a temporary name and put in place only
    // once it is complete; an incomplete one is removed.
    picture_import::RemoveTemporariesOnSignals();
    std::optional<picture_import::PendingFile> trace;
    if (!options.TracePath.empty()) {
        result::Result<picture_import::PendingFile> file =
            picture_import::PendingFile::Create(options.TracePath);
        if (!file) {
            return FileError("--trace: cannot write " + file.Error());
        }
        trace.emplace(std::move(*file));
        if (trace->Stream() == nullptr) {
            return FileError("--trace: cannot write " + options.TracePath + ": " +
                             std::strerror(errno));
        }
    }
    std::optional<picture_import::PendingFile> explain;
    if (!options.ExplainPath.empty()) {
        result::Result<picture_import::PendingFile> file =
            picture_import::PendingFile::Create(options.ExplainPath);
        if (!file) {
            return FileError("--explain: cannot write " + file.Error());
        }
        explain.emplace(std::move(*file));
        if (explain->Stream() == nullptr) {
            return FileError("--explain: cannot write " + options.ExplainPath + ": " +
                             std::strerror(errno));
        }
    }
    std::optional<host::GifMovie> movie;
    if (!options.MoviePath.empty()) {
        movie.emplace(options.MoviePath);
        if (!movie->Status()) {
            return FileError("--movie: cannot write " + movie->Status().Error());
        }
    }
    host::headless::HeadlessHost host(std::move(script.Script.Steps), options.OutDir,
                                      trace ? trace->Stream() : nullptr, options.TracePath);
    host.SetPictures(std::move(script.Script.PictureNames), std::move(script.Script.Pictures));
    host.SetMovie(movie ? &*movie : nullptr);
    // The explainer follows the transfers' pixel writes only when asked to
    // explain; otherwise the program runs watched by nothing.
    host::Explainer explainer;
    explainer.SetRecording(host::Explainer::Recording::Pixels);
    if (explain) {
        host.SetExplain(&explainer, explain->Stream(), options.ExplainPath);
        control::WatchTransfers(&explainer);
    }
    machine::Machine machine(host, options.Directory);
    host.Log().Attach(machine);
    if (!options.Picture.empty()) {
        auto served = std::make_shared<const std::vector<uint8_t>>(std::move(pcx));
        machine.Files().Serve({host::kServedName, served});
        host.Log().StartPicture(options.Picture.filename().string(), served);
    }
    control::ResetProgram();
    const int exit_code = machine::Run(machine, [] { control::RunProgram(); });
    control::WatchTransfers(nullptr);
    result::Result<void> written = host.Finish(exit_code);
    if (written && trace) {
        if (written = trace->Commit(); !written) {
            written = result::Fail("--trace: " + written.Error());
        }
    }
    if (written && explain) {
        if (written = explain->Commit(); !written) {
            written = result::Fail("--explain: " + written.Error());
        }
    }
    if (!written) {
        std::fprintf(stderr, "affine-demo-headless: %s\n", written.Error().c_str());
        return host::headless::HeadlessHost::kOutputFailed;
    }
    return exit_code;
}
