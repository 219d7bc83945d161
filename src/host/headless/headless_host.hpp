// The scripted host: keys come from a parsed key script, one at a time as
// the program asks for them; snapshots are taken when the program next
// waits; time is virtual, so pauses do not sleep.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/explained.hpp"
#include "host/gif_writer.hpp"
#include "host/key_script.hpp"
#include "host/session/session.hpp"
#include "machine/host.hpp"
#include "result/result.hpp"

namespace host::headless {

class HeadlessHost : public machine::Host {
  public:
    // trace may be null; trace_name names it in messages. Snapshots go to
    // out_dir as 001.png, 002.png, ... An output that cannot be written
    // ends the run at once with kOutputFailed (see Finish).
    HeadlessHost(std::vector<ScriptStep> steps, std::filesystem::path out_dir, std::FILE* trace,
                 std::string trace_name = {});

    // The PCX bytes for each of the script's picture names.
    void SetPictures(std::vector<std::string> names, std::vector<session::PcxBytes> pictures);
    // The keys the program has taken, kept as every host keeps them (no
    // moments to go back to: a script has no undo). Attach the machine.
    session::Session& Log() { return session_; }

    void WaitForInput(machine::HostView& machine) override;
    uint8_t ShiftFlags() override;
    void SpeakerOn(int tone_hz) override;
    void SpeakerOff() override;
    void Pause(int delay_ms) override;

    // Records a movie frame each time the program waits for a key (movie may
    // be null: none), on MovieClock's clock. A script presses the title
    // screen's key at once.
    void SetMovie(GifMovie* movie) {
        movie_.reset();
        if (movie != nullptr) {
            movie_.emplace(*movie);
        }
    }

    // Writes the explained state as one JSON line to explain each time the
    // program waits for a key (explain and explainer may be null: none);
    // the explainer must watch the program's transfers.
    void SetExplain(Explainer* explainer, std::FILE* explain, std::string explain_name = {}) {
        explainer_ = explainer;
        explain_ = explain;
        explain_name_ = std::move(explain_name);
    }

    // Call once the program has ended: closes a tone still sounding, writes
    // the exit line and ends the movie. Fails, saying which output and why,
    // when one could not be written, then or during the run; the trace is
    // the caller's to put in place after it.
    result::Result<void> Finish(int exit_code);

    // Exit status when the script runs out while the program waits.
    static constexpr int kScriptExhausted = 2;
    // Exit status when a snapshot, the trace or the movie could not be
    // written (EX_IOERR of sysexits.h).
    static constexpr int kOutputFailed = 74;

  private:
    void TraceTone();
    // A trace line that could not be written fails the output.
    void CheckTrace();
    // Records why and ends the run with kOutputFailed.
    [[noreturn]] void FailOutput(std::string why);

    std::vector<ScriptStep> steps_;
    std::vector<std::string> picture_names_;
    std::vector<session::PcxBytes> pictures_;
    session::Session session_{{.Undo = false}};
    size_t next_ = 0;
    uint8_t shift_flags_ = 0;  // those of the key handed over last
    std::filesystem::path out_dir_;
    int snapshots_ = 0;
    std::FILE* trace_;
    std::string trace_name_;
    result::Result<void> output_error_;  // the first output that failed
    bool finishing_ = false;             // the run is over: nothing to end
    int64_t clock_ms_ = 0;
    int tone_hz_ = 0;  // 0 while the speaker is off
    int64_t tone_start_ms_ = 0;
    std::optional<MovieClock> movie_;
    Explainer* explainer_ = nullptr;
    std::FILE* explain_ = nullptr;
    std::string explain_name_;
    int64_t keys_ = 0;  // keystrokes and break requests delivered
};

}  // namespace host::headless
