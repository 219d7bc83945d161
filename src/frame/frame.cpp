// Save, draw and restore all walk the four edges P0->P1->P2->P3->P0 with
// one line walker, so the n-th saved colour always belongs to the n-th
// visited point of the same outline.
#include "frame/frame.hpp"

#include <cstdlib>

#include "display/display.hpp"
#include "real/real.hpp"
#include "shared/frames.hpp"

namespace frame {

Point Corners[4] = {};
uint8_t SaveBuffer[SaveBufferSize] = {};
int16_t SaveIndex = 0;

namespace {

constexpr uint8_t kFrameColor = 15;

int16_t Wrap16(int value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

void Visit(uint8_t mode, int16_t x, int16_t y) {
    // An index outside the store is skipped rather than trusted, so even an
    // oversized outline cannot read or write past the buffer.
    const bool in_store = SaveIndex >= 1 && SaveIndex <= SaveBufferSize;
    switch (mode) {
        case 0:
            if (in_store) {
                SaveBuffer[SaveIndex - 1] = display::GetPixel(x, y);
            }
            SaveIndex = Wrap16(SaveIndex + 1);
            break;
        case 1:
            display::PutPixel(x, y, kFrameColor);
            break;
        case 2:
            if (in_store) {
                display::PutPixel(x, y, SaveBuffer[SaveIndex - 1]);
            }
            SaveIndex = Wrap16(SaveIndex + 1);
            break;
        default:
            break;
    }
}

void WalkEdges(uint8_t mode, const Point (&p)[4]) {
    for (int i = 0; i < 4; ++i) {
        const Point& from = p[i];
        const Point& to = p[(i + 1) % 4];
        WalkLine(mode, from.X, from.Y, to.X, to.Y);
    }
}

}  // namespace

// An integer line walk with an error term: max(ax, ay) points, the start
// first and the end never; an error of exactly 0 steps diagonally. The
// diagonal correction uses the walk's full length, which is what keeps a
// slanted edge on the straight line to its end point.
void WalkLine(uint8_t Mode, int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
    const int16_t dx = Wrap16(X2 - X1);
    const int16_t dy = Wrap16(Y2 - Y1);
    const int sx = dx < 0 ? -1 : 1;
    const int sy = dy < 0 ? -1 : 1;
    const int ax = std::abs(int{dx});
    const int ay = std::abs(int{dy});
    int major, minor, straight_x, straight_y;
    if (ax >= ay) {
        major = ax;
        minor = ay;
        straight_x = sx;
        straight_y = 0;
    } else {
        major = ay;
        minor = ax;
        straight_x = 0;
        straight_y = sy;
    }
    const int length = major;
    int e = 2 * minor - length;
    int16_t x = X1;
    int16_t y = Y1;
    for (int remaining = length; remaining > 0; --remaining) {
        Visit(Mode, x, y);
        if (e < 0) {
            x = Wrap16(x + straight_x);
            y = Wrap16(y + straight_y);
            e += 2 * minor;
        } else {
            x = Wrap16(x + sx);
            y = Wrap16(y + sy);
            e += 2 * minor - 2 * length;
        }
    }
}

void ComputeCorners(Point (&corners)[4]) {
    using real::FromInt;
    using real::Round;
    const FrameState& f = control::CurrentFrame;
    const real::Real width = FromInt(f.Width);
    const real::Real height = FromInt(f.Height);
    const int wx = Round(width * f.Cosine);
    const int wy = Round(width * f.Sine * display::AspectRatio);
    const int hx = Round(height * f.Sine);
    const int hy = Round(height * display::AspectRatio * f.Cosine);
    corners[0] = {f.X, f.Y};
    corners[1] = {Wrap16(f.X + wx), Wrap16(f.Y - wy)};
    corners[2] = {Wrap16(corners[1].X + hx), Wrap16(corners[1].Y + hy)};
    corners[3] = {Wrap16(f.X + hx), Wrap16(f.Y + hy)};
}

void SaveFrame() {
    ComputeCorners(Corners);
    SaveIndex = 1;
    WalkEdges(0, Corners);
}

void DrawFrame() {
    Point corners[4];
    ComputeCorners(corners);
    WalkEdges(1, corners);
}

void RestoreFrame() {
    SaveIndex = 1;
    WalkEdges(2, Corners);
}

void Reset() {
    for (Point& p : Corners) {
        p = {0, 0};
    }
    for (uint8_t& entry : SaveBuffer) {
        entry = 0;
    }
    SaveIndex = 0;
}

}  // namespace frame
