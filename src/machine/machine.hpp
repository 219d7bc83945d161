// The emulated PC, as far as the program expects one: the VGA with its
// planes and registers, the video BIOS, the keyboard BIOS, DOS files, the
// speaker and clock, and the end of the program.
//
// A host creates one Machine and runs the program inside machine::Run; the
// program reaches the machine only through the free functions of pc.hpp,
// and the host's wait only through a HostView (host_view.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "machine/dos_files.hpp"
#include "machine/host.hpp"
#include "machine/keyboard.hpp"
#include "machine/vga.hpp"

namespace machine {

// The display's frame rate, in the modes the program uses.
inline constexpr int kFrameRateHz = 70;

// Text mode 3: 80 by 25 cells of character and attribute.
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
struct TextCell {
    uint8_t Char;
    uint8_t Attribute;
};

struct BiosState {
    uint8_t VideoMode = 0x03;
    uint8_t CursorRow = 0;     // page 0, counted from 0
    uint8_t CursorColumn = 0;  // page 0, counted from 0
};

class Machine {
  public:
    // current_directory: where DOS opens relative names.
    Machine(machine::Host& host, std::filesystem::path current_directory);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Virtual clock in milliseconds; the display's frame counter derives
    // from it. Pauses advance it; a live host may set it.
    int64_t ClockMs() const { return clock_ms_; }
    void AdvanceClock(int64_t ms) { clock_ms_ += ms; }
    void SetClockMs(int64_t ms) { clock_ms_ = ms; }
    int64_t FrameCounter() const { return clock_ms_ * kFrameRateHz / 1000; }

    machine::Host& Host() { return host_; }
    Keyboard& Keys() { return keys_; }
    const Keyboard& Keys() const { return keys_; }
    machine::Vga& Video() { return vga_; }
    const machine::Vga& Video() const { return vga_; }
    BiosState& Bios() { return bios_; }
    const BiosState& Bios() const { return bios_; }
    std::array<TextCell, kTextColumns * kTextRows>& Text() { return text_; }
    const std::array<TextCell, kTextColumns * kTextRows>& Text() const { return text_; }

    // What a run of the program has changed in the machine, as bytes: the
    // VGA (its planes first), the BIOS data and the text cells; not the
    // clock, the keyboard or the files. Saved while the program waits for
    // a key, it is put back at such a wait by a host that takes a session
    // back to an earlier moment (the program is never told).
    std::vector<uint8_t> SaveState() const;
    // False, changing nothing, when state is not of the size SaveState gives.
    bool RestoreState(std::span<const uint8_t> state);

    DosFiles& Files() { return files_; }
    const DosFiles& Files() const { return files_; }
    int OpenFileCount() const { return files_.OpenCount(); }

  private:
    machine::Host& host_;
    machine::Vga vga_;
    BiosState bios_;
    std::array<TextCell, kTextColumns * kTextRows> text_{};
    Keyboard keys_;
    int64_t clock_ms_ = 0;
    DosFiles files_;
};

// Thrown by EndProgram and caught only by Run; it is no std::exception so
// that nothing in between can swallow it.
struct ProgramEnd {
    int ExitCode;
};

// Runs program with machine attached as the current PC; returns the
// program's exit code (whatever EndProgram was given).
int Run(Machine& machine, const std::function<void()>& program);

namespace detail {
extern Machine* current_machine;
}
// The machine that the free functions of pc.hpp act on.
inline Machine& Current() {
    return *detail::current_machine;
}

}  // namespace machine
