// Text mode end to end: the code page 866 table against the system's
// converter, the generated font, the video BIOS text functions, and the
// 720x400 rendering with its ninth column, colours, blink and cursor.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <set>

#include "machine/font.hpp"
#include "machine/font_gen/cp866_unicode.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "machine/screen.hpp"
#include "support/fake_host.hpp"

namespace {

using machine::FontGlyph;
using machine::Glyph;

// What glibc's CP866 converter makes of one byte, as a code point.
char32_t IconvCp866(uint8_t byte) {
    iconv_t cd = iconv_open("UTF-32LE", "CP866");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* in_ptr = in;
    char* out_ptr = reinterpret_cast<char*>(out);
    size_t in_left = 1;
    size_t out_left = sizeof out;
    const size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(cd);
    EXPECT_NE(result, static_cast<size_t>(-1)) << "byte " << int{byte};
    return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
}

TEST(Cp866Table, MatchesIconvForPrintableBytes) {
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        if (byte == 0x7F) {
            continue;  // the converter keeps DEL; the screen shows the house
        }
        EXPECT_EQ(font_gen::kCp866Unicode[byte], IconvCp866(static_cast<uint8_t>(byte)))
            << "byte " << std::hex << byte;
    }
    EXPECT_EQ(font_gen::kCp866Unicode[0x7F], U'\u2302');  // ⌂
}

TEST(Cp866Table, ControlBytesShowGraphicSymbols) {
    // The arrows that the title screen's key list relies on.
    EXPECT_EQ(font_gen::kCp866Unicode[0x18], U'↑');
    EXPECT_EQ(font_gen::kCp866Unicode[0x19], U'↓');
    EXPECT_EQ(font_gen::kCp866Unicode[0x1A], U'→');
    EXPECT_EQ(font_gen::kCp866Unicode[0x1B], U'←');
    std::set<char32_t> symbols;
    for (int byte = 0x01; byte <= 0x1F; ++byte) {
        EXPECT_GT(font_gen::kCp866Unicode[byte], 0x7Fu) << "byte " << byte;
        symbols.insert(font_gen::kCp866Unicode[byte]);
    }
    EXPECT_EQ(symbols.size(), 31u);
}

bool Blank(const Glyph& g) {
    return std::all_of(g.begin(), g.end(), [](uint8_t row) { return row == 0; });
}

Glyph Mirrored(const Glyph& g) {
    Glyph m{};
    for (int row = 0; row < 16; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
            if (g[row] & (1 << bit)) {
                m[row] |= static_cast<uint8_t>(0x80 >> bit);
            }
        }
    }
    return m;
}

TEST(Font, EveryCharacterButTheBlanksHasAGlyph) {
    for (int byte = 0; byte < 256; ++byte) {
        const bool blank = byte == 0x00 || byte == 0x20 || byte == 0xFF;
        EXPECT_EQ(Blank(FontGlyph(static_cast<uint8_t>(byte))), blank) << "byte " << byte;
    }
    // The 31 PC symbols are 31 different shapes.
    std::set<Glyph> symbols;
    for (int byte = 0x01; byte <= 0x1F; ++byte) {
        symbols.insert(FontGlyph(static_cast<uint8_t>(byte)));
    }
    EXPECT_EQ(symbols.size(), 31u);
}

