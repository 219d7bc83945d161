// affine-demo [--default PICTURE] [PICTURE]: the demonstrator in a window.
// PICTURE (any picture the converter reads; a PCX as it is) is served to the
// program as "my.pcx"; without it the --default one is (the menu entry's demo
// picture, for a start from the menu with no file), and without either
// "my.pcx" is looked up in the process's current directory. Pictures
// dropped on the window are served the same way.
// Exit status: the program's own (0 after Esc or closing the window, 255
// after Ctrl+Break); 1 when PICTURE cannot be read or no window can be
// opened; 64 for a bad command line.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/control.hpp"
#include "host/sdl/sdl_host.hpp"
#include "host/served_picture.hpp"
#include "host/session_file.hpp"
#include "machine/machine.hpp"

namespace {

constexpr int kUsageError = 64;
constexpr const char* kUsage =
    "usage: affine-demo [--default PICTURE] [PICTURE]\n"
    "Opens the window on PICTURE (JPEG, PNG, WebP, GIF, HEIC, AVIF, netpbm or PCX),\n"
    "converted in memory and served to the program as my.pcx; without it, on the\n"
    "--default picture, or else on my.pcx in the current directory. A picture\n"
    "dropped on the window is shown at once. A saved session (a .keys script, or a\n"
    "zip of one and its pictures), given as PICTURE or dropped, is played at once\n"
    "and goes on from its end.\n"
    "  --default PICTURE  the picture when none is named (the menu entry's demo)\n"
    "  -h, --help         show this text\n"
    "  --version          show the version\n"
    "The program's keys (on the title screen, any key that gives a character):\n"
    "  Left Right Up Down   move the frame by 5 pixels\n"
    "  Shift+Left, +Right   make the frame narrower, wider by 5 pixels\n"
    "  Shift+Up, +Down      make the frame lower, higher by 5 pixels\n"
    "  PgUp, PgDn           turn the frame by 0.06 rad (about 3.4 degrees)\n"
    "                       counter-clockwise, clockwise about its first corner\n"
    "  Enter                first: fix the frame as the source; second: copy the\n"
    "                       source region into the frame, then beep\n"
    "  Space                load the picture again\n"
    "  Esc                  back to text mode and quit (exit status 0)\n"
    "The window's keys:\n"
    "  Alt+Enter, F11       fullscreen on and off\n"
    "  Ctrl+F6              sharp or whole-number scaling\n"
    "  Ctrl+F5              screenshot: affine-demo-NNNN.png in the pictures folder\n"
    "                       (XDG_PICTURES_DIR, else ~/Pictures); text also at 4:3\n"
    "  Ctrl+Z               undo: back to before the last transfer or picture load\n"
    "  Ctrl+Y, Ctrl+Shift+Z redo\n"
    "  Ctrl+S               save the session: sessionNNNN.keys and its pictures,\n"
    "                       beside the screenshots\n"
    "  Ctrl+Break           break, exit status 255 (also Ctrl+Pause, Ctrl+ScrollLock)\n"
    "  closing the window   ends the program like Esc\n"
    "Environment: AFFINE_DEMO_SCALE=N first window 640N x 480N, whole-number scaling\n"
    "(default: 4:3 by the desktop's size, 1280x960 where it fits, sharp scaling);\n"
    "AFFINE_DEMO_TIMING=1 timestamps on stderr.\n"
    "Exit status: the program's own; 1 when PICTURE cannot be read or no window\n"
    "can be opened; 64 for a bad command line.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "affine-demo: %s\n%s", message.c_str(), kUsage);
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> pictures;
    std::string default_picture;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
            pictures.emplace_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--default") {
            if (i + 1 >= argc) {
                return UsageError("--default needs a picture");
            }
            default_picture = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts("affine-demo " AFFINE_VERSION);
            return 0;
        } else {
            return UsageError("unknown option '" + std::string(arg) + "'");
        }
    }
    if (pictures.size() > 1) {
        return UsageError("takes one picture at most (got '" + pictures[1] + "' too)");
    }
    if (pictures.empty() && !default_picture.empty()) {
        pictures.push_back(default_picture);
    }
    // A saved session (a .keys file, or a zip of one and its pictures) is
    // read now, and played once the window is there.
    std::optional<host::OpenedSession> session;
    if (!pictures.empty() && host::IsSessionFile(pictures[0])) {
        session = host::OpenSessionFile(pictures[0]);
        if (session->Failed != host::OpenedSession::Problem::None) {
            std::fprintf(stderr, "affine-demo: %s: %s\n", pictures[0].c_str(),
                         session->Error.c_str());
            return 1;
        }
    }
    std::vector<uint8_t> pcx;
    if (!pictures.empty() && !session) {
        result::Result<std::vector<uint8_t>> picture = host::LoadPicture(pictures[0]);
        if (!picture) {
            std::fprintf(stderr, "affine-demo: %s: %s\n", pictures[0].c_str(),
                         picture.Error().c_str());
            return 1;
        }
        pcx = std::move(*picture);
    }
    const host::sdl::Options options = host::sdl::OptionsFromEnvironment();
    if (options.Timing) {
        std::fprintf(stderr, "affine-demo: timing start %.6f\n", host::sdl::MonotonicSeconds());
    }
    try {
        host::sdl::SdlHost host(options);
        machine::Machine machine(host, ".");
        host.Attach(machine);
        if (session) {
            host.OpenAtStart(std::move(*session), pictures[0]);
        } else if (!pictures.empty()) {
            auto served = std::make_shared<const std::vector<uint8_t>>(std::move(pcx));
            machine.Files().Serve({host::kServedName, served});
            host.StartPicture(pictures[0], served);
        }
        control::ResetProgram();
        return machine::Run(machine, [] { control::RunProgram(); });
    } catch (const host::sdl::SdlError& error) {
        std::fprintf(stderr, "affine-demo: %s\n", error.what());
        return 1;
    }
}
