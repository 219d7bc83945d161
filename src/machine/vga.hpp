// The VGA as far as the program and the video BIOS use it: four planes
// behind the display window, the latches, the graphics controller's set/
// reset, read map, write modes 0 and 2 and bit mask, the sequencer's Map
// Mask, the attribute controller's palette and mode control, and the DAC.
// Nothing else is modelled: the other graphics controller registers (colour
// compare, rotate and logical function, miscellaneous, colour don't care)
// are not kept, read mode 1 and write modes 1 and 3 are not there (the mode
// register keeps its value, and a write acts by bit 1 of it alone: mode 0
// or mode 2).
//
// A display byte of all four planes is one 32-bit word, plane p in byte p,
// both in display memory and in the latches, so that a read is one load and
// a write a handful of bit operations over the latches. A register output
// is a store of the register's field; the masks that a write applies are
// worked out then, not at every write.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "machine/pc.hpp"

namespace machine {

inline constexpr int kPlaneSize = 65536;

// The four planes in the layout of the word form: plane p of offset o is
// byte p of word o. Planes[p][o] reaches one byte, as four separate
// planes would be indexed.
class PlaneMemory {
  public:
    using Planar = std::array<std::array<uint8_t, kPlaneSize>, 4>;

    template <typename Byte>
    class Plane {
      public:
        explicit Plane(Byte* first) : first_(first) {}
        Byte& operator[](size_t offset) const { return first_[4 * offset]; }
        void fill(uint8_t value) const {
            for (size_t o = 0; o < kPlaneSize; ++o) {
                first_[4 * o] = value;
            }
        }

      private:
        Byte* first_;
    };

    PlaneMemory() = default;
    PlaneMemory(const Planar& planes);  // NOLINT(google-explicit-constructor): a copy by plane

    uint32_t& Word(uint16_t offset) { return words_[offset]; }
    uint32_t Word(uint16_t offset) const { return words_[offset]; }
    Plane<uint8_t> operator[](int plane) { return Plane<uint8_t>(Bytes() + plane); }
    Plane<const uint8_t> operator[](int plane) const {
        return Plane<const uint8_t>(Bytes() + plane);
    }
    Planar ToPlanar() const;
    void Fill(uint8_t value) { words_.fill(value * 0x01010101u); }

    bool operator==(const PlaneMemory&) const = default;

  private:
    static_assert(std::endian::native == std::endian::little, "plane p is byte p of a word");
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words_.data()); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(words_.data()); }

    std::array<uint32_t, kPlaneSize> words_{};
};

// Bit p of plane_bits set -> byte p FFh.
constexpr uint32_t ExpandBits(uint8_t plane_bits) {
    uint32_t word = 0;
    for (int p = 0; p < 4; ++p) {
        if (plane_bits & (1u << p)) {
            word |= 0xFFu << (8 * p);
        }
    }
    return word;
}

struct GraphicsController {
    uint8_t Index = 0;
    uint8_t SetReset = 0;        // 00h: value per plane for set/reset
    uint8_t EnableSetReset = 0;  // 01h: planes that take set/reset in write mode 0
    uint8_t ReadMapSelect = 0;   // 04h: plane that a read returns
    uint8_t GraphicsMode = 0;    // 05h: bits 0-1 write mode
    uint8_t BitMask = 0xFF;      // 08h: bits that come from the CPU, the rest from the latches

    bool WriteMode2() const { return (GraphicsMode & kWriteMode2) != 0; }
    int ReadPlane() const { return ReadMapSelect & 3; }
};

struct Sequencer {
    uint8_t Index = 0;
    uint8_t MapMask = 0x0F;  // 02h: planes that a CPU write reaches
};

struct AttributeController {
    bool ExpectIndex = true;            // the index/data toggle; reading 3DAh sets it
    uint8_t Index = kPaletteToDisplay;  // bits 0-4 register, bit 5 palette to display
    std::array<uint8_t, 16> Palette{};  // 00h-0Fh: colour number -> DAC entry (6 bits)
    uint8_t ModeControl = 0;            // 10h

    bool PaletteToDisplay() const { return (Index & kPaletteToDisplay) != 0; }
    // Text mode: bit 7 of an attribute blinks the character instead of
    // brightening the background.
    bool BlinkEnabled() const { return (ModeControl & 0x08) != 0; }
    // Text mode: characters C0h-DFh continue into the ninth dot column.
    bool LineGraphics() const { return (ModeControl & 0x04) != 0; }
};

struct Dac {
    std::array<std::array<uint8_t, 3>, 256> Entries{};  // red, green, blue, 6 bits each
};