TEST(Font, BlocksLinesAndPointersHaveTheirShapes) {
    for (uint8_t row : FontGlyph(0xDB)) {  // █
        EXPECT_EQ(row, 0xFF);
    }
    const Glyph& lower = FontGlyph(0xDC);  // ▄
    const Glyph& upper = FontGlyph(0xDF);  // ▀
    EXPECT_EQ(lower[0], 0x00);
    EXPECT_EQ(lower[15], 0xFF);
    EXPECT_EQ(upper[0], 0xFF);
    EXPECT_EQ(upper[15], 0x00);
    // ─ runs through all eight dots on one row; │ fills every row.
    const Glyph& horizontal = FontGlyph(0xC4);
    EXPECT_EQ(std::count(horizontal.begin(), horizontal.end(), 0xFF), 1);
    for (uint8_t row : FontGlyph(0xB3)) {
        EXPECT_NE(row, 0x00);
    }
    // ► and ◄ (stand-ins in the console font) are mirror images within the
    // seven dots that glyphs use.
    const Glyph right = Mirrored(FontGlyph(0x10));
    const Glyph& left = FontGlyph(0x11);
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(static_cast<uint8_t>(right[row] << 1), left[row]) << "row " << row;
    }
    EXPECT_NE(right, Glyph{});
    // Capital Cyrillic er and small Latin p: the two letters of the texts.
    EXPECT_NE(FontGlyph(0x90), FontGlyph(0x70));
    EXPECT_EQ(FontGlyph(0x90), FontGlyph('P'));
    EXPECT_EQ(FontGlyph(0xE0), FontGlyph('p'));
}

class TextModeTest : public ::testing::Test {
  protected:
    testing_support::FakeHost host;
    machine::Machine m{host, "."};

    // Runs body as the program, in a freshly set text mode 3.
    void InTextMode(const std::function<void()>& body) {
        machine::Run(m, [&] {
            machine::BiosSetMode(0x03);
            body();
        });
    }
    machine::TextCell Cell(int row, int column) const {
        return m.Text()[row * machine::kTextColumns + column];
    }
    void Put(int row, int column, uint8_t character, uint8_t attribute) {
        m.Text()[row * machine::kTextColumns + column] = {character, attribute};
    }
};

TEST_F(TextModeTest, WriteCharAttrWithCountLeavesTheCursor) {
    InTextMode([] {
        machine::BiosSetCursor(3, 78);
        machine::BiosWriteCharAttr('x', 0x1E, 4);  // runs on into the next row
        uint8_t row = 0, column = 0;
        machine::BiosGetCursor(row, column);
        EXPECT_EQ(row, 3);
        EXPECT_EQ(column, 78);
        // A cursor outside the screen writes nothing.
        machine::BiosSetCursor(255, 255);
        machine::BiosWriteCharAttr('y', 0x1E, 1);
        machine::BiosSetCursor(2, 80);
        machine::BiosWriteCharAttr('y', 0x1E, 1);
    });
    EXPECT_EQ(Cell(3, 77).Char, ' ');
    for (auto [row, column] : {std::pair{3, 78}, {3, 79}, {4, 0}, {4, 1}}) {
        EXPECT_EQ(Cell(row, column).Char, 'x');
        EXPECT_EQ(Cell(row, column).Attribute, 0x1E);
    }
    EXPECT_EQ(Cell(4, 2).Char, ' ');
    for (const machine::TextCell& cell : m.Text()) {
        EXPECT_NE(cell.Char, 'y');
    }
}

TEST_F(TextModeTest, TeletypeMovesLikeATerminal) {
    struct Case {
        uint8_t Row, Column, Character;
        uint8_t RowAfter, ColumnAfter;
        bool Writes;
    };
    const Case cases[] = {
        {5, 10, 0x0D, 5, 0, false},                             // carriage return
        {5, 10, 0x0A, 6, 10, false},                            // line feed keeps the column
        {5, 10, 0x08, 5, 9, false},                             // backspace moves, erases nothing
        {5, 0, 0x08, 5, 0, false},                              // not past the left edge
        {5, 10, 0x07, 5, 10, false},                            // the bell shows nothing
        {5, 10, 'a', 5, 11, true},   {5, 79, 'a', 6, 0, true},  // the last column wraps
    };
    for (const Case& c : cases) {
        InTextMode([&] {
            Put(c.Row, c.Column, '#', 0x1D);
            machine::BiosSetCursor(c.Row, c.Column);
            machine::BiosTeletype(c.Character, 0x4F);
            uint8_t row = 0, column = 0;
            machine::BiosGetCursor(row, column);
            EXPECT_EQ(row, c.RowAfter) << "char " << int{c.Character};
            EXPECT_EQ(column, c.ColumnAfter) << "char " << int{c.Character};
        });
        // Teletype in text mode keeps the cell's attribute.
        const machine::TextCell cell = Cell(c.Row, c.Column);
        EXPECT_EQ(cell.Char, c.Writes ? c.Character : '#') << "char " << int{c.Character};
        EXPECT_EQ(cell.Attribute, 0x1D);
    }
}

