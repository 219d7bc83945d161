#include "machine/machine.hpp"

#include <cstdio>
#include <utility>

#include "machine/pc.hpp"

namespace machine {

void Host::WriteConsole(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

namespace detail {
Machine* current_machine = nullptr;
}
using detail::current_machine;

Machine::Machine(machine::Host& host, std::filesystem::path current_directory)
    : host_(host), files_(std::move(current_directory)) {
    vga_.ResetForMode(true);
    for (auto& cell : text_) {
        cell = {0x20, 0x07};
    }
}

int Run(Machine& machine, const std::function<void()>& program) {
    Machine* outer = std::exchange(current_machine, &machine);
    Vga* outer_vga = std::exchange(detail::current_vga, &machine.Video());
    int exit_code = 0;
    try {
        program();
    } catch (const ProgramEnd& end) {
        exit_code = end.ExitCode;
    } catch (...) {
        current_machine = outer;
        detail::current_vga = outer_vga;
        throw;
    }
    current_machine = outer;
    detail::current_vga = outer_vga;
    return exit_code;
}

}  // namespace machine
