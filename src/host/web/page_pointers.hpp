// The page's pointers: Pointer Events as the page hands them over (their
// kind by protocol.hpp's kPointer values, where they are in the screen's
// pixels), the gestures they make (host/gestures.hpp), the pointer's shape
// over the frame, and the handles for the page to draw over the screen,
// laid out as protocol.hpp's kHandles values say. No browser in it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/gestures.hpp"
#include "host/web/protocol.hpp"

namespace host::web {

class PagePointers {
  public:
    void Take(int kind, int id, gestures::Point at, double grab);
    bool Pending() const { return pointers_.Pending(); }
    // The keys of the next pointer event that gives any, from the frame as
    // it stands once every key before has been handled; they join Script.
    std::vector<gestures::ProgramKey> Next(const gestures::Frame& frame, bool in_key_loop);

    // A mouse over the screen with no button down (far beyond it: gone).
    // Gives the pointer's shape there, a kCursor value.
    int Hover(const gestures::Frame& frame, bool in_key_loop, gestures::Point at, double grab);

    // The handles of the frame as it stands: whether they show (a gesture
    // holds the frame, or the mouse is at it), the part held or pointed
    // at, and the points; the points are there in the key loop even when
    // the handles do not show, for a page that keeps them a while after a
    // touch.
    using Handles = std::array<double, protocol::kHandlesLength>;
    const Handles& HandlesOf(const gestures::Frame& frame, bool in_key_loop);

    // The keys the gestures gave since the last Reset, as a key script.
    const std::string& Script() const { return script_; }
    void Reset();

  private:
    gestures::Pointers pointers_;
    gestures::Part hovered_ = gestures::Part::None;
    bool near_ = false;
    double grab_ = 4.0;  // the last pointer's grab radius
    Handles handles_{};
    std::string script_;
};

}  // namespace host::web
