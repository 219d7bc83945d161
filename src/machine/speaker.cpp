/*
 * Passes speaker, delay and time-slice calls on to the current machine's host.
 */
#include "machine/machine.hpp"
#include "machine/pc.hpp"

namespace machine {

void SpeakerOn(int tone_hz) {
    Current().Host().SpeakerOn(tone_hz);
}

void SpeakerOff() {
    Current().Host().SpeakerOff();
}

void Delay(int delay_ms) {
    Machine& m = Current();
    // The clock moves first, so the host already sees the later time during Pause.
    m.AdvanceClock(delay_ms);
    m.Host().Pause(delay_ms);
}

void ReleaseTimeSlice() {
    Current().Host().Busy();
}

}  // namespace machine
