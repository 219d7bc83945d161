// Keyboard BIOS: the key reader over the machine's keystroke buffer, the
// shift-flag byte and the break request.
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

uint8_t ReadKey() {
    Machine& m = Current();
    if (m.break_requested_) {
        ActOnBreak();
    }
    if (m.pending_scan_ >= 0) {
        const auto scan = static_cast<uint8_t>(m.pending_scan_);
        m.pending_scan_ = -1;
        return scan;
    }
    while (m.keys_.empty()) {
        m.host_.WaitForInput(m);
        if (m.break_requested_) {
            ActOnBreak();
        }
    }
    const Keystroke key = m.keys_.front();
    m.keys_.pop_front();
    if (key.Char == 0) {
        m.pending_scan_ = key.Scan;
    }
    return key.Char;
}

uint8_t ShiftFlags() {
    return Current().Host().ShiftFlags();
}

}  // namespace machine
