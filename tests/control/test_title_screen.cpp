// The title screen cell by cell, WriteColored's cursor handling, and the
// key that leaves the title screen as the key loop sees it.
//
// The expected texts are written here as they read, in UTF-8, and turned
// into code page 866 by the system's converter, so a wrong byte in the
// program's escapes shows.
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <string>

#include "control/control.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "shared/frames.hpp"
#include "support/fake_host.hpp"

namespace {

using testing_support::Char;
using testing_support::Extended;
using testing_support::FakeHost;

constexpr int kColumns = machine::kTextColumns;
constexpr int kRows = machine::kTextRows;

// UTF-8 to code page 866; the arrows, which the code page has only as the
// PC's glyphs of control bytes, become those bytes.
std::string ToCp866(const std::string& utf8) {
    std::string out;
    iconv_t cd = iconv_open("CP866", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    const std::pair<std::string, char> arrows[] = {
        {"↑", '\x18'}, {"↓", '\x19'}, {"→", '\x1A'}, {"←", '\x1B'}};
    size_t at = 0;
    while (at < utf8.size()) {
        bool arrow = false;
        for (const auto& [text, byte] : arrows) {
            if (utf8.compare(at, text.size(), text) == 0) {
                out += byte;
                at += text.size();
                arrow = true;
            }
        }
        if (arrow) {
            continue;
        }
        size_t length = 1;
        while (at + length < utf8.size() && (utf8[at + length] & 0xC0) == 0x80) {
            ++length;
        }
        std::string piece = utf8.substr(at, length);
        char converted[8] = {};
        char* in = piece.data();
        char* o = converted;
        size_t in_left = piece.size();
        size_t out_left = sizeof converted;
        EXPECT_NE(iconv(cd, &in, &in_left, &o, &out_left), static_cast<size_t>(-1)) << piece;
        out.append(converted, o);
        at += length;
    }
    iconv_close(cd);
    return out;
}

struct ExpectedText {
    int Column, Row;
    uint8_t Attribute;
    const char* Utf8;
    size_t Length;  // in characters
};

const ExpectedText kExpected[] = {
    {7, 2, 0x1D, "Интеpактивный демонстpатоp аффинных пpеобpазований участков pисунка", 67},
    {20, 3, 0x1D, "Редакция на языке C++ с эмулятоpом ПК.", 38},
    {32, 4, 0x1D, "(веpсия 0.1)", 12},
    {14, 7, 0x1B, "(Данная пpогpамма для тpансфоpмиpования изобpажений", 51},
    {19, 8, 0x1B, "использует метод афинных пpеобpазований)", 40},
    {29, 11, 0x1C, "УПРАВЛЯЮЩИЕ КЛАВИШИ :", 21},
    {10, 13, 0x1E, "<↑>,<↓>,<→>,<←> - упpавление движением куpсоpа-pамки,", 53},
    {10, 14, 0x1E, "<Shift> + {<↑>,<↓>,<→>,<←>} - изменение pазмеpов куpсоpа,", 57},
    {10, 15, 0x1E, "<PgUp>,<PgDn> - повоpот куpсоpа,", 32},
    {10, 16, 0x1E, "<Enter> - фиксация местоположения тpансфоpмиpуемого изобpажения", 63},
    {14, 17, 0x1E, "(повтоpное нажатие - тpансфоpмиpование его в область куpсоpа,", 61},
    {10, 18, 0x1E, "<Space> - загpузка пеpвоначального pисунка,", 43},
    {10, 19, 0x1E, "<Esc> - выход.", 14},
    {27, 21, 0x9A, "Hажмите на любую клавишу !", 26},
    {32, 24, 0x1D, "Стандаpт C++20", 14},
};

class TitleScreenTest : public ::testing::Test {
  protected:
    FakeHost host;
    machine::Machine m{host, "/nonexistent-directory-for-tests"};

    machine::TextCell Cell(int column, int row) const {  // counted from 1
        return m.Text()[(row - 1) * kColumns + (column - 1)];
    }
    void Run(const std::function<void()>& body) { machine::Run(m, body); }
};

TEST_F(TitleScreenTest, EveryCellHoldsTheBoxTheTextsOrABlank) {
    struct Expected {
        uint8_t Char = 0x20;
        uint8_t Attribute = 0x1D;
    };
    Expected grid[kRows + 1][kColumns + 1];
    grid[1][1].Char = 0xD6;
    grid[1][kColumns].Char = 0xB7;
    grid[kRows][1].Char = 0xD3;
    grid[kRows][kColumns].Char = 0xBD;
    for (int column = 2; column < kColumns; ++column) {
        grid[1][column].Char = grid[kRows][column].Char = 0xC4;
    }
    for (int row = 2; row < kRows; ++row) {
        grid[row][1].Char = grid[row][kColumns].Char = 0xBA;
    }
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            if (grid[row][column].Char != 0x20) {
                grid[row][column].Attribute = 0x1A;
            }
        }
    }
    for (const ExpectedText& text : kExpected) {
        const std::string bytes = ToCp866(text.Utf8);
        ASSERT_EQ(bytes.size(), text.Length) << text.Utf8;
        ASSERT_LT(text.Column + static_cast<int>(bytes.size()) - 1, kColumns) << text.Utf8;
        for (size_t i = 0; i < bytes.size(); ++i) {
            grid[text.Row][text.Column + i] = {static_cast<uint8_t>(bytes[i]), text.Attribute};
        }
    }

