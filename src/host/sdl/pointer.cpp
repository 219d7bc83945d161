/*
 * Turns SDL mouse and window events into gesture input, and decides the cursor's shape and when
 * the handles show. Take converts an event's position to screen pixels and feeds presses, moves
 * and releases to pointers_; Next later draws the program's keys from there, against the frame as
 * it then stands. While nothing is held or pending, Hover works out what the mouse is at.
 * OverlayFor builds the handles from that, or from the gesture in progress.
 */
#include "host/sdl/pointer.hpp"

#include <algorithm>
#include <utility>

namespace host::sdl {

namespace {

// A handle or an edge is taken this many mouse units away.
constexpr double kGrabUnits = 8.0;
// The handles: white squares in black rims (the one held or pointed at in
// yellow), the turn handle larger, on a white stem; sizes in screen pixels.
constexpr uint32_t kHandleRim = 0xFF000000;
constexpr uint32_t kHandleFill = 0xFFFFFFFF;
constexpr uint32_t kHandleHeld = 0xFFFFDC00;
constexpr double kHandleSize = 4.0;
constexpr double kTurnHandleSize = 6.0;

// Each handle is two marks, the rim one pixel larger and then the fill, so that drawn in this
// order a thin rim stays visible around the fill.
Overlay HandlesOverlay(const gestures::Handles& h, gestures::Part held) {
    using gestures::Part;
    auto centre = [](gestures::Point p) { return ExactPoint{p.X + 0.5, p.Y + 0.5}; };
    Overlay overlay;
    overlay.Lines.push_back({centre(h.TurnStem), centre(h.Turn), kHandleFill, 1.0, false});
    auto handle = [&](gestures::Point at, double size, bool is_held) {
        overlay.Marks.push_back({centre(at), size + 1.0, kHandleRim, true});
        overlay.Marks.push_back({centre(at), size, is_held ? kHandleHeld : kHandleFill, true});
    };
    // Part must keep its four edges and its four corners consecutive: k = 2 compares held with the
    // value two after Edge01.
    for (int k = 0; k < 4; ++k) {
        handle(h.EdgeMiddles[k], kHandleSize,
               held == static_cast<Part>(static_cast<int>(Part::Edge01) + k));
        handle(h.Corners[k], kHandleSize,
               held == static_cast<Part>(static_cast<int>(Part::Corner0) + k));
    }
    handle(h.Turn, kTurnHandleSize, held == Part::Turn);
    return overlay;
}
constexpr int kMovesToShowHandles = 4;
constexpr int kMouse = 0;  // the one pointer's id

}  // namespace

Pointer::Pointer() {
    using gestures::Cursor;
    // A cursor's enumerator value is its index in cursors_, so each must stay below 7, the size of
    // both arrays.
    const std::array<std::pair<Cursor, SDL_SystemCursor>, 7> shapes{{
        {Cursor::Default, SDL_SYSTEM_CURSOR_ARROW},
        {Cursor::Move, SDL_SYSTEM_CURSOR_SIZEALL},
        {Cursor::ResizeWE, SDL_SYSTEM_CURSOR_SIZEWE},
        {Cursor::ResizeNS, SDL_SYSTEM_CURSOR_SIZENS},
        {Cursor::ResizeNWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
        {Cursor::ResizeNESW, SDL_SYSTEM_CURSOR_SIZENESW},
        {Cursor::Turn, SDL_SYSTEM_CURSOR_HAND},
    }};
    for (const auto& [cursor, shape] : shapes) {
        // SDL gives null for a shape it cannot make; the slot then stays empty and ShowCursor
        // passes over it.
        cursors_[static_cast<size_t>(cursor)].reset(SDL_CreateSystemCursor(shape));
    }
}

void Pointer::Take(const SDL_Event& event, const Window& window, const machine::Screen& screen,
                   const gestures::Frame& frame, bool in_key_loop) {
    auto spot = [&](int x, int y) {
        const Window::ScreenSpot s = window.SpotOf(x, y, screen);
        at_ = {s.X, s.Y};
        // The reach is fixed in mouse units, so it shrinks in screen pixels as the picture grows:
        // 2 units a pixel give 4 pixels, 8 give 1, which is raised to 2.
        grab_ = std::max(2.0, kGrabUnits / s.UnitsPerPixel);
    };
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                spot(event.button.x, event.button.y);
                if (button_down_) {
                    // The release went astray: what it held is let go.
                    pointers_.CancelAll();
                }
                button_down_ = true;
                // Held outside the window the drag goes on.
                SDL_CaptureMouse(SDL_TRUE);
                pointers_.Down(kMouse, at_, grab_);
            }
            return;
        case SDL_MOUSEBUTTONUP:
            // A release whose press is no longer held, as after the focus was lost in mid-drag, is
            // dropped here.
            if (event.button.button == SDL_BUTTON_LEFT && button_down_) {
                spot(event.button.x, event.button.y);
                button_down_ = false;
                SDL_CaptureMouse(SDL_FALSE);
                pointers_.Up(kMouse, at_);
            }
            return;
        case SDL_MOUSEMOTION:
            spot(event.motion.x, event.motion.y);
            in_window_ = true;
            // Stopping at the threshold keeps the count from growing without end; only reaching it
            // matters.
            moves_since_enter_ = std::min(moves_since_enter_ + 1, kMovesToShowHandles);
            if (button_down_) {
                // Without the button, hovering also waits for queued events and a running gesture
                // to finish; Next calls Hover once they have.
                pointers_.Move(kMouse, at_);
            } else if (!pointers_.Pending() && !pointers_.Current().Active()) {
                Hover(frame, in_key_loop);
            }
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_ENTER) {
                in_window_ = true;
                moves_since_enter_ = 0;
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && button_down_) {
                // Another window took the mouse: the drag ends where it is.
                button_down_ = false;
                SDL_CaptureMouse(SDL_FALSE);
                pointers_.CancelAll();
            } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
                // Only the hover state goes: a drag with the button down is captured and goes on
                // outside the window.
                in_window_ = false;
                hovered_ = gestures::Part::None;
                near_ = false;
            }
            return;
        default:
            return;
    }
}

