// Key scripts run against the whole program, as the headless runner runs
// them: parsed, then played from the title screen on by the runner's host
// over a served picture, with a trace and snapshots into a folder of the
// target's own. Scripts that parse to more than 3000 steps, 60 Enters, 8
// Spaces or 8 snapshots, or that name pictures, are left out (runs stay
// short). What must hold: the run ends with one of the statuses a script
// can bring about (0 after Esc, 2 when the script runs out, 255 after a
// break; the frames keys make raise no run-time error), no file is left
// open, the trace is a tone line per beep (1000 Hz for 10 ms) and the exit
// line last, and every snapshot taken is a whole PNG. Any failed check
// aborts.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/control.hpp"
#include "host/headless/headless_host.hpp"
#include "host/key_script.hpp"
#include "machine/machine.hpp"
#include "picture_import/convert/convert.hpp"

namespace {

namespace fs = std::filesystem;
using host::ScriptStep;

std::string directory;
std::vector<uint8_t> picture;  // served as my.pcx

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_run_script: %s\n", what);
        std::abort();
    }
}

void RemoveDirectory() {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = std::string(base) + "/affine-fuzz-run-XXXXXX";
    Check(::mkdtemp(templ.data()) != nullptr, "mkdtemp failed");
    directory = templ;
    std::atexit(RemoveDirectory);
    // Stripes in every colour, so that transfers copy something to see.
    picture_import::IndexedImage stripes;
    stripes.Width = 616;
    stripes.Height = 432;
    stripes.Pixels.resize(616 * 432);
    for (int y = 0; y < 432; ++y) {
        for (int x = 0; x < 616; ++x) {
            stripes.At(x, y) = static_cast<uint8_t>((x / 9 + y / 7) % 16);
        }
    }
    for (int k = 0; k < 16; ++k) {
        stripes.Colours[k] = {static_cast<uint8_t>(k & 3), static_cast<uint8_t>(k >> 2 & 3),
                              static_cast<uint8_t>((k + 1) & 3)};
    }
    picture = picture_import::EncodePcx(stripes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    result::Result<host::KeyScript> script = host::ParseKeyScript(text);
    if (!script) {
        return 0;
    }
    std::vector<ScriptStep>* steps = &script->Steps;
    const auto count = [&](auto wanted) {
        return std::count_if(steps->begin(), steps->end(), wanted);
    };
    // A picture step serves a file of its name, which there is none of here.
    if (!script->Pictures.empty()) {
        return -1;
    }
    const auto snaps = count([](const ScriptStep& s) { return s.Type == ScriptStep::Kind::Snap; });
    const auto presses = [&](char c) {
        return count([c](const ScriptStep& s) {
            return s.Type == ScriptStep::Kind::Key && s.Key.Char == c;
        });
    };
    // Space loads the picture again, which costs as much as a large
    // transfer: a corpus of scripts full of them would run a tenth as fast.
    if (steps->size() > 3000 || presses('\r') > 60 || presses(' ') > 8 || snaps > 8) {
        return -1;  // not worth keeping in the corpus
    }
    RemoveDirectory();
    Check(fs::create_directory(directory), "cannot make the folder");
    char* trace_text = nullptr;
    size_t trace_size = 0;
    std::FILE* trace = ::open_memstream(&trace_text, &trace_size);
    Check(trace != nullptr, "no trace stream");
    int exit_code = 0;
    {
        host::headless::HeadlessHost host(std::move(*steps), directory, trace, "trace");
        machine::Machine m(host, directory);
        m.Files().Serve("my.pcx", picture);
        control::ResetProgram();
        exit_code = machine::Run(m, [] { control::RunProgram(); });
        Check(m.OpenFileCount() == 0, "a file was left open");
        Check(host.Finish(exit_code).Ok(), "an output could not be written");
    }
    std::fclose(trace);
    const std::string lines(trace_text, trace_size);
    std::free(trace_text);
    Check(exit_code == 0 || exit_code == 2 || exit_code == 255, "another exit status");
    std::istringstream in(lines);
    std::string line, last;
    while (std::getline(in, line)) {
        if (!last.empty()) {
            Check(last == "tone 1000 10", "a trace line that is no beep");
        }
        last = line;
    }
    Check(last == "exit " + std::to_string(exit_code), "the trace does not end with the exit");
    int shots = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::ifstream png(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(png)), {});
        static const char kEnd[] = "IEND\xae\x42\x60\x82";
        Check(bytes.size() > 8 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0 &&
                  std::memcmp(bytes.data() + bytes.size() - 8, kEnd, 8) == 0,
              "a snapshot is not a whole PNG");
        ++shots;
    }
    Check(shots <= snaps, "more snapshots than snap steps");
    return 0;
}
