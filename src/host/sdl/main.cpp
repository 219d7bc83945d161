// affine-demo: the demonstrator in a window. No command line; the picture
// "my.pcx" is looked up in the process's current directory.
// Exit status: the program's own (0 after Esc or closing the window, 255
// after Ctrl+Break); 1 when no window can be opened; 64 for arguments.
#include <cstdio>
#include <string_view>

#include "control/control.hpp"
#include "host/sdl/sdl_host.hpp"
#include "machine/machine.hpp"

namespace {

constexpr int kUsageError = 64;
constexpr const char* kUsage =
    "usage: affine-demo\n"
    "Opens the window; takes no arguments. The picture is my.pcx in the current directory.\n"
    "Window keys: Alt+Enter or F11 fullscreen, Ctrl+F5 screenshot (capture/imageNNNN.png),\n"
    "Ctrl+Break (Ctrl+Pause, or Ctrl+ScrollLock) break, closing the window ends like Esc.\n"
    "Environment: AFFINE_DEMO_SCALE=N first window 640N x 480N (default: the largest that\n"
    "fits three quarters of the desktop); AFFINE_DEMO_TIMING=1 timestamps on stderr.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::string_view arg = argv[1];
        if (argc == 2 && (arg == "--help" || arg == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "affine-demo: takes no arguments (got '%s')\n%s", argv[1], kUsage);
        return kUsageError;
    }
    const host::sdl::Options options = host::sdl::OptionsFromEnvironment();
    if (options.Timing) {
        std::fprintf(stderr, "affine-demo: timing start %.6f\n", host::sdl::MonotonicSeconds());
    }
    try {
        host::sdl::SdlHost host(options);
        machine::Machine machine(host, ".");
        control::ResetProgram();
        return machine::Run(machine, [] { control::RunProgram(); });
    } catch (const host::sdl::SdlError& error) {
        std::fprintf(stderr, "affine-demo: %s\n", error.what());
        return 1;
    }
}
