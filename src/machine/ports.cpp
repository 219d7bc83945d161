// Port I/O and the display window, routed to the current machine's VGA.
#include "machine/machine.hpp"
#include "machine/pc.hpp"

namespace machine {

void OutPortByte(uint16_t port, uint8_t value) {
    Current().Video().WritePort(port, value);
}

void OutPortWord(uint16_t port, uint16_t value) {
    Vga& vga = Current().Video();
    vga.WritePort(port, static_cast<uint8_t>(value));
    vga.WritePort(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t InPortByte(uint16_t port) {
    return Current().Video().ReadPort(port);
}

uint8_t ReadDisplay(uint16_t offset) {
    return Current().Video().Read(offset);
}

void WriteDisplay(uint16_t offset, uint8_t value) {
    Current().Video().Write(offset, value);
}

}  // namespace machine
