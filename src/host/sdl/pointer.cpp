#include "host/sdl/pointer.hpp"

#include <algorithm>

namespace host::sdl {

namespace {

// A handle or an edge is taken this many mouse units away.
constexpr double kGrabUnits = 8.0;
constexpr int kMovesToShowHandles = 4;

}  // namespace

Pointer::Pointer() {
    using gestures::Cursor;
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
        cursors_[static_cast<size_t>(cursor)].reset(SDL_CreateSystemCursor(shape));
    }
}

void Pointer::Take(const SDL_Event& event, const Window& window, const machine::Screen& screen) {
    auto spot = [&](int x, int y) {
        const Window::ScreenSpot s = window.SpotOf(x, y, screen);
        return std::pair{gestures::Point{s.X, s.Y}, std::max(2.0, kGrabUnits / s.UnitsPerPixel)};
    };
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.button != SDL_BUTTON_LEFT) {
                return;
            }
            const auto [at, grab] = spot(event.button.x, event.button.y);
            const auto kind =
                event.type == SDL_MOUSEBUTTONDOWN ? Event::Kind::Press : Event::Kind::Release;
            events_.push_back({kind, at, grab});
            return;
        }
        case SDL_MOUSEMOTION: {
            const auto [at, grab] = spot(event.motion.x, event.motion.y);
            if (!events_.empty() && events_.back().Type == Event::Kind::Move) {
                events_.back() = {Event::Kind::Move, at, grab};
            } else {
                events_.push_back({Event::Kind::Move, at, grab});
            }
            return;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_ENTER) {
                in_window_ = true;
                moves_since_enter_ = 0;
            } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
                events_.push_back({Event::Kind::Leave, {}, grab_});
            }
            return;
        default:
            return;
    }
}

std::vector<gestures::ProgramKey> Pointer::Next(const gestures::Frame& frame, bool in_key_loop) {
    while (!events_.empty()) {
        const Event e = events_.front();
        events_.pop_front();
        grab_ = e.Grab;
        std::vector<gestures::ProgramKey> keys;
        switch (e.Type) {
            case Event::Kind::Press:
                // Held outside the window the drag goes on.
                SDL_CaptureMouse(SDL_TRUE);
                gesture_.Press(frame, in_key_loop, e.At, e.Grab);
                ShowCursor(gestures::CursorOf(frame, gesture_.Held()));
                break;
            case Event::Kind::Move:
                if (gesture_.Active()) {
                    keys = gesture_.Drag(frame, e.At);
                } else {
                    moves_since_enter_ = std::min(moves_since_enter_ + 1, kMovesToShowHandles);
                    in_window_ = true;
                    Hover(frame, in_key_loop, e.At, e.Grab);
                }
                break;
            case Event::Kind::Release:
                SDL_CaptureMouse(SDL_FALSE);
                if (gesture_.Active()) {
                    keys = gesture_.Release(frame, e.At);
                }
                Hover(frame, in_key_loop, e.At, e.Grab);
                break;
            case Event::Kind::Leave:
                in_window_ = false;
                hovered_ = gestures::Part::None;
                near_ = false;
                break;
        }
        if (!keys.empty()) {
            return keys;
        }
    }
    return {};
}

void Pointer::Hover(const gestures::Frame& frame, bool in_key_loop, gestures::Point at,
                    double grab) {
    hovered_ = in_key_loop ? gestures::PartAt(frame, at, grab) : gestures::Part::None;
    near_ = in_key_loop && gestures::NearHandles(frame, at, grab);
    ShowCursor(gestures::CursorOf(frame, hovered_));
}

void Pointer::ShowCursor(gestures::Cursor cursor) {
    SDL_Cursor* c = cursors_[static_cast<size_t>(cursor)].get();
    if (cursor != shown_ && c != nullptr) {
        SDL_SetCursor(c);
        shown_ = cursor;
    }
}

std::optional<Overlay> Pointer::OverlayFor(const gestures::Frame& frame, bool in_key_loop) const {
    if (!in_key_loop) {
        return std::nullopt;
    }
    if (gesture_.Active() && gesture_.Held() != gestures::Part::None) {
        return Overlay{gestures::HandlesOf(frame, grab_), gesture_.Held()};
    }
    if (!gesture_.Active() && in_window_ && moves_since_enter_ >= kMovesToShowHandles && near_) {
        return Overlay{gestures::HandlesOf(frame, grab_), hovered_};
    }
    return std::nullopt;
}

}  // namespace host::sdl
