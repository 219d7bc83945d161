// A host with nothing attached: no keys (a wait ends the program with 0), no
// sound, no time. For benchmarks and fuzzing, which run program routines
// without a person at the keyboard.
#pragma once

#include "machine/host.hpp"
#include "machine/pc.hpp"

namespace host {

class NullHost : public machine::Host {
  public:
    void WaitForInput(machine::HostView&) override { machine::EndProgram(0); }
    void SpeakerOn(int) override {}
    void SpeakerOff() override {}
    void Pause(int) override {}
};

}  // namespace host
