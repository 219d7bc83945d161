// Port I/O and the display window, routed to the current machine's VGA.
#include "machine/machine.hpp"
#include "machine/pc.hpp"

namespace machine {

void OutPortByte(uint16_t port, uint8_t value) {
    Current().Video().WritePort(port, value);
}

void OutPortWord(uint16_t port, uint16_t value) {
    Vga& vga = Current().Video();
    const auto index = static_cast<uint8_t>(value);
    const auto data = static_cast<uint8_t>(value >> 8);
    // Index and data in one go for the two register blocks that take word
    // writes; the pixel routines program the graphics controller this way on
    // every pixel.
    switch (port) {
        case 0x3CE:
            vga.Gc.Index = index;
            vga.WriteGraphicsRegister(data);
            return;
        case 0x3C4:
            vga.Seq.Index = index;
            vga.WriteSequencerRegister(data);
            return;
        default:
            vga.WritePort(port, index);
            vga.WritePort(static_cast<uint16_t>(port + 1), data);
    }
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
