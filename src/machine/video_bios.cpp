// Video BIOS on page 0: mode set, cursor, character output. In text mode
// characters go to the cell array; in the graphics mode their glyphs are
// drawn into the planes, eight dots wide and sixteen rows high.
#include "machine/font.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"

namespace machine {

namespace {

bool IsTextMode(uint8_t mode) {
    return mode <= 0x03 || mode == 0x07;
}

// Draws one glyph in the 640x480 planar layout at a text cell; bit 7 of the
// colour XORs it onto what is there, as the BIOS does.
void DrawGlyph(Machine& m, int row, int column, uint8_t character, uint8_t color) {
    if (row < 0 || row >= 30 || column < 0 || column >= 80) {
        return;
    }
    Vga& vga = m.Video();
    const Glyph& glyph = FontGlyph(character);
    for (int line = 0; line < 16; ++line) {
        const int offset = (row * 16 + line) * 80 + column;
        const uint8_t dots = glyph[line];
        for (int p = 0; p < 4; ++p) {
            uint8_t& byte = vga.Planes[p][offset];
            const uint8_t ink = (color >> p) & 1 ? dots : 0;
            byte = (color & 0x80) ? static_cast<uint8_t>(byte ^ ink) : ink;
        }
    }
}

void ScrollUp(Machine& m, uint8_t fill_attribute) {
    if (IsTextMode(m.Bios().VideoMode)) {
        auto& text = m.Text();
        for (int i = 0; i < kTextColumns * (kTextRows - 1); ++i) {
            text[i] = text[i + kTextColumns];
        }
        for (int i = kTextColumns * (kTextRows - 1); i < kTextColumns * kTextRows; ++i) {
            text[i] = {0x20, fill_attribute};
        }
        return;
    }
    // 30 rows of 16 lines in the 640x480 mode.
    PlaneMemory& planes = m.Video().Planes;
    for (int offset = 0; offset < 29 * 16 * 80; ++offset) {
        planes.Word(static_cast<uint16_t>(offset)) =
            planes.Word(static_cast<uint16_t>(offset + 16 * 80));
    }
    for (int offset = 29 * 16 * 80; offset < 30 * 16 * 80; ++offset) {
        planes.Word(static_cast<uint16_t>(offset)) = 0;
    }
}

int LastRow(const Machine& m) {
    return IsTextMode(m.Bios().VideoMode) ? kTextRows - 1 : 29;
}

}  // namespace

void BiosSetMode(uint8_t mode) {
    Machine& m = Current();
    const bool keep_memory = mode & 0x80;
    const uint8_t number = mode & 0x7F;
    m.Bios().VideoMode = number;
    m.Bios().CursorRow = 0;
    m.Bios().CursorColumn = 0;
    const bool text = IsTextMode(number);
    m.Video().ResetForMode(text);
    if (!keep_memory) {
        if (text) {
            for (auto& cell : m.Text()) {
                cell = {0x20, 0x07};
            }
        } else {
            m.Video().Planes.Fill(0);
        }
    }
}

void BiosSetCursor(uint8_t row, uint8_t column) {
    Current().Bios().CursorRow = row;
    Current().Bios().CursorColumn = column;
}

void BiosGetCursor(uint8_t& row, uint8_t& column) {
    row = Current().Bios().CursorRow;
    column = Current().Bios().CursorColumn;
}

void BiosWriteCharAttr(uint8_t character, uint8_t attribute, int count) {
    Machine& m = Current();
    const int row = m.Bios().CursorRow;
    const int column = m.Bios().CursorColumn;
    if (IsTextMode(m.Bios().VideoMode)) {
        // The characters go to consecutive cells from the cursor on; a cursor
        // off the screen writes nothing.
        if (row >= kTextRows || column >= kTextColumns) {
            return;
        }
        for (int i = row * kTextColumns + column, n = 0; n < count && i < kTextColumns * kTextRows;
             ++i, ++n) {
            m.Text()[i] = {character, attribute};
        }
        return;
    }
    for (int n = 0; n < count && column + n < 80; ++n) {
        DrawGlyph(m, row, column + n, character, attribute);
    }
}

void BiosTeletype(uint8_t character, uint8_t color) {
    Machine& m = Current();
    BiosState& bios = m.Bios();
    const bool text = IsTextMode(bios.VideoMode);
    // Only a line feed on the last row scrolls; the new row takes the
    // attribute under the cursor. A cursor placed below the screen (the
    // hidden one) just moves on, wrapping as a byte, as the BIOS's does.
    auto line_feed = [&] {
        if (bios.CursorRow == LastRow(m)) {
            const int at = bios.CursorRow * kTextColumns + bios.CursorColumn;
            const uint8_t fill =
                text && bios.CursorColumn < kTextColumns ? m.Text()[at].Attribute : 0x07;
            ScrollUp(m, fill);
        } else {
            ++bios.CursorRow;
        }
    };
    switch (character) {
        case 0x0D:
            bios.CursorColumn = 0;
            return;
        case 0x0A:
            line_feed();
            return;
        case 0x08:
            if (bios.CursorColumn > 0) {
                --bios.CursorColumn;
            }
            return;
        case 0x07:
            return;
        default:
            break;
    }
    if (text) {
        const int at = bios.CursorRow * kTextColumns + bios.CursorColumn;
        if (bios.CursorRow < kTextRows && bios.CursorColumn < kTextColumns) {
            m.Text()[at].Char = character;
        }
    } else {
        DrawGlyph(m, bios.CursorRow, bios.CursorColumn, character, color);
    }
    if (++bios.CursorColumn >= kTextColumns) {
        bios.CursorColumn = 0;
        line_feed();
    }
}

}  // namespace machine