std::vector<gestures::ProgramKey> Pointer::Next(const gestures::Frame& frame, bool in_key_loop) {
    std::vector<gestures::ProgramKey> keys = pointers_.Next(frame, in_key_loop);
    const gestures::Gesture& gesture = pointers_.Current();
    // With events still pending and no gesture active, the shape is left as it is until they are
    // worked through.
    if (gesture.Active()) {
        ShowCursor(gestures::CursorOf(frame, gesture.Held()));
    } else if (!pointers_.Pending()) {
        // Let go: the shape is what a drag from here would do.
        Hover(frame, in_key_loop);
    }
    return keys;
}

void Pointer::Hover(const gestures::Frame& frame, bool in_key_loop) {
    // Outside the key loop nothing can be taken, so the shape becomes the one for no part.
    hovered_ = in_key_loop ? gestures::PartAt(frame, at_, grab_) : gestures::Part::None;
    near_ = in_key_loop && gestures::NearHandles(frame, at_, grab_);
    ShowCursor(gestures::CursorOf(frame, hovered_));
}

void Pointer::ShowCursor(gestures::Cursor cursor) {
    SDL_Cursor* c = cursors_[static_cast<size_t>(cursor)].get();
    // shown_ changes only together with the real cursor. A missing shape leaves both as they were,
    // so a later request is still compared with what is on display.
    if (cursor != shown_ && c != nullptr) {
        SDL_SetCursor(c);
        shown_ = cursor;
    }
}

std::optional<Overlay> Pointer::OverlayFor(const gestures::Frame& frame, bool in_key_loop) const {
    if (!in_key_loop) {
        return std::nullopt;
    }
    const gestures::Gesture& gesture = pointers_.Current();
    if (gesture.Active() && gesture.Held() != gestures::Part::None) {
        // A held handle is laid out with the grab radius that pointers_ keeps, not with grab_,
        // which changes with each mouse position.
        return HandlesOverlay(gestures::HandlesOf(frame, pointers_.Grab()), gesture.Held());
    }
    if (!gesture.Active() && in_window_ && moves_since_enter_ >= kMovesToShowHandles && near_) {
        return HandlesOverlay(gestures::HandlesOf(frame, grab_), hovered_);
    }
    return std::nullopt;
}

}  // namespace host::sdl
