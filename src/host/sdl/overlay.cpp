/*
 * Draws the frame's handles straight into an SDL renderer. DrawOverlay maps each handle from
 * screen pixels to output coordinates through Mapping and paints the stem, the turn handle's disc
 * and then the squares, so that later shapes cover earlier ones. The renderer's draw colour is
 * shared state: Square sets its own, while Disc draws in whatever colour its caller set last.
 */
#include "host/sdl/overlay.hpp"

#include <algorithm>
#include <cmath>

namespace host::sdl {

namespace {

using gestures::Part;

constexpr int kHandleHalf = 4;  // output pixels either side of a handle's centre
constexpr int kTurnRadius = 6;

// Target is a reference, so a Mapping must not outlive the rectangle it was made from.
struct Mapping {
    const SDL_Rect& Target;
    double ScaleX;
    double ScaleY;
    SDL_FPoint operator()(gestures::Point p) const {
        // The half aims at the pixel's middle: with Target.x 10 and ScaleX 2, pixel 3 lands at 17.
        return {static_cast<float>(Target.x + (p.X + 0.5) * ScaleX),
                static_cast<float>(Target.y + (p.Y + 0.5) * ScaleY)};
    }
};

void Square(SDL_Renderer* r, SDL_FPoint at, bool held) {
    const SDL_FRect outer{at.x - kHandleHalf - 1, at.y - kHandleHalf - 1, 2.0f * kHandleHalf + 2,
                          2.0f * kHandleHalf + 2};
    const SDL_FRect inner{at.x - kHandleHalf, at.y - kHandleHalf, 2.0f * kHandleHalf,
                          2.0f * kHandleHalf};
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderFillRectF(r, &outer);
    if (held) {
        SDL_SetRenderDrawColor(r, 255, 220, 0, 255);
    } else {
        SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    }
    SDL_RenderFillRectF(r, &inner);
}

void Disc(SDL_Renderer* r, SDL_FPoint at, float radius) {
    for (float dy = -radius; dy <= radius; dy += 1.0f) {
        // Half the row's width by Pythagoras: radius 6 gives 6 at dy 0 and 0 at dy 6.
        const float dx = std::sqrt(std::max(0.0f, radius * radius - dy * dy));
        SDL_RenderDrawLineF(r, at.x - dx, at.y + dy, at.x + dx, at.y + dy);
    }
}

}  // namespace

void DrawOverlay(SDL_Renderer* r, const SDL_Rect& target, int screen_width, int screen_height,
                 const Overlay& overlay) {
    const Mapping at{target, static_cast<double>(target.w) / screen_width,
                     static_cast<double>(target.h) / screen_height};
    SDL_RenderSetClipRect(r, &target);
    const gestures::Handles& h = overlay.Handles;
    // The turn handle on its stem, out of the middle of the edge P1-P2.
    const SDL_FPoint stem = at(h.TurnStem);
    const SDL_FPoint knob = at(h.Turn);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderDrawLineF(r, stem.x, stem.y + 1, knob.x, knob.y + 1);
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderDrawLineF(r, stem.x, stem.y, knob.x, knob.y);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    Disc(r, knob, kTurnRadius + 1);
    if (overlay.Held == Part::Turn) {
        SDL_SetRenderDrawColor(r, 255, 220, 0, 255);
    } else {
        SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    }
    Disc(r, knob, kTurnRadius);
    // Counts on Part holding four consecutive edges and four consecutive corners, in the order of
    // the arrays.
    for (int k = 0; k < 4; ++k) {
        Square(r, at(h.EdgeMiddles[k]),
               overlay.Held == static_cast<Part>(static_cast<int>(Part::Edge01) + k));
        Square(r, at(h.Corners[k]),
               overlay.Held == static_cast<Part>(static_cast<int>(Part::Corner0) + k));
    }
    SDL_RenderSetClipRect(r, nullptr);
}

}  // namespace host::sdl