    host.Keys = {Char('x'), Char('y')};
    Run([] { control::ShowTitleScreen(); });

    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            const machine::TextCell cell = Cell(column, row);
            EXPECT_EQ(cell.Char, grid[row][column].Char) << "column " << column << " row " << row;
            EXPECT_EQ(cell.Attribute, grid[row][column].Attribute)
                << "column " << column << " row " << row;
        }
    }
    // The letters that look alike: the Latin p throughout, the Cyrillic
    // capital er in the heading, the Latin H of the prompt.
    EXPECT_EQ(Cell(31, 11).Char, 0x90);
    EXPECT_EQ(Cell(27, 21).Char, 0x48);
    EXPECT_EQ(Cell(23, 7).Char, 0x70);  // the p of "пpогpамма"
    for (const machine::TextCell& cell : m.Text()) {
        EXPECT_NE(cell.Char, 0xE0);
    }

    EXPECT_EQ(m.Bios().VideoMode, 0x03);
    EXPECT_EQ(m.Bios().CursorRow, 255);
    EXPECT_EQ(m.Bios().CursorColumn, 255);
    // One key read, the second left for the key loop.
    EXPECT_EQ(host.Keys.size(), 1u);
    EXPECT_TRUE(m.Keys().Empty());
}

TEST_F(TitleScreenTest, WriteColoredNeverWrapsOrScrollsForCharacters) {
    Run([] {
        machine::BiosSetMode(0x03);
        machine::BiosSetCursor(0, 0);
        control::WriteColored(0x1D, "top");
        // A full bottom row ends in column 80 with the cursor just past it.
        machine::BiosSetCursor(kRows - 1, 0);
        control::WriteColored(0x1A, std::string(kColumns, '\xC4'));
        uint8_t row = 0, column = 0;
        machine::BiosGetCursor(row, column);
        EXPECT_EQ(row, kRows - 1);
        EXPECT_EQ(column, kColumns);
        control::WriteColored(0x1A, "zz");  // past the edge: nothing shows
        machine::BiosGetCursor(row, column);
        EXPECT_EQ(column, kColumns + 2);
        // The column counts as a byte.
        machine::BiosSetCursor(3, 255);
        control::WriteColored(0x1A, "q");
        machine::BiosGetCursor(row, column);
        EXPECT_EQ(row, 3);
        EXPECT_EQ(column, 0);
        control::WriteColored(0x1A, "");
        machine::BiosGetCursor(row, column);
        EXPECT_EQ(column, 0);
    });
    EXPECT_EQ(Cell(1, 1).Char, 't');
    EXPECT_EQ(Cell(1, 1).Attribute, 0x1D);
    EXPECT_EQ(Cell(kColumns, kRows).Char, 0xC4);
    EXPECT_EQ(Cell(kColumns, kRows).Attribute, 0x1A);
    for (const machine::TextCell& cell : m.Text()) {
        EXPECT_NE(cell.Char, 'z');
        EXPECT_NE(cell.Char, 'q');
    }
}

TEST_F(TitleScreenTest, CarriageReturnAndLineFeedMoveLikeATerminal) {
    Run([] {
        machine::BiosSetMode(0x03);
        machine::BiosSetCursor(2, 9);
        control::WriteColored(0x1E, "ab\r\ncd\n");
        uint8_t row = 0, column = 0;
        machine::BiosGetCursor(row, column);
        EXPECT_EQ(row, 4);
        EXPECT_EQ(column, 2);
    });
    EXPECT_EQ(Cell(10, 3).Char, 'a');
    EXPECT_EQ(Cell(11, 3).Char, 'b');
    EXPECT_EQ(Cell(11, 3).Attribute, 0x1E);
    EXPECT_EQ(Cell(12, 3).Char, ' ');  // the CR and LF left no glyph
    EXPECT_EQ(Cell(12, 3).Attribute, 0x07);
    EXPECT_EQ(Cell(1, 4).Char, 'c');
    EXPECT_EQ(Cell(2, 4).Char, 'd');
    EXPECT_EQ(Cell(3, 4).Char, ' ');
}

TEST_F(TitleScreenTest, LineFeedOnTheLastRowScrollsTheScreen) {
    Run([] {
        machine::BiosSetMode(0x03);
        machine::BiosSetCursor(0, 0);
        control::WriteColored(0x1D, "first");
        machine::BiosSetCursor(kRows - 1, 0);
        control::WriteColored(0x1A, "last\n");
    });
    EXPECT_EQ(Cell(1, 1).Char, ' ');
    EXPECT_EQ(Cell(1, kRows - 1).Char, 'l');
    EXPECT_EQ(Cell(1, kRows - 1).Attribute, 0x1A);
    EXPECT_EQ(Cell(1, kRows).Char, ' ');
}

// The key that leaves the title screen, through the whole program.
class LeavingTheTitleTest : public TitleScreenTest {
  protected:
    int RunProgram(std::deque<testing_support::Key> keys) {
        control::ResetProgram();
        host.Keys = std::move(keys);
        return machine::Run(m, [] { control::RunProgram(); });
    }
};

TEST_F(LeavingTheTitleTest, AnExtendedKeysScanCodeIsTheKeyLoopsFirstCharacter) {
    // Alt+] gives 0 and scan code 1Bh: the key loop reads 1Bh and takes it
    // for Esc.
    EXPECT_EQ(RunProgram({Extended(0x1B)}), 0);
    EXPECT_EQ(host.Waits, 1);
    EXPECT_EQ(m.Bios().VideoMode, 0x03);

    // Right's scan code 4Dh reads as the character 'M': a redraw, no move.
    EXPECT_EQ(RunProgram({Extended(0x4D), Char(0x1B)}), 0);
    EXPECT_EQ(control::CurrentFrame.X, 0);
    EXPECT_TRUE(host.Keys.empty());

    // A character key leaves nothing behind.
    EXPECT_EQ(RunProgram({Char('a')}), FakeHost::kOutOfKeys);
}

}  // namespace
