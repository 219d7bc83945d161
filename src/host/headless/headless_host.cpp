/*
 * Plays a prepared list of steps to the running program, standing in for its keyboard and speaker,
 * on a clock that moves only when the program pauses. At a wait for input the explained state and
 * the movie frame are written first, then the snapshots due are taken, and one other step is
 * handed to the session. An output failure is kept in output_error_ and ends the run. Finish,
 * called after the run, closes what is still open and returns that failure.
 */
#include "host/headless/headless_host.hpp"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <utility>

#include "control/control.hpp"
#include "host/explained_text.hpp"
#include "host/png_writer.hpp"
#include "host/session/replay.hpp"
#include "machine/host_view.hpp"
#include "machine/pc.hpp"
#include "machine/screen.hpp"

namespace host::headless {

HeadlessHost::HeadlessHost(std::vector<ScriptStep> steps, std::filesystem::path out_dir,
                           std::FILE* trace, std::string trace_name)
    : steps_(std::move(steps)),
      out_dir_(std::move(out_dir)),
      trace_(trace),
      trace_name_(std::move(trace_name)) {}

void HeadlessHost::SetPictures(std::vector<std::string> names,
                               std::vector<session::PcxBytes> pictures) {
    picture_names_ = std::move(names);
    pictures_ = std::move(pictures);
}

uint8_t HeadlessHost::ShiftFlags() {
    session_.ShiftAnswered(shift_flags_);
    return shift_flags_;
}

void HeadlessHost::WaitForInput(machine::HostView& machine) {
    if (explainer_ != nullptr && explain_ != nullptr) {
        const std::string line = ExplainedJson(explainer_->Update(control::CurrentStatus()));
        std::fprintf(explain_, "%s\n", line.c_str());
        if (std::ferror(explain_) != 0) {
            FailOutput("--explain: " + explain_name_ + ": " + std::strerror(errno));
        }
    }
    if (movie_) {
        machine::Screen screen;
        machine.Render(screen, machine::BlinkPhase::Visible);
        movie_->Frame(screen, clock_ms_, keys_);
        if (!movie_->Movie().Status()) {
            FailOutput("--movie: " + movie_->Movie().Status().Error());
        }
    }
    // Snapshots do not end the wait, so two snap steps before a key give two files of the same
    // screen. next_ moves on before the step is handled, so no step is taken twice.
    while (next_ < steps_.size()) {
        const ScriptStep& step = steps_[next_++];
        switch (step.Type) {
            case ScriptStep::Kind::Snap: {
                machine::Screen screen;
                machine.Render(screen, machine::BlinkPhase::Visible);
                // Large enough for any count: ten digits, ".png" and the terminator take 15 bytes.
                char name[16];
                std::snprintf(name, sizeof name, "%03d.png", ++snapshots_);
                const result::Result<void> written = WritePalettePng(screen, out_dir_ / name);
                if (!written) {
                    FailOutput("snapshot " + written.Error());
                }
                break;
            }
            default:
                session::HandStep(step, picture_names_, pictures_, session_, machine, shift_flags_);
                ++keys_;
                return;
        }
    }
    machine::EndProgram(kScriptExhausted);
}

void HeadlessHost::FailOutput(std::string why) {
    output_error_ = result::Fail(std::move(why));
    machine::EndProgram(kOutputFailed);
}

void HeadlessHost::SpeakerOn(int tone_hz) {
    // A new tone ends the one still sounding: 440 Hz, a pause of 100 ms, then 880 Hz traces "tone
    // 440 100".
    if (tone_hz_ != 0) {
        TraceTone();
    }
    tone_hz_ = tone_hz;
    tone_start_ms_ = clock_ms_;
}

void HeadlessHost::SpeakerOff() {
    if (tone_hz_ != 0) {
        TraceTone();
    }
    tone_hz_ = 0;
}

void HeadlessHost::Pause(int delay_ms) {
    clock_ms_ += delay_ms;
}

void HeadlessHost::TraceTone() {
    if (trace_ != nullptr) {
        std::fprintf(trace_, "tone %d %" PRId64 "\n", tone_hz_, clock_ms_ - tone_start_ms_);
        CheckTrace();
    }
}

void HeadlessHost::CheckTrace() {
    // Keeps the first failure: a later one must not replace its message. trace_ must not be null
    // here.
    if (std::ferror(trace_) == 0 || !output_error_) {
        return;
    }
    const std::string why = "--trace: " + trace_name_ + ": " + std::strerror(errno);
    if (finishing_) {
        output_error_ = result::Fail(why);
    } else {
        FailOutput(why);
    }
}

result::Result<void> HeadlessHost::Finish(int exit_code) {
    // Set before SpeakerOff, whose tone line can fail: CheckTrace then records the error instead
    // of ending a program that is already over.
    finishing_ = true;
    if (!output_error_) {
        return output_error_;
    }
    SpeakerOff();
    if (trace_ != nullptr) {
        std::fprintf(trace_, "exit %d\n", exit_code);
        // Buffered lines may reach the file only now, so the flush comes before the error check.
        std::fflush(trace_);
        CheckTrace();
    }
    if (explain_ != nullptr) {
        std::fflush(explain_);
    }
    if (movie_ && output_error_) {
        if (const result::Result<void>& finished = movie_->Finish(clock_ms_, keys_); !finished) {
            output_error_ = result::Fail("--movie: " + finished.Error());
        }
    }
    return output_error_;
}

}  // namespace host::headless
