// The VGA as far as the program uses it: four planes behind the display
// window, the latches, the graphics controller, the sequencer's Map Mask,
// the attribute controller's palette and the DAC.
//
// A display byte of all four planes travels as one 32-bit word, plane p in
// byte p, so that a write is a handful of bit operations over the latches.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

inline constexpr int kPlaneSize = 65536;

struct GraphicsController {
    uint8_t Index = 0;
    uint8_t SetReset = 0;          // 00h: value per plane for set/reset
    uint8_t EnableSetReset = 0;    // 01h: planes that take set/reset in write mode 0
    uint8_t ColorCompare = 0;      // 02h: colour that read mode 1 looks for
    uint8_t DataRotate = 0;        // 03h: bits 0-2 rotate count, bits 3-4 logical function
    uint8_t ReadMapSelect = 0;     // 04h: plane that read mode 0 returns
    uint8_t GraphicsMode = 0;      // 05h: bits 0-1 write mode, bit 3 read mode
    uint8_t Miscellaneous = 0;     // 06h: memory map (not modelled beyond storage)
    uint8_t ColorDontCare = 0x0F;  // 07h: planes that read mode 1 compares
    uint8_t BitMask = 0xFF;        // 08h: bits that come from the CPU, the rest from the latches
};

struct Sequencer {
    uint8_t Index = 0;
    uint8_t MapMask = 0x0F;  // 02h: planes that a CPU write reaches
};

struct AttributeController {
    bool ExpectIndex = true;            // the index/data toggle; reading 3DAh sets it
    uint8_t Index = 0x20;               // bit 5: palette handed to the display
    std::array<uint8_t, 16> Palette{};  // 00h-0Fh: colour number -> DAC entry (6 bits)
    uint8_t ModeControl = 0;            // 10h: bit 3 blink enable in text mode
};

struct Dac {
    std::array<std::array<uint8_t, 3>, 256> Entries{};  // red, green, blue, 6 bits each
};

struct Vga {
    std::array<std::array<uint8_t, kPlaneSize>, 4> Planes{};
    uint32_t Latches = 0;
    GraphicsController Gc;
    Sequencer Seq;
    AttributeController Attr;
    Dac Colors;
    bool InputStatusToggle = false;  // retrace bits of 3DAh, flipped on every read

    uint8_t Read(uint16_t offset);
    void Write(uint16_t offset, uint8_t value);
    void WritePort(uint16_t port, uint8_t value);
    // The data of the register that the index port last selected.
    void WriteGraphicsRegister(uint8_t value);
    void WriteSequencerRegister(uint8_t value);
    uint8_t ReadPort(uint16_t port);

    // The 16-colour mode set's register and palette state.
    void ResetForMode(bool text_mode);
    // The DAC colour (8 bits per component) that colour number k shows.
    std::array<uint8_t, 3> ShownColor(int k) const;
};

// The pure pieces of a write, testable on their own.
uint32_t ExpandBits(uint8_t plane_bits);  // bit p set -> byte p FFh
uint32_t ReplicateByte(uint8_t value);    // value in all four bytes
uint32_t ApplyLogicalFunction(uint32_t data, uint32_t latches, int function);
uint32_t MergeUnderMask(uint32_t data, uint32_t latches, uint8_t bit_mask);
uint8_t RotateRight(uint8_t value, int count);

// The 64-colour EGA set that the 16-colour mode sets leave in DAC 0-63.
std::array<uint8_t, 3> EgaColor(int index);

}  // namespace machine
