// The session a host keeps: the key log and the moments to go back to,
// over the machine the host runs the program on. Every host drives it the
// same way, the window, the headless runner and the page alike:
//
//   Attach(machine)              once, before the run
//   StartPicture(name, pcx)      a picture served before the run (a command line's)
//   Key(key, shift_flags)        at a wait, right before the host pushes the key
//   ServePicture(name, pcx)      at a wait, for an opened or dropped picture;
//                                the host then pushes Space
//   Break()                      at a wait, before the host requests the break
//   ShiftAnswered(flags)         each time the host answers the shift flags
//   Undo(), Redo()               at a wait: the screen, the frames and the
//                                program go back, and the log with them
//   Script(prefix), Pictures()   the log as a key script, and its pictures
//
// A host hands the program one key per wait, so the key in flight is the
// one the program handles, and the Shift it reads is that key's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/session/key_log.hpp"
#include "host/session/undo_store.hpp"
#include "machine/machine.hpp"

namespace host::session {

using PcxBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct SessionPicture {
    std::string Name;  // as the script names it: letters, digits, '.', '-', '_'; ends in .pcx
    PcxBytes Pcx;      // what was served
};

class Session {
  public:
    struct Options {
        bool Undo = true;  // keep moments to go back to (a runner that plays a script keeps none)
        size_t UndoBytes = UndoStore::kDefaultMaxBytes;
    };
    Session() : Session(Options{}) {}
    explicit Session(Options options);

    void Attach(machine::Machine& machine) { machine_ = &machine; }

    void StartPicture(std::string_view name, PcxBytes pcx);
    void Key(machine::Keystroke key, uint8_t shift_flags);
    // Serves pcx as "my.pcx" and notes it; the host pushes Space next.
    void ServePicture(std::string_view name, PcxBytes pcx);
    void Break();
    void ShiftAnswered(uint8_t flags);

    bool CanUndo() const;
    bool CanRedo() const { return undo_.CanRedo(); }
    // False, changing nothing, when there is nothing to undo or redo.
    bool Undo();
    bool Redo();
    const UndoStore& Moments() const { return undo_; }

    // The log as a key script; each picture named prefix + its name.
    std::string Script(std::string_view picture_prefix = "") const;
    // The pictures the script names, by number.
    std::vector<SessionPicture> Pictures() const;
    const KeyLog& Log() const { return log_; }

    // The name a picture file gets in a script: its file name's letters,
    // digits, '.', '-' and '_' (others become '_'), a session's own
    // sessionNNNN- prefix left out, ending in .pcx.
    static std::string PictureName(std::string_view file_name);

    static constexpr std::string_view kComment =
        "affine-demo session: affine-demo-headless plays it, affine-demo opens it";

  private:
    Moment Now() const;
    void Restore(const Moment& moment);
    // The number of this picture in the session, added if new.
    uint32_t PictureNumber(std::string_view name, const PcxBytes& pcx);
    // A key goes in: whatever there was to redo goes.
    void Branch();
    TokenCode KeyToken(machine::Keystroke key, uint8_t shift_flags) const;

    Options options_;
    machine::Machine* machine_ = nullptr;
    KeyLog log_;
    UndoStore undo_;
    std::vector<SessionPicture> pictures_;
    bool start_picture_ = false;  // pictures_[0] stands for the title screen's key
    bool moved_back_ = false;     // the log's end has been moved since the last key
    // The key the program handles now, as the log has it.
    struct InFlight {
        bool Valid = false;
        machine::Keystroke Key{};
        TokenCode Token = 0;
    } in_flight_;
};

}  // namespace host::session
