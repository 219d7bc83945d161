/*
 * Converts display memory between planar and word layouts, and handles attribute controller
 * writes, port reads, the mode reset and the colour lookup. A colour number selects a palette
 * register, which selects a DAC entry, whose 6-bit components ShownColor widens to 8 bits.
 * Attribute writes and port reads share the toggle that tells an index from a value.
 */
#include "machine/vga.hpp"

namespace machine {

PlaneMemory::PlaneMemory(const Planar& planes) {
    for (int p = 0; p < 4; ++p) {
        for (int o = 0; o < kPlaneSize; ++o) {
            (*this)[p][o] = planes[p][o];
        }
    }
}

PlaneMemory::Planar PlaneMemory::ToPlanar() const {
    Planar planes;
    for (int p = 0; p < 4; ++p) {
        for (int o = 0; o < kPlaneSize; ++o) {
            planes[p][o] = (*this)[p][o];
        }
    }
    return planes;
}

std::array<uint8_t, 3> EgaColor(int index) {
    // rgbRGB: the high bit of a component is worth two thirds, the low one third.
    auto level = [index](int high_bit, int low_bit) {
        // Index 14h has bits 4 and 2 set: red gets two thirds (42), green one third (21) and blue
        // 0, which is brown.
        const int thirds = 2 * ((index >> high_bit) & 1) + ((index >> low_bit) & 1);
        return static_cast<uint8_t>(thirds * 21);
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

void Vga::WriteAttribute(uint8_t value) {
    if (Attr.ExpectIndex) {
        Attr.Index = value & 0x3F;
    } else {
        const int index = Attr.Index & 0x1F;
        if (index < 16) {
            // The palette takes writes only while it is off the display.
            if (!Attr.PaletteToDisplay()) {
                Attr.Palette[index] = value & 0x3F;
            }
        } else if (index == kModeControlIndex) {
            Attr.ModeControl = value;
        }
    }
    // Flips even when the value was dropped, so that index and value stay in step.
    Attr.ExpectIndex = !Attr.ExpectIndex;
}

uint8_t Vga::ReadPort(uint16_t port) {
    switch (port) {
        case kInputStatus1:
            // Input Status 1: reading it puts the attribute controller back
            // to expecting an index. The retrace bits alternate so that a
            // wait for retrace ends.
            Attr.ExpectIndex = true;
            InputStatusToggle = !InputStatusToggle;
            return InputStatusToggle ? 0x09 : 0x00;
        case kSequencer:
            return Seq.Index;
        case kSequencerData:
            return (Seq.Index & 0x07) == kMapMaskIndex ? Seq.MapMask : 0;
        case kGraphicsController:
            return Gc.Index;
        case kAttributeController:
            return Attr.Index;
        default:
            return 0xFF;
    }
}

void Vga::ResetForMode(bool text_mode) {
    Gc = GraphicsController{};
    Seq = Sequencer{};
    // Masks is derived from Gc and Seq, so it goes back to its defaults together with them; the
    // planes keep their contents.
    Masks = WriteMasks{};
    Latches = 0;
    static constexpr std::array<uint8_t, 16> kDefaultPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                                0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B,
                                                                0x3C, 0x3D, 0x3E, 0x3F};
    Attr.Palette = kDefaultPalette;
    Attr.ModeControl = text_mode ? 0x0C : 0x01;
    // Palette writes are ignored until an index without this bit is sent.
    Attr.Index = kPaletteToDisplay;
    Attr.ExpectIndex = true;
    for (int i = 0; i < 64; ++i) {
        const auto c = EgaColor(i);
        Colors.Entries[i] = c;
    }
}

std::array<uint8_t, 3> Vga::ShownColor(int k) const {
    const auto& entry = Colors.Entries[Attr.Palette[k & 15] & 0x3F];
    // Adding 31 rounds to the nearest: 21 gives 85, 42 gives 170 and 63 gives 255.
    auto scale = [](uint8_t six_bit) { return static_cast<uint8_t>((six_bit * 255 + 31) / 63); };
    return {scale(entry[0]), scale(entry[1]), scale(entry[2])};
}

}  // namespace machine