TEST_F(TextModeTest, LineFeedOnTheLastRowScrollsUp) {
    InTextMode([&] {
        for (int row = 0; row < machine::kTextRows; ++row) {
            Put(row, 0, static_cast<uint8_t>('A' + row), 0x1D);
        }
        Put(24, 7, ' ', 0x1C);
        machine::BiosSetCursor(24, 7);
        machine::BiosTeletype(0x0A, 0x1A);
        uint8_t row = 0, column = 0;
        machine::BiosGetCursor(row, column);
        EXPECT_EQ(row, 24);
        EXPECT_EQ(column, 7);
    });
    for (int row = 0; row < 24; ++row) {
        EXPECT_EQ(Cell(row, 0).Char, 'B' + row);
    }
    // The new row is blank in the attribute that stood under the cursor.
    for (int column = 0; column < machine::kTextColumns; ++column) {
        EXPECT_EQ(Cell(24, column).Char, ' ');
        EXPECT_EQ(Cell(24, column).Attribute, 0x1C);
    }
}

// Colour number of a pixel of the rendered screen.
uint8_t Pixel(const machine::Screen& s, int x, int y) {
    return s.Pixels[y * s.Width + x];
}

TEST_F(TextModeTest, CellsRenderTheirGlyphsNineDotsWide) {
    InTextMode([&] {
        Put(0, 0, 0x90, 0x1D);  // Р
        Put(0, 1, 0x70, 0x1D);  // p
        Put(0, 2, 0xC4, 0x1A);  // ─: line graphics, ninth dot repeats
        Put(0, 3, 0xB3, 0x1A);  // │: not line graphics, ninth dot blank
        Put(0, 4, 0xD6, 0x1A);  // ╓, the box's corner
        Put(0, 5, 0xDB, 0x4E);  // █
        machine::BiosSetCursor(255, 255);
    });
    machine::Screen s;
    machine::RenderScreen(m, s, machine::BlinkPhase::Visible);
    ASSERT_EQ(s.Width, 720);
    ASSERT_EQ(s.Height, 400);
    for (int column = 0; column < 6; ++column) {
        const machine::TextCell cell = Cell(0, column);
        const Glyph& glyph = FontGlyph(cell.Char);
        const uint8_t fg = cell.Attribute & 0x0F;
        const uint8_t bg = cell.Attribute >> 4;
        const bool repeats = cell.Char >= 0xC0 && cell.Char <= 0xDF;
        for (int line = 0; line < 16; ++line) {
            for (int dot = 0; dot < 8; ++dot) {
                const bool ink = glyph[line] & (0x80 >> dot);
                ASSERT_EQ(Pixel(s, column * 9 + dot, line), ink ? fg : bg)
                    << "column " << column << " line " << line << " dot " << dot;
            }
            const bool ninth_ink = repeats && (glyph[line] & 0x01);
            ASSERT_EQ(Pixel(s, column * 9 + 8, line), ninth_ink ? fg : bg)
                << "column " << column << " line " << line;
        }
    }
    // The two letters that look alike in the texts' words differ on screen.
    int differing = 0;
    for (int line = 0; line < 16; ++line) {
        for (int dot = 0; dot < 9; ++dot) {
            differing += Pixel(s, dot, line) != Pixel(s, 9 + dot, line);
        }
    }
    EXPECT_GT(differing, 10);
    // ─ and ╓ reach the next cell unbroken; █ fills all nine columns.
    EXPECT_EQ(Pixel(s, 2 * 9 + 8, 7), 0x0A);
    EXPECT_EQ(Pixel(s, 4 * 9 + 8, 7), 0x0A);
    EXPECT_EQ(Pixel(s, 5 * 9 + 8, 0), 0x0E);
    EXPECT_EQ(Pixel(s, 3 * 9 + 8, 7), 0x01);

    // Text colours go through the palette registers and the DAC: blue and
    // light magenta as the mode set leaves them.
    EXPECT_EQ(s.Palette[0x1], (std::array<uint8_t, 3>{0, 0, 170}));
    EXPECT_EQ(s.Palette[0xD], (std::array<uint8_t, 3>{255, 85, 255}));
}

