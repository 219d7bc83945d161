/*
 * Passes a host's calls on to the machine it wraps, keeping no state of its own.
 */
#include "machine/host_view.hpp"

#include "machine/machine.hpp"

namespace machine {

void HostView::PushKey(Keystroke key) {
    machine_.Keys().Push(key);
}

void HostView::RequestBreak() {
    machine_.Keys().RequestBreak();
}

int64_t HostView::ClockMs() const {
    return machine_.ClockMs();
}

void HostView::AdvanceClockTo(int64_t now_ms) {
    // An earlier or equal time is ignored, so the clock cannot run back.
    if (now_ms > machine_.ClockMs()) {
        machine_.SetClockMs(now_ms);
    }
}

void HostView::Render(Screen& screen, BlinkPhase phase) const {
    RenderScreen(machine_, screen, phase);
}

int64_t HostView::NextChangeMs() const {
    // Unqualified, the name would find this member and hide the free function.
    return machine::NextChangeMs(machine_);
}

}  // namespace machine
