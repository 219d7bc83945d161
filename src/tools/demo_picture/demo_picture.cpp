// affine-demo-picture OUTPUT
//
// Writes the demo picture: 616x432 in 16 colours, made so that a move, a
// scaling and a turn show at a glance. Rulers along the top and left edges
// and a grid give position and scale; the lettering, two arrows and a colour
// wheel with red at the top give the orientation; checkerboards, line
// gratings and rings give fine detail that shows how a transfer resamples.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "tools/demo_picture/demo.hpp"

namespace demo {

namespace {

// Colour numbers; 0 is black, the screen around the picture, and 15 white,
// the frame cursor's colour.
enum Colour : int {
    kBlack,
    kDarkGrey,
    kGrey,
    kRed,
    kOrange,
    kYellow,
    kLime,
    kGreen,
    kSpring,
    kCyan,
    kAzure,
    kBlue,
    kViolet,
    kMagenta,
    kRose,
    kWhite,
};

constexpr picture_import::Palette kDemoPalette = {{
    {0, 0, 0},  // black
    {1, 1, 1},  // dark grey
    {2, 2, 2},  // grey
    {3, 0, 0},  // red
    {3, 2, 0},  // orange
    {3, 3, 0},  // yellow
    {2, 3, 0},  // lime
    {0, 3, 0},  // green
    {0, 3, 2},  // spring green
    {0, 3, 3},  // cyan
    {0, 2, 3},  // azure
    {0, 0, 3},  // blue
    {2, 0, 3},  // violet
    {3, 0, 3},  // magenta
    {3, 0, 2},  // rose
    {3, 3, 3},  // white
}};

// The twelve hues in wheel order, red first.
constexpr int kHues[] = {kRed,  kOrange, kYellow, kLime,   kGreen,   kSpring,
                         kCyan, kAzure,  kBlue,   kViolet, kMagenta, kRose};

void DrawGridAndRulers(Canvas& c) {
    for (int x = 0; x < c.Width; x += 16) {
        FillRect(c, x, 0, 1, c.Height, x % 80 == 0 ? kGrey : kDarkGrey);
    }
    for (int y = 0; y < c.Height; y += 16) {
        FillRect(c, 0, y, c.Width, 1, y % 80 == 0 ? kGrey : kDarkGrey);
    }
    // Ticks every 8 pixels, longer every 16, and the coordinate every 80.
    for (int x = 8; x < c.Width; x += 8) {
        FillRect(c, x, 1, 1, x % 16 == 0 ? 6 : 3, kWhite);
        if (x % 80 == 0) {
            DrawText(c, std::to_string(x), x + 3, 4, 1.5, 0.6, kWhite);
        }
    }
    for (int y = 8; y < c.Height; y += 8) {
        FillRect(c, 1, y, y % 16 == 0 ? 6 : 3, 1, kWhite);
        if (y % 80 == 0) {
            DrawText(c, std::to_string(y), 4, y + 3, 1.5, 0.6, kWhite);
        }
    }
    FrameRect(c, 0, 0, c.Width, c.Height, kWhite);
}

void DrawLettering(Canvas& c) {
    constexpr int kLetters[] = {kRed, kOrange, kYellow, kGreen, kCyan, kMagenta};
    const std::string_view word = "AFFINE";
    for (std::size_t i = 0; i < word.size(); ++i) {
        // A white outline under each letter keeps it clear of the grid.
        const double x = 40 + 60.0 * i;
        DrawText(c, word.substr(i, 1), x, 30, 10, 7, kWhite);
        DrawText(c, word.substr(i, 1), x, 30, 10, 4.5, kLetters[i]);
    }
}

void DrawArrows(Canvas& c) {
    // Up: shaft and head, with its name beneath.
    FillRect(c, 52, 156, 24, 150, kYellow);
    FillPolygon(c, {{24, 160}, {64, 110}, {104, 160}}, kYellow);
    FillRect(c, 60, 170, 8, 120, kOrange);
    DrawText(c, "UP", 64 - TextWidth("UP", 4) / 2, 316, 4, 2, kYellow);
    // Right.
    FillRect(c, 128, 178, 170, 24, kGreen);
    FillPolygon(c, {{294, 150}, {346, 190}, {294, 230}}, kGreen);
    FillRect(c, 138, 186, 150, 8, kSpring);
    DrawText(c, "RIGHT", 132, 238, 4, 2, kGreen);
}

void DrawPaletteStrip(Canvas& c) {
    for (int i = 0; i < picture_import::kPaletteSize; ++i) {
        FillRect(c, 128 + 14 * i, 112, 14, 20, i);
    }
    FrameRect(c, 127, 111, 14 * 16 + 2, 22, kWhite);
}

void DrawColourWheel(Canvas& c) {
    const Point centre{508, 132};
    // Red straddles the top, where the pointer is.
    FillSector(c, centre, 18, 90, 345, 360, kHues[0]);
    for (int i = 0; i < 12; ++i) {
        FillSector(c, centre, 18, 90, 30.0 * i - 15, 30.0 * i + 15, kHues[i]);
    }
    // Thin spokes and rings, and a pointer to the top.
    for (int i = 0; i < 12; ++i) {
        const double a = (30.0 * i + 15) * std::numbers::pi / 180;
        Stroke(c, {508 + 18 * std::sin(a), 132 - 18 * std::cos(a)},
               {508 + 90 * std::sin(a), 132 - 90 * std::cos(a)}, 0.6, kBlack);
    }
    FillSector(c, centre, 54, 56, 0, 360, kBlack);
    FillSector(c, centre, 90, 92, 0, 360, kWhite);
    FillSector(c, centre, 0, 18, 0, 360, kWhite);
    FillPolygon(c, {{500, 36}, {508, 24}, {516, 36}}, kWhite);
}

void DrawCheckerboards(Canvas& c) {
    struct Board {
        int Cell;
        int Light;
        int Dark;
    };
    constexpr Board kBoards[] = {
        {1, kWhite, kBlack}, {2, kWhite, kBlue}, {4, kYellow, kRed}, {8, kCyan, kMagenta}};
    int x = 32;
    for (const Board& board : kBoards) {
        for (int dy = 0; dy < 64; ++dy) {
            for (int dx = 0; dx < 64; ++dx) {
                const bool light = (dx / board.Cell + dy / board.Cell) % 2 == 0;
                FillRect(c, x + dx, 352 + dy, 1, 1, light ? board.Light : board.Dark);
            }
        }
        FrameRect(c, x - 1, 351, 66, 66, kGrey);
        x += 72;
    }
}

void DrawGratings(Canvas& c) {
    // Diagonal hatching, then vertical and horizontal one-pixel lines.
    for (int y = 272; y < 342; ++y) {
        for (int x = 128; x < 208; ++x) {
            FillRect(c, x, y, 1, 1, (x + y) % 6 < 2 ? kAzure : kBlack);
        }
    }
    FillRect(c, 218, 272, 72, 70, kBlack);
    for (int x = 220; x < 290; x += 2) {
        FillRect(c, x, 272, 1, 70, kWhite);
    }
    for (int y = 272; y < 342; y += 2) {
        FillRect(c, 296, y, 60, 1, kLime);
    }
    // Bars of widths 1 to 4 pixels.
    int x = 368;
    for (int width = 1; width <= 4; ++width) {
        for (int bar = 0; bar < 4; ++bar) {
            FillRect(c, x, 256, width, 160, kWhite);
            x += 2 * width;
        }
        x += 4;
    }
}

void DrawRings(Canvas& c) {
    const Point centre{508, 336};
    for (int r = 78; r > 0; r -= 4) {
        FillSector(c, centre, r - 2, r, 0, 360, r % 8 == 2 ? kRose : kViolet);
    }
    FillSector(c, centre, 0, 4, 0, 360, kWhite);
    // A letter F in the middle that shows mirroring and turns.
    DrawText(c, "F", 508 - 12, 336 - 18, 6, 3.2, kWhite);
}

}  // namespace

Canvas DrawDemoPicture() {
    Canvas c;
    c.Width = picture_import::kVisibleWidth;
    c.Height = picture_import::kVisibleHeight;
    c.Pixels.assign(static_cast<std::size_t>(c.Width) * c.Height, kBlack);
    c.Colours = kDemoPalette;
    DrawGridAndRulers(c);
    DrawLettering(c);
    DrawPaletteStrip(c);
    DrawArrows(c);
    DrawColourWheel(c);
    DrawGratings(c);
    DrawCheckerboards(c);
    DrawRings(c);
    return c;
}

}  // namespace demo

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: affine-demo-picture OUTPUT\n", stderr);
        return 64;
    }
    const picture_import::Result<void> written = picture_import::WriteFileAtomically(
        argv[1], picture_import::EncodePcx(demo::DrawDemoPicture()));
    if (!written) {
        std::fprintf(stderr, "affine-demo-picture: %s\n", written.Error().c_str());
        return 1;
    }
    return 0;
}
