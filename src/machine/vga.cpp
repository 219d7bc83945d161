#include "machine/vga.hpp"

namespace machine {

uint32_t ExpandBits(uint8_t plane_bits) {
    uint32_t word = 0;
    for (int p = 0; p < 4; ++p) {
        if (plane_bits & (1u << p)) {
            word |= 0xFFu << (8 * p);
        }
    }
    return word;
}

uint32_t ReplicateByte(uint8_t value) {
    return value * 0x01010101u;
}

uint32_t ApplyLogicalFunction(uint32_t data, uint32_t latches, int function) {
    switch (function & 3) {
        case 1:
            return data & latches;
        case 2:
            return data | latches;
        case 3:
            return data ^ latches;
        default:
            return data;
    }
}

uint32_t MergeUnderMask(uint32_t data, uint32_t latches, uint8_t bit_mask) {
    const uint32_t mask = ReplicateByte(bit_mask);
    return (data & mask) | (latches & ~mask);
}

uint8_t RotateRight(uint8_t value, int count) {
    count &= 7;
    return static_cast<uint8_t>((value >> count) | (value << ((8 - count) & 7)));
}

std::array<uint8_t, 3> EgaColor(int index) {
    // rgbRGB: the high bit of a component is worth two thirds, the low one third.
    auto level = [index](int high_bit, int low_bit) {
        const int thirds = 2 * ((index >> high_bit) & 1) + ((index >> low_bit) & 1);
        return static_cast<uint8_t>(thirds * 21);
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

uint8_t Vga::Read(uint16_t offset) {
    Latches = 0;
    for (int p = 0; p < 4; ++p) {
        Latches |= uint32_t{Planes[p][offset]} << (8 * p);
    }
    if (Gc.GraphicsMode & 0x08) {
        // Read mode 1: a bit is set where every compared plane matches.
        const uint32_t compare = ExpandBits(Gc.ColorCompare);
        const uint32_t care = ExpandBits(Gc.ColorDontCare);
        const uint32_t differ = (Latches ^ compare) & care;
        uint8_t result = 0xFF;
        for (int p = 0; p < 4; ++p) {
            result &= static_cast<uint8_t>(~(differ >> (8 * p)));
        }
        return result;
    }
    return Planes[Gc.ReadMapSelect & 3][offset];
}

void Vga::Write(uint16_t offset, uint8_t value) {
    const int function = (Gc.DataRotate >> 3) & 3;
    uint32_t data;
    switch (Gc.GraphicsMode & 3) {
        case 0: {
            const uint32_t rotated = ReplicateByte(RotateRight(value, Gc.DataRotate & 7));
            const uint32_t set_reset = ExpandBits(Gc.SetReset);
            const uint32_t enabled = ExpandBits(Gc.EnableSetReset);
            data = (set_reset & enabled) | (rotated & ~enabled);
            data =
                MergeUnderMask(ApplyLogicalFunction(data, Latches, function), Latches, Gc.BitMask);
            break;
        }
        case 1:
            data = Latches;
            break;
        case 2:
            data = MergeUnderMask(ApplyLogicalFunction(ExpandBits(value), Latches, function),
                                  Latches, Gc.BitMask);
            break;
        default: {
            // Write mode 3: the rotated byte ANDed with the bit mask is the mask.
            const uint8_t mask = RotateRight(value, Gc.DataRotate & 7) & Gc.BitMask;
            data = MergeUnderMask(ExpandBits(Gc.SetReset), Latches, mask);
            break;
        }
    }
    for (int p = 0; p < 4; ++p) {
        if (Seq.MapMask & (1u << p)) {
            Planes[p][offset] = static_cast<uint8_t>(data >> (8 * p));
        }
    }
}

void Vga::WriteGraphicsRegister(uint8_t value) {
    switch (Gc.Index & 0x0F) {
        case 0x00:
            Gc.SetReset = value & 0x0F;
            break;
        case 0x01:
            Gc.EnableSetReset = value & 0x0F;
            break;
        case 0x02:
            Gc.ColorCompare = value & 0x0F;
            break;
        case 0x03:
            Gc.DataRotate = value & 0x1F;
            break;
        case 0x04:
            Gc.ReadMapSelect = value & 0x03;
            break;
        case 0x05:
            Gc.GraphicsMode = value;
            break;
        case 0x06:
            Gc.Miscellaneous = value;
            break;
        case 0x07:
            Gc.ColorDontCare = value & 0x0F;
            break;
        case 0x08:
            Gc.BitMask = value;
            break;
        default:
            break;
    }
}

void Vga::WriteSequencerRegister(uint8_t value) {
    if ((Seq.Index & 0x07) == 0x02) {
        Seq.MapMask = value & 0x0F;
    }
}

void Vga::WritePort(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x3C4:
            Seq.Index = value;
            break;
        case 0x3C5:
            WriteSequencerRegister(value);
            break;
        case 0x3CE:
            Gc.Index = value;
            break;
        case 0x3CF:
            WriteGraphicsRegister(value);
            break;
        case 0x3C0:
            if (Attr.ExpectIndex) {
                Attr.Index = value & 0x3F;
            } else {
                const int index = Attr.Index & 0x1F;
                if (index < 16) {
                    // The palette takes writes only while it is off the display.
                    if ((Attr.Index & 0x20) == 0) {
                        Attr.Palette[index] = value & 0x3F;
                    }
                } else if (index == 0x10) {
                    Attr.ModeControl = value;
                }
            }
            Attr.ExpectIndex = !Attr.ExpectIndex;
            break;
        default:
            break;
    }
}

uint8_t Vga::ReadPort(uint16_t port) {
    switch (port) {
        case 0x3DA:
            // Input Status 1: reading it puts the attribute controller back
            // to expecting an index. The retrace bits alternate so that a
            // wait for retrace ends.
            Attr.ExpectIndex = true;
            InputStatusToggle = !InputStatusToggle;
            return InputStatusToggle ? 0x09 : 0x00;
        case 0x3C4:
            return Seq.Index;
        case 0x3C5:
            return (Seq.Index & 0x07) == 0x02 ? Seq.MapMask : 0;
        case 0x3CE:
            return Gc.Index;
        case 0x3C0:
            return Attr.Index;
        default:
            return 0xFF;
    }
}

void Vga::ResetForMode(bool text_mode) {
    Gc = GraphicsController{};
    Seq = Sequencer{};
    Latches = 0;
    static constexpr std::array<uint8_t, 16> kDefaultPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                                0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B,
                                                                0x3C, 0x3D, 0x3E, 0x3F};
    Attr.Palette = kDefaultPalette;
    Attr.ModeControl = text_mode ? 0x0C : 0x01;
    Attr.Index = 0x20;
    Attr.ExpectIndex = true;
    for (int i = 0; i < 64; ++i) {
        const auto c = EgaColor(i);
        Colors.Entries[i] = c;
    }
}

std::array<uint8_t, 3> Vga::ShownColor(int k) const {
    const auto& entry = Colors.Entries[Attr.Palette[k & 15] & 0x3F];
    auto scale = [](uint8_t six_bit) { return static_cast<uint8_t>((six_bit * 255 + 31) / 63); };
    return {scale(entry[0]), scale(entry[1]), scale(entry[2])};
}

}  // namespace machine
