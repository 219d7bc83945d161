/*
 * Plays a script by answering the program's waits for input. Run resets the program and starts the
 * machine; each wait arrives in WaitForInput, which hands over one key, break or picture until the
 * steps run out, then ends the program. TakeOver moves the result to the host, and HeldReplay
 * delays that until the host's program has left its title screen.
 */
#include "host/session/replay.hpp"

#include <utility>

#include "control/control.hpp"
#include "machine/host_view.hpp"
#include "machine/keyboard_layout.hpp"
#include "machine/pc.hpp"

namespace host::session {

std::string ReplayEnd::Problem() const {
    if (!RanOut) {
        return "the session ends the program (exit status " + std::to_string(ExitCode) +
               ") at its step " + std::to_string(Steps) + ": there is nothing to go on from";
    }
    if (!InKeyLoop) {
        return "the session never leaves the title screen";
    }
    return "";
}

Replay::Replay(ScriptWithPictures script, const std::filesystem::path& directory,
               Session::Options options)
    : script_(std::move(script)),
      machine_(std::make_unique<machine::Machine>(static_cast<machine::Host&>(*this), directory)),
      session_(options) {
    session_.Attach(*machine_);
}

void HandStep(const ScriptStep& step, const std::vector<std::string>& picture_names,
              const std::vector<PcxBytes>& pictures, Session& session, machine::HostView& machine,
              uint8_t& shift_flags) {
    switch (step.Type) {
        case ScriptStep::Kind::Break:
            session.Break();
            machine.RequestBreak();
            break;
        case ScriptStep::Kind::Key:
            // Logged before the push, since session.Key may save an undo point, which has to show
            // the moment before this key.
            session.Key(step.Key, step.ShiftFlags);
            shift_flags = step.ShiftFlags;
            machine.PushKey(step.Key);
            break;
        case ScriptStep::Kind::Picture:
            session.ServePicture(picture_names.at(step.Picture), pictures.at(step.Picture));
            shift_flags = 0;
            machine.PushKey(*machine::KeystrokeOf(machine::Key::Space, {}));
            break;
        case ScriptStep::Kind::Snap:
            break;
    }
}

ReplayEnd Replay::Run() {
    control::ResetProgram();
    const int exit_code = machine::Run(*machine_, [] { control::RunProgram(); });
    return ReplayEnd{ran_out_, control::InKeyLoop, exit_code, next_};
}

void Replay::WaitForInput(machine::HostView& machine) {
    if (on_wait_) {
        on_wait_(machine);
    }
    // A Snap gives the program no input, so the loop goes on past it within the same wait: Snap,
    // Snap, Key leaves next_ at 3 and adds one to keys_.
    while (next_ < script_.Steps.size()) {
        const ScriptStep& step = script_.Steps[next_++];
        switch (step.Type) {
            case ScriptStep::Kind::Snap:
                break;
            default:
                HandStep(step, script_.PictureNames, script_.Pictures, session_, machine,
                         shift_flags_);
                ++keys_;
                return;
        }
    }
    // The program may also exit with 0 by itself; this flag tells Run that the script ran out
    // instead.
    ran_out_ = true;
    machine::EndProgram(0);
}

void TakeOver(Replay& replay, machine::Machine& machine, Session& session) {
    machine.RestoreState(replay.Machine().SaveState());
    machine.Files().Serve(replay.Machine().Files().ServedNow());
    session = std::move(replay.Recorded());
    // The session was attached to the replay's machine, which goes with the replay; from here on
    // it has to work on the host's.
    session.Attach(machine);
}

void HeldReplay::Hold(std::unique_ptr<Replay> replay, const std::vector<uint8_t>& program,
                      machine::HostView& machine) {
    // The replay left its result in the global program state, so it is saved before the host's own
    // state overwrites it.
    replayed_program_ = control::SaveProgramState();
    replay_ = std::move(replay);
    control::RestoreProgramState(program);
    machine.PushKey(*machine::KeystrokeOf(machine::Key::KeyX, {}));
}

bool HeldReplay::TakeOverIfHeld(machine::Machine& machine, Session& session) {
    if (!replay_) {
        return false;
    }
    // The title screen has gone: the played session takes over.
    control::RestoreProgramState(replayed_program_);
    TakeOver(*replay_, machine, session);
    replay_.reset();
    return true;
}

// Tells the session which flags the program reads, so that it can replace the token logged for an
// extended key when they give another one.
uint8_t Replay::ShiftFlags() {
    session_.ShiftAnswered(shift_flags_);
    return shift_flags_;
}

}  // namespace host::session
