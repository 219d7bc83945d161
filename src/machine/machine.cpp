/*
 * Sets up the emulated PC in text mode, copies its VGA, BIOS and text state out to bytes and back,
 * and runs a program against it. Run publishes the machine and its VGA through two global pointers
 * that the free functions act on, so those calls must be made inside Run. Saving and restoring
 * walk the same list of parts, and that list fixes the byte layout.
 */
#include "machine/machine.hpp"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include "machine/pc.hpp"

namespace machine {

void Host::WriteConsole(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushed so that text without a line break at its end shows at once.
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

namespace {

// The parts of the state in the order of the bytes; each is plain data.
template <typename F>
void ForEachPart(F&& f, auto& vga, auto& bios, auto& text) {
    // The parts are copied as raw bytes, so a member that owns memory, such as a vector, must stop
    // the build here.
    static_assert(std::is_trivially_copyable_v<Vga> && std::is_trivially_copyable_v<BiosState> &&
                  std::is_trivially_copyable_v<TextCell>);
    f(&vga, sizeof vga);
    f(&bios, sizeof bios);
    f(text.data(), sizeof text);
}

constexpr size_t kStateSize =
    sizeof(Vga) + sizeof(BiosState) + sizeof(TextCell) * kTextColumns * kTextRows;

}  // namespace

std::vector<uint8_t> Machine::SaveState() const {
    std::vector<uint8_t> state;
    state.reserve(kStateSize);
    ForEachPart(
        [&](const void* part, size_t size) {
            const auto* bytes = static_cast<const uint8_t*>(part);
            state.insert(state.end(), bytes, bytes + size);
        },
        vga_, bios_, text_);
    return state;
}

bool Machine::RestoreState(std::span<const uint8_t> state) {
    if (state.size() != kStateSize) {
        return false;
    }
    size_t at = 0;
    ForEachPart(
        [&](void* part, size_t size) {
            std::memcpy(part, state.data() + at, size);
            at += size;
        },
        vga_, bios_, text_);
    return true;
}

int Run(Machine& machine, const std::function<void()>& program) {
    // The previous pointers are kept so that a nested Run gives the outer machine back, whether
    // the program returns, ends through ProgramEnd or throws something else.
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
