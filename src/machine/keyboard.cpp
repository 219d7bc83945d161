// Keyboard BIOS: the key reader over the machine's keystroke buffer, the
// shift-flag byte and the break request.
#include "machine/keyboard.hpp"

#include "machine/host_view.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"

namespace machine {

namespace {

[[noreturn]] void ActOnBreak() {
    BiosTeletype('^', 0x07);
    BiosTeletype('C', 0x07);
    BiosTeletype(0x0D, 0x07);
    BiosTeletype(0x0A, 0x07);
    EndProgram(255);
}

}  // namespace

std::optional<uint8_t> Keyboard::TakeByte() {
    // A pending scan code goes out before the next keystroke, keeping an extended key's two bytes
    // together: F2 gives 0, then 3Ch.
    if (pending_scan_ >= 0) {
        const auto scan = static_cast<uint8_t>(pending_scan_);
        pending_scan_ = -1;
        return scan;
    }
    if (keys_.empty()) {
        return std::nullopt;
    }
    const Keystroke key = keys_.front();
    keys_.pop_front();
    if (key.Char == 0) {
        pending_scan_ = key.Scan;
    }
    return key.Char;
}

uint8_t ReadKey() {
    Machine& m = Current();
    for (;;) {
        // Tested on each pass before the buffer, so a break overtakes keys still waiting, and one
        // requested during WaitForInput acts as soon as that returns.
        if (m.Keys().BreakRequested()) {
            ActOnBreak();
        }
        if (const std::optional<uint8_t> byte = m.Keys().TakeByte()) {
            return *byte;
        }
        HostView view(m);
        // The host may return without a key; the loop then checks both again and asks once more.
        m.Host().WaitForInput(view);
    }
}

uint8_t ShiftFlags() {
    return Current().Host().ShiftFlags();
}

}  // namespace machine
