// Shapes by pixel-centre tests over their bounding boxes: slow for big
// pictures, but plain and exact for one small picture at build time.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/demo_picture/demo.hpp"

namespace demo {

namespace {

void Set(Canvas& canvas, int x, int y, int colour) {
    if (x >= 0 && y >= 0 && x < canvas.Width && y < canvas.Height) {
        canvas.At(x, y) = static_cast<std::uint8_t>(colour);
    }
}

// Calls inside(cx, cy) for the centre of every pixel of the box, sets those
// for which it holds.
template <typename Inside>
void FillWhere(Canvas& canvas, double x0, double y0, double x1, double y1, int colour,
               Inside inside) {
    const int left = std::max(0, static_cast<int>(std::floor(x0)));
    const int top = std::max(0, static_cast<int>(std::floor(y0)));
    const int right = std::min(canvas.Width - 1, static_cast<int>(std::ceil(x1)));
    const int bottom = std::min(canvas.Height - 1, static_cast<int>(std::ceil(y1)));
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            if (inside(x + 0.5, y + 0.5)) {
                Set(canvas, x, y, colour);
            }
        }
    }
}

}  // namespace

void FillRect(Canvas& canvas, int x, int y, int width, int height, int colour) {
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column) {
            Set(canvas, column, row, colour);
        }
    }
}

void FrameRect(Canvas& canvas, int x, int y, int width, int height, int colour) {
    FillRect(canvas, x, y, width, 1, colour);
    FillRect(canvas, x, y + height - 1, width, 1, colour);
    FillRect(canvas, x, y, 1, height, colour);
    FillRect(canvas, x + width - 1, y, 1, height, colour);
}

void Stroke(Canvas& canvas, Point from, Point to, double radius, int colour) {
    // Plain variables: Clang 14 cannot capture structured bindings in a lambda.
    const double ax = from.first, ay = from.second;
    const double bx = to.first, by = to.second;
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    FillWhere(canvas, std::min(ax, bx) - radius - 1, std::min(ay, by) - radius - 1,
              std::max(ax, bx) + radius, std::max(ay, by) + radius, colour,
              [&](double px, double py) {
                  double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
                  t = std::clamp(t, 0.0, 1.0);
                  const double ex = px - (ax + t * dx);
                  const double ey = py - (ay + t * dy);
                  return ex * ex + ey * ey <= radius * radius;
              });
}

void FillPolygon(Canvas& canvas, const std::vector<Point>& corners, int colour) {
    double x0 = corners[0].first, x1 = x0, y0 = corners[0].second, y1 = y0;
    for (const auto& [x, y] : corners) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    FillWhere(canvas, x0 - 1, y0 - 1, x1, y1, colour, [&](double px, double py) {
        // Even-odd rule: count the edges crossed by a ray to the right.
        bool inside = false;
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const auto [xi, yi] = corners[i];
            const auto [xj, yj] = corners[j];
            if ((yi > py) != (yj > py) && px < xj + (py - yj) * (xi - xj) / (yi - yj)) {
                inside = !inside;
            }
        }
        return inside;
    });
}

void FillSector(Canvas& canvas, Point centre, double inner, double outer, double begin_deg,
                double end_deg, int colour) {
    const double cx = centre.first, cy = centre.second;
    FillWhere(canvas, cx - outer - 1, cy - outer - 1, cx + outer, cy + outer, colour,
              [&](double px, double py) {
                  const double r = std::hypot(px - cx, py - cy);
                  if (r < inner || r > outer) {
                      return false;
                  }
                  // Clockwise from straight up, as on a clock face (y grows down).
                  double angle = std::atan2(px - cx, cy - py) * 180 / std::numbers::pi;
                  if (angle < 0) {
                      angle += 360;
                  }
                  return angle >= begin_deg && angle < end_deg;
              });
}

}  // namespace demo
