// The machine as a host's wait sees it: keys and the break request go in,
// the clock can be brought forward to real time, and the picture comes out
// with the time it next changes by itself. Nothing else of the machine is
// a host's business.
#pragma once

#include <cstdint>

#include "machine/keyboard.hpp"
#include "machine/screen.hpp"

namespace machine {

class Machine;

class HostView {
  public:
    explicit HostView(Machine& machine) : machine_(machine) {}

    void PushKey(Keystroke key);
    void RequestBreak();

    int64_t ClockMs() const;
    // A live host's real time: the clock goes forward to now_ms, never back.
    void AdvanceClockTo(int64_t now_ms);

    void Render(Screen& screen, BlinkPhase phase) const;
    // As machine::NextChangeMs: when the rendered picture next changes by
    // itself, -1 for never.
    int64_t NextChangeMs() const;

  private:
    Machine& machine_;
};

}  // namespace machine
