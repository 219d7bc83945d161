// The mouse on the window. A press, a drag and a release over the frame
// become the program's keys through the gesture module (host/gestures.hpp);
// the pointer's shape says what a drag from where it is would do, and the
// frame's handles show while the mouse is at the frame or holds it.
//
// Events are kept in order and worked through one at a time by Next, each
// from the frame as the program holds it once the keys before it are
// handled; motion that piles up between two looks is taken as its last
// position, so a fast drag gives one burst of keys for the frame the
// window shows next.
#pragma once

#include <SDL.h>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "host/gestures.hpp"
#include "host/sdl/overlay.hpp"
#include "host/sdl/window.hpp"
#include "machine/screen.hpp"

namespace host::sdl {

class Pointer {
  public:
    Pointer();

    // A mouse or window event; spots on the screen as the window shows it.
    void Take(const SDL_Event& event, const Window& window, const machine::Screen& screen);
    bool Pending() const { return !events_.empty(); }
    // Works through the events taken, from the frame as it stands; gives
    // the keys of the first that asks for any.
    std::vector<gestures::ProgramKey> Next(const gestures::Frame& frame, bool in_key_loop);
    // What to draw over the screen now.
    std::optional<Overlay> OverlayFor(const gestures::Frame& frame, bool in_key_loop) const;

  private:
    struct Event {
        enum class Kind { Press, Move, Release, Leave } Type;
        gestures::Point At;
        double Grab;  // the grab radius in screen pixels
    };
    struct CursorDeleter {
        void operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }
    };
    using CursorPtr = std::unique_ptr<SDL_Cursor, CursorDeleter>;

    void Hover(const gestures::Frame& frame, bool in_key_loop, gestures::Point at, double grab);
    void ShowCursor(gestures::Cursor cursor);

    std::deque<Event> events_;
    gestures::Gesture gesture_;
    double grab_ = 4.0;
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