TEST_F(TextModeTest, WithoutLineGraphicsTheNinthColumnStaysBlank) {
    InTextMode([&] {
        Put(0, 0, 0xC4, 0x1A);
        machine::InPortByte(0x3DA);
        machine::OutPortByte(0x3C0, 0x30);  // mode control, palette kept on the display
        machine::OutPortByte(0x3C0, 0x08);  // blink on, line graphics off
    });
    machine::Screen s;
    machine::RenderScreen(m, s, machine::BlinkPhase::Visible);
    EXPECT_EQ(Pixel(s, 7, 7), 0x0A);
    EXPECT_EQ(Pixel(s, 8, 7), 0x01);
}

TEST_F(TextModeTest, BlinkFollowsTheFrameCounter) {
    InTextMode([&] {
        Put(0, 0, 0xDB, 0x9A);  // █ light green on blue, blinking
        machine::BiosSetCursor(255, 255);
    });
    auto dot = [&](int64_t clock_ms, machine::BlinkPhase phase) {
        m.SetClockMs(clock_ms);
        machine::Screen s;
        machine::RenderScreen(m, s, phase);
        return Pixel(s, 3, 3);
    };
    using machine::BlinkPhase;
    // 70 frames a second, 16 shown and 16 hidden: frame 16 starts at 229 ms,
    // frame 32 at 458 ms.
    EXPECT_EQ(dot(0, BlinkPhase::FromClock), 0x0A);
    EXPECT_EQ(dot(228, BlinkPhase::FromClock), 0x0A);
    EXPECT_EQ(dot(229, BlinkPhase::FromClock), 0x01);
    EXPECT_EQ(dot(457, BlinkPhase::FromClock), 0x01);
    EXPECT_EQ(dot(458, BlinkPhase::FromClock), 0x0A);
    // Snapshots show the visible phase whatever the clock says.
    EXPECT_EQ(dot(229, BlinkPhase::Visible), 0x0A);

    // With blinking off, bit 7 brightens the background instead.
    machine::Run(m, [] {
        machine::InPortByte(0x3DA);
        machine::OutPortByte(0x3C0, 0x30);
        machine::OutPortByte(0x3C0, 0x04);
    });
    m.Text()[0] = {' ', 0x9A};
    EXPECT_EQ(dot(229, BlinkPhase::FromClock), 0x09);
}

TEST_F(TextModeTest, CursorShowsInItsCellUnlessHidden) {
    InTextMode([] { machine::BiosSetCursor(2, 5); });
    Put(2, 5, ' ', 0x1E);
    machine::Screen s;
    machine::RenderScreen(m, s, machine::BlinkPhase::Visible);
    EXPECT_EQ(Pixel(s, 5 * 9 + 3, 2 * 16 + 13), 0x0E);
    EXPECT_EQ(Pixel(s, 5 * 9 + 3, 2 * 16 + 12), 0x01);
    // It blinks on its own 16-frame period: frames 8 to 15 hide it.
    m.SetClockMs(120);  // frame 8
    machine::RenderScreen(m, s, machine::BlinkPhase::FromClock);
    EXPECT_EQ(Pixel(s, 5 * 9 + 3, 2 * 16 + 13), 0x01);

    machine::Run(m, [] { machine::BiosSetCursor(255, 255); });
    machine::RenderScreen(m, s, machine::BlinkPhase::Visible);
    EXPECT_EQ(std::count(s.Pixels.begin(), s.Pixels.end(), 0x0E), 0);
}

enum class Setup { CursorShown, CursorHidden, Graphics };
struct NextChangeCase {
    Setup Screen;
    int64_t ClockMs;
    int64_t NextMs;  // -1: never by itself
};