// What a write applies, worked out from the registers whenever one of them
// is written.
struct WriteMasks {
    uint32_t SetResetBits = 0;              // write mode 0: set/reset values of the enabled planes
    uint32_t CpuPlanes = ExpandBits(0x0F);  // write mode 0: planes that take the CPU byte
    uint32_t BitMask = 0xFFFFFFFF;          // the bit mask in all four bytes
    uint32_t MapMask = ExpandBits(0x0F);    // planes that the write reaches
};

struct Vga {
    PlaneMemory Planes;
    uint32_t Latches = 0;
    GraphicsController Gc;
    Sequencer Seq;
    AttributeController Attr;
    Dac Colors;
    bool InputStatusToggle = false;  // retrace bits of 3DAh, flipped on every read
    WriteMasks Masks;                // from Gc and Seq; only the port writes change them

    inline uint8_t Read(uint16_t offset);
    inline void Write(uint16_t offset, uint8_t value);
    inline void WritePort(uint16_t port, uint8_t value);
    uint8_t ReadPort(uint16_t port);

    // The 16-colour mode set's register and palette state.
    void ResetForMode(bool text_mode);
    // The DAC colour (8 bits per component) that colour number k shows.
    std::array<uint8_t, 3> ShownColor(int k) const;

  private:
    inline void WriteGraphicsRegister(uint8_t value);
    inline void WriteSequencerRegister(uint8_t value);
    void WriteAttribute(uint8_t value);
};

// The 64-colour EGA set that the 16-colour mode sets leave in DAC 0-63.
std::array<uint8_t, 3> EgaColor(int index);

namespace detail {
// The VGA of the machine that machine::Run attached.
inline Vga* current_vga = nullptr;

inline constexpr std::array<uint32_t, 16> kExpandedNibbles = [] {
    std::array<uint32_t, 16> table{};
    for (int i = 0; i < 16; ++i) {
        table[i] = ExpandBits(static_cast<uint8_t>(i));
    }
    return table;
}();
}  // namespace detail

uint8_t Vga::Read(uint16_t offset) {
    Latches = Planes.Word(offset);
    return static_cast<uint8_t>(Latches >> 8 * Gc.ReadPlane());
}

void Vga::Write(uint16_t offset, uint8_t value) {
    uint32_t data = Gc.WriteMode2() ? detail::kExpandedNibbles[value & 0x0F]
                                    : Masks.SetResetBits | (value * 0x01010101u & Masks.CpuPlanes);
    data = (data & Masks.BitMask) | (Latches & ~Masks.BitMask);
    uint32_t& word = Planes.Word(offset);
    word = (word & ~Masks.MapMask) | (data & Masks.MapMask);
}

void Vga::WriteGraphicsRegister(uint8_t value) {
    switch (Gc.Index & 0x0F) {
        case kSetResetIndex:
            Gc.SetReset = value & 0x0F;
            break;
        case kEnableSetResetIndex:
            Gc.EnableSetReset = value & 0x0F;
            break;
        case kReadMapSelectIndex:
            Gc.ReadMapSelect = value & 0x03;
            return;
        case kGraphicsModeIndex:
            Gc.GraphicsMode = value;
            return;
        case kBitMaskIndex:
            Gc.BitMask = value;
            Masks.BitMask = value * 0x01010101u;
            return;
        default:
            return;
    }
    const uint32_t enabled = ExpandBits(Gc.EnableSetReset);
    Masks.SetResetBits = ExpandBits(Gc.SetReset) & enabled;
    Masks.CpuPlanes = ~enabled;
}

void Vga::WriteSequencerRegister(uint8_t value) {
    if ((Seq.Index & 0x07) == kMapMaskIndex) {
        Seq.MapMask = value & 0x0F;
        Masks.MapMask = detail::kExpandedNibbles[Seq.MapMask];
    }
}

void Vga::WritePort(uint16_t port, uint8_t value) {
    switch (port) {
        case kSequencer:
            Seq.Index = value;
            break;
        case kSequencerData:
            WriteSequencerRegister(value);
            break;
        case kGraphicsController:
            Gc.Index = value;
            break;
        case kGraphicsData:
            WriteGraphicsRegister(value);
            break;
        case kAttributeController:
            WriteAttribute(value);
            break;
        default:
            break;
    }
}

// The free functions of pc.hpp, on the current VGA.
void OutPortByte(uint16_t port, uint8_t value) {
    detail::current_vga->WritePort(port, value);
}

void OutPortWord(uint16_t port, uint16_t value) {
    Vga& vga = *detail::current_vga;
    vga.WritePort(port, static_cast<uint8_t>(value));
    vga.WritePort(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t InPortByte(uint16_t port) {
    return detail::current_vga->ReadPort(port);
}

uint8_t ReadDisplay(uint16_t offset) {
    return detail::current_vga->Read(offset);
}

void WriteDisplay(uint16_t offset, uint8_t value) {
    detail::current_vga->Write(offset, value);
}

}  // namespace machine
