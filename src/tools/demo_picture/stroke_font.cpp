// A stroke font drawn for the demo picture: each character is a few
// polylines on a grid 4 units wide and 6 high, y growing downwards.
#include <string_view>

#include "tools/demo_picture/demo.hpp"

namespace demo {

namespace {

// The 4 units of the grid plus a gap of 2 before the next character.
constexpr double kAdvance = 6;

struct Glyph {
    char Character;
    // Polylines as "x,y x,y ...", separated by '|'.
    std::string_view Strokes;
};

// Coordinates are unsigned decimals, as ParseNumber reads no sign, with exactly one character
// between x and y.
constexpr Glyph kGlyphs[] = {
    {'A', "0,6 0,2 2,0 4,2 4,6|0,3.5 4,3.5"},
    {'E', "4,0 0,0 0,6 4,6|0,3 3,3"},
    {'F', "4,0 0,0 0,6|0,3 3,3"},
    {'G', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3 2,3"},
    {'H', "0,0 0,6|4,0 4,6|0,3 4,3"},
    {'I', "1,0 3,0|2,0 2,6|1,6 3,6"},
    {'N', "0,6 0,0 4,6 4,0"},
    {'P', "0,6 0,0 3,0 4,1 4,2 3,3 0,3"},
    {'R', "0,6 0,0 3,0 4,1 4,2 3,3 0,3|2,3 4,6"},
    {'T', "0,0 4,0|2,0 2,6"},
    {'U', "0,0 0,5 1,6 3,6 4,5 4,0"},
    {'X', "0,0 4,6|4,0 0,6"},
    {'Y', "0,0 2,3 4,0|2,3 2,6"},
    {'0', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {'1', "1,1 2,0 2,6|1,6 3,6"},
    {'2', "0,1 1,0 3,0 4,1 4,2 0,6 4,6"},
    {'3', "0,0 4,0 2,2 3,2 4,3 4,5 3,6 1,6 0,5"},
    {'4', "3,6 3,0 0,4 4,4"},
    {'5', "4,0 0,0 0,3 3,3 4,4 4,5 3,6 0,6"},
    {'6', "3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3"},
    {'7', "0,0 4,0 1,6"},
    {'8', "1,0 3,0 4,1 4,2 3,3 1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3|1,3 0,2 0,1 1,0"},
    {'9', "4,3 1,3 0,2 0,1 1,0 3,0 4,1 4,5 3,6 1,6"},
};

// Returns null for a character not in the table, such as a space or a lower-case letter; DrawText
// then leaves a gap.
const Glyph* Find(char c) {
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.Character == c) {
            return &glyph;
        }
    }
    return nullptr;
}

// Moves i to the first character past the number, where DrawGlyph goes on. "3.5" gives 3, then
// adds 5 x 0.1.
double ParseNumber(std::string_view text, std::size_t& i) {
    double value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i++] - '0');
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
            value += (text[i] - '0') * scale;
        }
    }
    return value;
}

void DrawGlyph(Canvas& canvas, const Glyph& glyph, double x, double y, double unit, double radius,
               int colour) {
    const std::string_view s = glyph.Strokes;
    std::size_t i = 0;
    bool have_last = false;
    Point last;
    while (i < s.size()) {
        if (s[i] == '|') {
            // Lifts the pen, so that the next point starts a new polyline instead of being joined
            // to the last.
            have_last = false;
            ++i;
            continue;
        }
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        const double gx = ParseNumber(s, i);
        ++i;  // the comma
        const double gy = ParseNumber(s, i);
        const Point here{x + gx * unit, y + gy * unit};
        // The first point of a polyline is stroked onto itself, which leaves a round dot; each
        // later one is joined to the point before it.
        Stroke(canvas, have_last ? last : here, here, radius, colour);
        last = here;
        have_last = true;
    }
}

}  // namespace

// The brush reaches beyond the grid by its radius, so ink can lie left of x and above y.
void DrawText(Canvas& canvas, std::string_view text, double x, double y, double unit, double radius,
              int colour) {
    for (char c : text) {
        if (const Glyph* glyph = Find(c)) {
            DrawGlyph(canvas, *glyph, x, y, unit, radius, colour);
        }
        // Advances for unknown characters too, which keeps the spacing in step with TextWidth.
        x += kAdvance * unit;
    }
}

double TextWidth(std::string_view text, double unit) {
    // The last character counts 4 units, without its gap: "UP" at unit 4 is (6 x 1 + 4) x 4 = 40.
    // Empty text is handled apart because size() - 1 would wrap around. The brush radius is not
    // included.
    return text.empty() ? 0 : (kAdvance * (text.size() - 1) + 4) * unit;
}

}  // namespace demo
