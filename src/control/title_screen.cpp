// The title screen: a blue text screen with a box along its border, the
// program's description, its keys and a blinking prompt; then one key.
//
// Everything goes through the video BIOS on page 0: one 09h call per row
// for the background, WriteColored for the box and the texts. The texts are
// code page 866 bytes; each comment shows how its text reads. In the Russian
// words the letter that looks like a small er is the Latin p (70h)
// throughout, and the prompt begins with the Latin H (48h); the arrows are
// the PC's glyphs 18h-1Bh.
#include <array>
#include <string_view>

#include "control/control.hpp"
#include "display/display.hpp"
#include "machine/pc.hpp"

namespace control {

namespace {

constexpr uint8_t kBackgroundAttribute = 0x1D;  // light magenta on blue
constexpr uint8_t kBoxAttribute = 0x1A;         // light green on blue
constexpr uint8_t kClearAttribute = 0x07;       // the console's plain grey on black
constexpr uint8_t kColumns = 80;
constexpr uint8_t kRows = 25;
constexpr uint8_t kHiddenCursor = 255;  // row and column outside the screen

struct TitleText {
    uint8_t Column;  // counted from 1
    uint8_t Row;     // counted from 1
    uint8_t Attribute;
    std::string_view Text;
};

// clang-format off
constexpr TitleText kTitleTexts[] = {
    // Интеpактивный демонстpатоp аффинных пpеобpазований участков pисунка
    {7, 2, 0x1D,
         "\x88\xAD\xE2\xA5\x70\xA0\xAA\xE2\xA8\xA2\xAD\xEB\xA9\x20\xA4\xA5"
         "\xAC\xAE\xAD\xE1\xE2\x70\xA0\xE2\xAE\x70\x20\xA0\xE4\xE4\xA8\xAD"
         "\xAD\xEB\xE5\x20\xAF\x70\xA5\xAE\xA1\x70\xA0\xA7\xAE\xA2\xA0\xAD"
         "\xA8\xA9\x20\xE3\xE7\xA0\xE1\xE2\xAA\xAE\xA2\x20\x70\xA8\xE1\xE3"
         "\xAD\xAA\xA0"},
    // Редакция на языке C++ с эмулятоpом ПК.
    {20, 3, 0x1D,
         "\x90\xA5\xA4\xA0\xAA\xE6\xA8\xEF\x20\xAD\xA0\x20\xEF\xA7\xEB\xAA"
         "\xA5\x20\x43\x2B\x2B\x20\xE1\x20\xED\xAC\xE3\xAB\xEF\xE2\xAE\x70"
         "\xAE\xAC\x20\x8F\x8A\x2E"},
    // (веpсия 0.1)
    {32, 4, 0x1D,
         "\x28\xA2\xA5\x70\xE1\xA8\xEF\x20\x30\x2E\x31\x29"},
    // (Данная пpогpамма для тpансфоpмиpования изобpажений
    {14, 7, 0x1B,
         "\x28\x84\xA0\xAD\xAD\xA0\xEF\x20\xAF\x70\xAE\xA3\x70\xA0\xAC\xAC"
         "\xA0\x20\xA4\xAB\xEF\x20\xE2\x70\xA0\xAD\xE1\xE4\xAE\x70\xAC\xA8"
         "\x70\xAE\xA2\xA0\xAD\xA8\xEF\x20\xA8\xA7\xAE\xA1\x70\xA0\xA6\xA5"
         "\xAD\xA8\xA9"},
    // использует метод афинных пpеобpазований)
    {19, 8, 0x1B,
         "\xA8\xE1\xAF\xAE\xAB\xEC\xA7\xE3\xA5\xE2\x20\xAC\xA5\xE2\xAE\xA4"
         "\x20\xA0\xE4\xA8\xAD\xAD\xEB\xE5\x20\xAF\x70\xA5\xAE\xA1\x70\xA0"
         "\xA7\xAE\xA2\xA0\xAD\xA8\xA9\x29"},
    // УПРАВЛЯЮЩИЕ КЛАВИШИ :
    {29, 11, 0x1C,
         "\x93\x8F\x90\x80\x82\x8B\x9F\x9E\x99\x88\x85\x20\x8A\x8B\x80\x82"
         "\x88\x98\x88\x20\x3A"},
    // <↑>,<↓>,<→>,<←> - упpавление движением куpсоpа-pамки,
    {10, 13, 0x1E,
         "\x3C\x18\x3E\x2C\x3C\x19\x3E\x2C\x3C\x1A\x3E\x2C\x3C\x1B\x3E\x20"
         "\x2D\x20\xE3\xAF\x70\xA0\xA2\xAB\xA5\xAD\xA8\xA5\x20\xA4\xA2\xA8"
         "\xA6\xA5\xAD\xA8\xA5\xAC\x20\xAA\xE3\x70\xE1\xAE\x70\xA0\x2D\x70"
         "\xA0\xAC\xAA\xA8\x2C"},
    // <Shift> + {<↑>,<↓>,<→>,<←>} - изменение pазмеpов куpсоpа,
    {10, 14, 0x1E,
         "\x3C\x53\x68\x69\x66\x74\x3E\x20\x2B\x20\x7B\x3C\x18\x3E\x2C\x3C"
         "\x19\x3E\x2C\x3C\x1A\x3E\x2C\x3C\x1B\x3E\x7D\x20\x2D\x20\xA8\xA7"
         "\xAC\xA5\xAD\xA5\xAD\xA8\xA5\x20\x70\xA0\xA7\xAC\xA5\x70\xAE\xA2"
         "\x20\xAA\xE3\x70\xE1\xAE\x70\xA0\x2C"},
    // <PgUp>,<PgDn> - повоpот куpсоpа,
    {10, 15, 0x1E,
         "\x3C\x50\x67\x55\x70\x3E\x2C\x3C\x50\x67\x44\x6E\x3E\x20\x2D\x20"
         "\xAF\xAE\xA2\xAE\x70\xAE\xE2\x20\xAA\xE3\x70\xE1\xAE\x70\xA0\x2C"},
    // <Enter> - фиксация местоположения тpансфоpмиpуемого изобpажения
    {10, 16, 0x1E,
         "\x3C\x45\x6E\x74\x65\x72\x3E\x20\x2D\x20\xE4\xA8\xAA\xE1\xA0\xE6"
         "\xA8\xEF\x20\xAC\xA5\xE1\xE2\xAE\xAF\xAE\xAB\xAE\xA6\xA5\xAD\xA8"
         "\xEF\x20\xE2\x70\xA0\xAD\xE1\xE4\xAE\x70\xAC\xA8\x70\xE3\xA5\xAC"
         "\xAE\xA3\xAE\x20\xA8\xA7\xAE\xA1\x70\xA0\xA6\xA5\xAD\xA8\xEF"},
    // (повтоpное нажатие - тpансфоpмиpование его в область куpсоpа,
    {14, 17, 0x1E,
         "\x28\xAF\xAE\xA2\xE2\xAE\x70\xAD\xAE\xA5\x20\xAD\xA0\xA6\xA0\xE2"
         "\xA8\xA5\x20\x2D\x20\xE2\x70\xA0\xAD\xE1\xE4\xAE\x70\xAC\xA8\x70"
         "\xAE\xA2\xA0\xAD\xA8\xA5\x20\xA5\xA3\xAE\x20\xA2\x20\xAE\xA1\xAB"
         "\xA0\xE1\xE2\xEC\x20\xAA\xE3\x70\xE1\xAE\x70\xA0\x2C"},
    // <Space> - загpузка пеpвоначального pисунка,
    {10, 18, 0x1E,
         "\x3C\x53\x70\x61\x63\x65\x3E\x20\x2D\x20\xA7\xA0\xA3\x70\xE3\xA7"
         "\xAA\xA0\x20\xAF\xA5\x70\xA2\xAE\xAD\xA0\xE7\xA0\xAB\xEC\xAD\xAE"
         "\xA3\xAE\x20\x70\xA8\xE1\xE3\xAD\xAA\xA0\x2C"},
    // <Esc> - выход.
    {10, 19, 0x1E,
         "\x3C\x45\x73\x63\x3E\x20\x2D\x20\xA2\xEB\xE5\xAE\xA4\x2E"},
    // Hажмите на любую клавишу !
    {27, 21, 0x9A,
         "\x48\xA0\xA6\xAC\xA8\xE2\xA5\x20\xAD\xA0\x20\xAB\xEE\xA1\xE3\xEE"
         "\x20\xAA\xAB\xA0\xA2\xA8\xE8\xE3\x20\x21"},
    // Стандаpт C++20
    {32, 24, 0x1D,
         "\x91\xE2\xA0\xAD\xA4\xA0\x70\xE2\x20\x43\x2B\x2B\x32\x30"},
};
// clang-format on

// The top or bottom border: a corner, 78 horizontal lines, a corner.
constexpr std::array<char, kColumns> Border(uint8_t left, uint8_t right) {
    std::array<char, kColumns> line{};
    line.front() = static_cast<char>(left);
    for (int i = 1; i < kColumns - 1; ++i) {
        line[i] = static_cast<char>(0xC4);  // ─
    }
    line.back() = static_cast<char>(right);
    return line;
}

constexpr auto kTopBorder = Border(0xD6, 0xB7);     // ╓ ╖
constexpr auto kBottomBorder = Border(0xD3, 0xBD);  // ╙ ╜
constexpr std::string_view kBar = "\xBA";           // ║

// Text positions count from 1, the BIOS's from 0.
void PlaceCursor(uint8_t column, uint8_t row) {
    machine::BiosSetCursor(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
}

std::string_view View(const std::array<char, kColumns>& line) {
    return {line.data(), line.size()};
}

}  // namespace

void ShowTitleScreen() {
    display::SetMode(true, 0x03);

    // Clear the text screen, cursor home.
    PlaceCursor(1, 1);
    machine::BiosWriteCharAttr(' ', kClearAttribute, kColumns * kRows);

    for (uint8_t row = 1; row <= kRows; ++row) {
        PlaceCursor(1, row);
        machine::BiosWriteCharAttr(' ', kBackgroundAttribute, kColumns);
    }

    PlaceCursor(1, 1);
    WriteColored(kBoxAttribute, View(kTopBorder));
    for (uint8_t row = 2; row < kRows; ++row) {
        PlaceCursor(1, row);
        WriteColored(kBoxAttribute, kBar);
    }
    for (uint8_t row = 2; row < kRows; ++row) {
        PlaceCursor(kColumns, row);
        WriteColored(kBoxAttribute, kBar);
    }
    PlaceCursor(1, kRows);
    WriteColored(kBoxAttribute, View(kBottomBorder));

    for (const TitleText& text : kTitleTexts) {
        PlaceCursor(text.Column, text.Row);
        WriteColored(text.Attribute, text.Text);
    }

    machine::BiosSetCursor(kHiddenCursor, kHiddenCursor);
    machine::ReadKey();  // any key; an extended key leaves its scan code pending
}

void WriteColored(uint8_t attribute, std::string_view text) {
    for (const char c : text) {
        const auto character = static_cast<uint8_t>(c);
        if (character == 0x0A || character == 0x0D) {
            machine::BiosTeletype(character, attribute);
            continue;
        }
        // One cell, then one column right: no wrap and no scroll, even past
        // the right edge.
        machine::BiosWriteCharAttr(character, attribute, 1);
        uint8_t row = 0;
        uint8_t column = 0;
        machine::BiosGetCursor(row, column);
        machine::BiosSetCursor(row, static_cast<uint8_t>(column + 1));
    }
}

}  // namespace control
