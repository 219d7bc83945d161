/*
 * Turns the page's pointer events into program keys and lays out the frame's handles for drawing.
 * Take hands events to the gestures, and Next later draws keys from them against the frame it is
 * given. Hover leaves behind the part, nearness and radius that HandlesOf falls back on while no
 * gesture holds a part.
 */
#include "host/web/page_pointers.hpp"

namespace host::web {

void PagePointers::Take(int kind, int id, gestures::Point at, double grab) {
    switch (kind) {
        case protocol::kPointerDown:
            // A press ends the hover's nearness, so after the gesture the handles stay hidden
            // until Hover finds the mouse near again.
            near_ = false;
            grab_ = grab;
            pointers_.Down(id, at, grab);
            break;
        case protocol::kPointerMove:
            pointers_.Move(id, at);
            break;
        case protocol::kPointerUp:
            pointers_.Up(id, at);
            break;
        case protocol::kPointerCancel:
            pointers_.CancelAll();
            break;
        default:
            break;
    }
}

std::vector<gestures::ProgramKey> PagePointers::Next(const gestures::Frame& frame,
                                                     bool in_key_loop) {
    std::vector<gestures::ProgramKey> keys = pointers_.Next(frame, in_key_loop);
    if (!keys.empty()) {
        if (!script_.empty()) {
            script_ += ' ';
        }
        script_ += gestures::ScriptOf(keys);
    }
    return keys;
}

int PagePointers::Hover(const gestures::Frame& frame, bool in_key_loop, gestures::Point at,
                        double grab) {
    // A grab of zero or less still goes to the tests below, but leaves the radius kept for
    // HandlesOf unchanged.
    if (grab > 0) {
        grab_ = grab;
    }
    hovered_ = in_key_loop ? gestures::PartAt(frame, at, grab) : gestures::Part::None;
    near_ = in_key_loop && gestures::NearHandles(frame, at, grab);
    return static_cast<int>(gestures::CursorOf(frame, hovered_));
}

const PagePointers::Handles& PagePointers::HandlesOf(const gestures::Frame& frame,
                                                     bool in_key_loop) {
    handles_.fill(0.0);
    if (!in_key_loop) {
        return handles_;
    }
    const gestures::Gesture& gesture = pointers_.Current();
    const bool held = gesture.Active() && gesture.Held() != gestures::Part::None;
    const double grab = held ? pointers_.Grab() : grab_;
    // A gesture that is active but holds no part hides the handles.
    handles_[protocol::kHandlesShown] = held || (!gesture.Active() && near_) ? 1.0 : 0.0;
    handles_[protocol::kHandlesHeld] = static_cast<double>(held ? gesture.Held() : hovered_);
    const gestures::Handles h = gestures::HandlesOf(frame, grab);
    // A point takes two slots, x then y: index 3 fills kHandlesPoints + 6 and + 7.
    auto put = [&](int index, gestures::Point p) {
        handles_[protocol::kHandlesPoints + 2 * index] = p.X;
        handles_[protocol::kHandlesPoints + 2 * index + 1] = p.Y;
    };
    for (int k = 0; k < 4; ++k) {
        put(protocol::kHandlesCorners + k, h.Corners[k]);
        put(protocol::kHandlesEdgeMiddles + k, h.EdgeMiddles[k]);
    }
    put(protocol::kHandlesStem, h.TurnStem);
    put(protocol::kHandlesTurn, h.Turn);
    return handles_;
}

void PagePointers::Reset() {
    // The grab radius outlives a reset, so HandlesOf has one before the next pointer comes.
    pointers_ = gestures::Pointers{};
    hovered_ = gestures::Part::None;
    near_ = false;
    script_.clear();
}

}  // namespace host::web
