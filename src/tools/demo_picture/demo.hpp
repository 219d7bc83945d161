// Drawing the demo picture straight into colour numbers: a few shapes with
// pixel-centre coverage and a stroke font of our own.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "picture_import/picture_import.hpp"

namespace demo {

using Canvas = picture_import::IndexedImage;
using Point = std::pair<double, double>;

// Every pixel whose centre lies inside is set; all clip to the canvas.
void FillRect(Canvas& canvas, int x, int y, int width, int height, int colour);
void FrameRect(Canvas& canvas, int x, int y, int width, int height, int colour);
// A segment drawn with a round brush of the given radius.
void Stroke(Canvas& canvas, Point from, Point to, double radius, int colour);
void FillPolygon(Canvas& canvas, const std::vector<Point>& corners, int colour);
// Ring between two radii, from angle begin to angle end (degrees, clockwise
// from straight up); 0 to 360 and an inner radius of 0 make a disc.
void FillSector(Canvas& canvas, Point centre, double inner, double outer, double begin_deg,
                double end_deg, int colour);

// Letters A E F G H I N P R T U X Y and digits on a grid 4 units wide and 6
// high; each character advances 6 units. The top left of the first
// character is at (x, y).
void DrawText(Canvas& canvas, std::string_view text, double x, double y, double unit, double radius,
              int colour);
double TextWidth(std::string_view text, double unit);

Canvas DrawDemoPicture();

}  // namespace demo
