// A saved session played again: the program from its title screen on a
// machine of its own, with the script's keys one per wait, in virtual time
// and silent, recorded into a session as a live host records them. A host
// that opens a session plays it so, and then goes on from where it ends.
//
// The program's state is global: the replay leaves it as the script left
// it. A host that must keep what it had saves it first
// (control::SaveProgramState) and puts it back when the replay fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/key_script.hpp"
#include "host/session/session.hpp"
#include "machine/host.hpp"
#include "machine/machine.hpp"

namespace host::session {

// A script with the pictures it names, PCX bytes for each of
// KeyScript::Pictures.
struct ScriptWithPictures {
    std::vector<ScriptStep> Steps;
    std::vector<std::string> PictureNames;
    std::vector<PcxBytes> Pictures;
};

// Hands a Key, Break or Picture step to the program waiting at machine, as
// a live host hands it what the user does, and logs it in session: a key
// with its Shift (which the program then reads), a break, or a picture
// served as my.pcx followed by Space, as a drop does (with no Shift held).
// A Snap step is the caller's.
void HandStep(const ScriptStep& step, const std::vector<std::string>& picture_names,
              const std::vector<PcxBytes>& pictures, Session& session, machine::HostView& machine,
              uint8_t& shift_flags);

struct ReplayEnd {
    bool RanOut = false;     // the keys ran out while the program waited for one
    bool InKeyLoop = false;  // ... in the key loop, not on the title screen
    int ExitCode = 0;        // else: the program ended with this
    size_t Steps = 0;        // steps taken
    // Why the session cannot be gone on from, for the user; empty when it
    // can (ran out in the key loop).
    std::string Problem() const;
};

class Replay : private machine::Host {
  public:
    // directory: the program's current directory, as the live host's.
    Replay(ScriptWithPictures script, const std::filesystem::path& directory,
           Session::Options options = {});
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    ReplayEnd Run();

    machine::Machine& Machine() { return *machine_; }

    // Called each time the program waits for a key, before the next step is
    // handed over (a movie takes its frames there).
    void OnWait(std::function<void(machine::HostView&)> hook) { on_wait_ = std::move(hook); }
    // The machine's virtual time (its pauses) and the keys and breaks
    // handed over so far.
    int64_t ClockMs() const { return clock_ms_; }
    int64_t Keys() const { return keys_; }
    size_t StepCount() const { return script_.Steps.size(); }
    size_t StepsTaken() const { return next_; }
    Session& Recorded() { return session_; }

  private:
    void WaitForInput(machine::HostView& machine) override;
    uint8_t ShiftFlags() override;
    void SpeakerOn(int) override {}
    void SpeakerOff() override {}
    void Pause(int delay_ms) override { clock_ms_ += delay_ms; }
    void WriteConsole(std::string_view) override {}

    ScriptWithPictures script_;
    std::unique_ptr<machine::Machine> machine_;  // large: not on the stack
    Session session_;
    size_t next_ = 0;
    uint8_t shift_flags_ = 0;
    bool ran_out_ = false;
    std::function<void(machine::HostView&)> on_wait_;
    int64_t clock_ms_ = 0;
    int64_t keys_ = 0;
};

// What a live host does once an opened session has played to its end:
// its machine, the picture served and the session recorded become the
// host's own.
void TakeOver(Replay& replay, machine::Machine& machine, Session& session);

// An opened session that ran out on the title screen of the host's program.
// Only a key takes that program on to its key loop: Hold puts one in,
// unlogged, and the played session replaces what it did at the next wait,
// where the host calls TakeOverIfHeld.
class HeldReplay {
  public:
    // program: the host's program state from before the replay ran, which
    // stands until then.
    void Hold(std::unique_ptr<Replay> replay, const std::vector<uint8_t>& program,
              machine::HostView& machine);
    // At a wait: whether a held session took over.
    bool TakeOverIfHeld(machine::Machine& machine, Session& session);
    void Drop() { replay_.reset(); }

  private:
    std::unique_ptr<Replay> replay_;
    std::vector<uint8_t> replayed_program_;  // the program as the session left it
};

}  // namespace host::session
