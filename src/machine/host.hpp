// What the emulated PC asks of the outside world. A host (the window, the
// headless runner, a test) implements this and hands it to the machine at
// start; nothing of the host's own library leaks through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace machine {

class HostView;

class Host {
  public:
    virtual ~Host() = default;

    // The program waits for a key and the keyboard buffer is empty. Put
    // keystrokes into the machine (HostView::PushKey), request a break
    // (HostView::RequestBreak), or end the run (machine::EndProgram).
    // Returning with nothing delivered is allowed: the machine simply asks
    // again. The view also gives the clock and the picture.
    virtual void WaitForInput(HostView& machine) = 0;

    // The BIOS shift-flag byte as the program reads it now (bit 0 right Shift,
    // bit 1 left Shift): a live keyboard answers with the keys' state at this
    // moment, a scripted host with the flags of the key it handed over last.
    // A host without a keyboard holds no Shift.
    virtual uint8_t ShiftFlags() { return 0; }

    // Speaker and clock.
    virtual void SpeakerOn(int tone_hz) = 0;
    virtual void SpeakerOff() = 0;
    virtual void Pause(int delay_ms) = 0;

    // Text the program writes to its console (the run-time error message).
    virtual void WriteConsole(std::string_view text);

    // The program is busy between two waits for a key: reading its picture
    // file, which may come slowly (the machine calls this before each piece
    // of a read), or in a long computation that gives up its time slice
    // between steps (ReleaseTimeSlice: a transfer does after each row). A
    // host can still hear its user leave meanwhile: it may end the run
    // (machine::EndProgram), as closing a window does; it may show the
    // screen as it stands. It delivers no key and changes nothing of the
    // machine. A host that needs nothing of the kind ignores it.
    virtual void Busy() {}

    // The program opened a file that is neither served nor in directory, in
    // any case of its name; a host may tell its user.
    virtual void FileNotFound(std::string_view /*name*/,
                              const std::filesystem::path& /*directory*/) {}

    // The program opened name and found path, which would not open (why: the
    // system's reason, or what it is instead of a file); a host may tell its
    // user, as of a file not found.
    virtual void FileNotReadable(std::string_view /*name*/, const std::filesystem::path& /*path*/,
                                 std::string_view /*why*/) {}
};

}  // namespace machine
