// Placeholder until the console font table is generated at build time:
// every glyph blank.
#include "machine/font.hpp"

namespace machine {

const Glyph& FontGlyph(uint8_t) {
    static const Glyph kBlank{};
    return kBlank;
}

}  // namespace machine
