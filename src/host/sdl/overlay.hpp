// The frame's handles drawn over the screen in the window while the mouse
// is at the frame: drawn into the window's output only, never into the
// machine's screen, so captures and the program see nothing of them.
#pragma once

#include <SDL.h>

#include "host/gestures.hpp"

namespace host::sdl {

struct Overlay {
    gestures::Handles Handles;
    gestures::Part Held = gestures::Part::None;  // drawn as taken
    bool operator==(const Overlay&) const = default;
};

// Draws overlay over a screen_width x screen_height screen shown at target
// in the renderer's current output.
void DrawOverlay(SDL_Renderer* renderer, const SDL_Rect& target, int screen_width,
                 int screen_height, const Overlay& overlay);

}  // namespace host::sdl
