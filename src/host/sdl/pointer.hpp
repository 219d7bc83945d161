// The mouse on the window. A press, a drag and a release over the frame
// become the program's keys through the gesture module (host/gestures.hpp,
// which keeps the events in order and works them through from the frame as
// it stands); the pointer's shape says what a drag from where it is would
// do, and the frame's handles show while the mouse is at the frame or
// holds it, drawn by the window over the screen as lines and marks
// (host/explained_draw.hpp's Overlay), never into the machine's screen.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "host/explained_draw.hpp"
#include "host/gestures.hpp"
#include "host/sdl/window.hpp"
#include "machine/screen.hpp"

namespace host::sdl {

class Pointer {
  public:
    Pointer();

    // A mouse or window event, on screen as the window shows it; frame and
    // in_key_loop: the program's state as it stands, for the pointer's
    // shape while no button is held.
    void Take(const SDL_Event& event, const Window& window, const machine::Screen& screen,
              const gestures::Frame& frame, bool in_key_loop);
    bool Pending() const { return pointers_.Pending(); }
    // The keys of the next event that gives any, from the frame as it
    // stands once every key before has been handled.
    std::vector<gestures::ProgramKey> Next(const gestures::Frame& frame, bool in_key_loop);
    // The handles to draw over the screen now, if any.
    std::optional<Overlay> OverlayFor(const gestures::Frame& frame, bool in_key_loop) const;

  private:
    struct CursorDeleter {
        void operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }
    };
    using CursorPtr = std::unique_ptr<SDL_Cursor, CursorDeleter>;

    void Hover(const gestures::Frame& frame, bool in_key_loop);
    void ShowCursor(gestures::Cursor cursor);

    gestures::Pointers pointers_;
    bool button_down_ = false;
    gestures::Point at_;  // where the mouse is, on the screen
    double grab_ = 4.0;   // the grab radius there, in screen pixels
    // The handles show on hover once the mouse has moved in the window a
    // little: a window that merely opens under a still pointer shows none.
    int moves_since_enter_ = 0;
    bool in_window_ = false;
    gestures::Part hovered_ = gestures::Part::None;
    bool near_ = false;                 // the pointer is within reach of the handles
    std::array<CursorPtr, 7> cursors_;  // by gestures::Cursor
    gestures::Cursor shown_ = gestures::Cursor::Default;
};

}  // namespace host::sdl
