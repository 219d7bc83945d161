// The 16 palette registers from the header's colour map: each component
// keeps its two top bits, as a level of the EGA colour set in the DAC.
#include "machine/pc.hpp"
#include "picture/picture.hpp"

namespace picture {

uint8_t PaletteValue(uint8_t red, uint8_t green, uint8_t blue) {
    // rgbRGB: the top bit of a component is its high (two-thirds) bit, the
    // next one its low (one-third) bit.
    auto high = [](uint8_t c) { return (c >> 7) & 1; };
    auto low = [](uint8_t c) { return (c >> 6) & 1; };
    return static_cast<uint8_t>(low(red) << 5 | low(green) << 4 | low(blue) << 3 | high(red) << 2 |
                                high(green) << 1 | high(blue));
}

void SetPicturePalette() {
    const uint8_t* map = PictureBuffer.Header.Colormap;
    for (uint8_t i = 0; i < 16; ++i) {
        WritePaletteRegister(i, PaletteValue(map[3 * i], map[3 * i + 1], map[3 * i + 2]));
    }
}

void WritePaletteRegister(uint8_t index, uint8_t value) {
    using machine::kAttributeController;
    using machine::kInputStatus1;
    machine::InPortByte(kInputStatus1);
    // Bit 5 clear takes the palette from the display (it blanks) so that it
    // accepts the write.
    machine::OutPortByte(kAttributeController, index);
    machine::OutPortByte(kAttributeController, value);
    machine::InPortByte(kInputStatus1);
    machine::OutPortByte(kAttributeController, machine::kPaletteToDisplay);
}

}  // namespace picture