class NextChange : public TextModeTest, public ::testing::WithParamInterface<NextChangeCase> {
  protected:
    std::vector<uint8_t> RenderAt(int64_t clock_ms) {
        m.SetClockMs(clock_ms);
        machine::Screen s;
        machine::RenderScreen(m, s, machine::BlinkPhase::FromClock);
        return s.Pixels;
    }
};

TEST_P(NextChange, IsWhenTheRenderedScreenNextChanges) {
    const NextChangeCase& c = GetParam();
    if (c.Screen == Setup::Graphics) {
        machine::Run(m, [] { machine::BiosSetMode(0x12); });
    } else {
        InTextMode([&] {
            machine::BiosWriteCharAttr(0xDB, 0x9A, 1);  // blinking, at the top left
            if (c.Screen == Setup::CursorShown) {
                machine::BiosSetCursor(2, 5);
            } else {
                machine::BiosSetCursor(255, 255);
            }
        });
    }
    m.SetClockMs(c.ClockMs);
    EXPECT_EQ(machine::NextChangeMs(m), c.NextMs);
    const auto now = RenderAt(c.ClockMs);
    if (c.NextMs < 0) {
        EXPECT_EQ(RenderAt(c.ClockMs + 10000), now);
        return;
    }
    EXPECT_EQ(RenderAt(c.NextMs - 1), now);
    EXPECT_NE(RenderAt(c.NextMs), now);
}

std::string NextChangeName(const ::testing::TestParamInfo<NextChangeCase>& info) {
    const char* const names[] = {"CursorShown", "CursorHidden", "Graphics"};
    return std::string(names[static_cast<int>(info.param.Screen)]) + "At" +
           std::to_string(info.param.ClockMs) + "ms";
}

// At 70 Hz frame n starts at ceil(n * 1000 / 70) ms: frame 8 at 115, 16 at
// 229, 32 at 458, 72 at 1029, 80 at 1143. A shown cursor changes every 8
// frames, blinking text every 16.
INSTANTIATE_TEST_SUITE_P(Table, NextChange,
                         ::testing::Values(NextChangeCase{Setup::CursorShown, 0, 115},
                                           NextChangeCase{Setup::CursorShown, 114, 115},
                                           NextChangeCase{Setup::CursorShown, 115, 229},
                                           NextChangeCase{Setup::CursorShown, 1000, 1029},
                                           NextChangeCase{Setup::CursorHidden, 0, 229},
                                           NextChangeCase{Setup::CursorHidden, 228, 229},
                                           NextChangeCase{Setup::CursorHidden, 229, 458},
                                           NextChangeCase{Setup::CursorHidden, 1000, 1143},
                                           NextChangeCase{Setup::Graphics, 0, -1},
                                           NextChangeCase{Setup::Graphics, 1000, -1}),
                         NextChangeName);

TEST(GraphicsTeletype, BreakWritesCaretCIntoThePlanes) {
    testing_support::FakeHost host;
    machine::Machine m(host, ".");
    host.OnWait = [](machine::Machine& mm) {
        mm.Keys().RequestBreak();
        return true;
    };
    const int code = machine::Run(m, [] {
        machine::BiosSetMode(0x12);
        machine::ReadKey();
    });
    EXPECT_EQ(code, 255);
    // "^C" in colour 7 at the top left cells: planes 0 to 2 hold the glyphs,
    // plane 3 nothing; the cursor ends on the next row.
    for (int column = 0; column < 2; ++column) {
        const Glyph& glyph = FontGlyph(column == 0 ? '^' : 'C');
        for (int line = 0; line < 16; ++line) {
            const int offset = line * 80 + column;
            for (int plane = 0; plane < 3; ++plane) {
                EXPECT_EQ(m.Video().Planes[plane][offset], glyph[line])
                    << "column " << column << " line " << line << " plane " << plane;
            }
            EXPECT_EQ(m.Video().Planes[3][offset], 0);
        }
    }
    EXPECT_FALSE(Blank(FontGlyph('^')));
    EXPECT_EQ(m.Bios().CursorRow, 1);
    EXPECT_EQ(m.Bios().CursorColumn, 0);
}

}  // namespace
