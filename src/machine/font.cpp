// The display font: the table is generated at build time from the console
// font (font_gen/), one glyph per code page 866 byte.
#include "machine/font.hpp"

namespace machine {

extern const std::array<Glyph, 256> kFontGlyphs;

const Glyph& FontGlyph(uint8_t character) {
    return kFontGlyphs[character];
}

}  // namespace machine
