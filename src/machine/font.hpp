// The 8x16 display font: one glyph of 16 rows per code page 866 character,
// bit 7 of a row its leftmost dot.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

using Glyph = std::array<uint8_t, 16>;
const Glyph& FontGlyph(uint8_t character);

}  // namespace machine
