// The scripted host: keys come from a parsed key script, one at a time as
// the program asks for them; snapshots are taken when the program next
// waits; time is virtual, so pauses do not sleep.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/gif_writer.hpp"
#include "host/headless/key_script.hpp"
#include "machine/host.hpp"

namespace host::headless {

class HeadlessHost : public machine::Host {
  public:
    // trace may be null. Snapshots go to out_dir as 001.png, 002.png, ...
    HeadlessHost(std::vector<ScriptStep> steps, std::filesystem::path out_dir, std::FILE* trace);

    void WaitForInput(machine::HostView& machine) override;
    uint8_t ShiftFlags() override { return shift_flags_; }
    void SpeakerOn(int tone_hz) override;
    void SpeakerOff() override;
    void Pause(int delay_ms) override;

    // Records a movie frame each time the program waits for a key (movie may
    // be null: none). On the movie's clock each key takes kMovieKeyMs on
    // top of the virtual time, so that keys that take none still show, and
    // the last frame stays kMovieEndMs before the movie starts again. A
    // script presses the title screen's key at once; text-mode screens are
    // there to be read, so a run of them lasts at least kMovieTextMs.
    void SetMovie(GifMovie* movie) { movie_ = movie; }
    static constexpr int kMovieKeyMs = 100;
    static constexpr int kMovieEndMs = 2000;
    static constexpr int kMovieTextMs = 3000;

    // Call once the program has ended: closes a tone still sounding, writes
    // the exit line and ends the movie.
    void Finish(int exit_code);

    // Exit status when the script runs out while the program waits.
    static constexpr int kScriptExhausted = 2;

  private:
    void TraceTone();
    int64_t MovieClockMs() const { return clock_ms_ + keys_ * kMovieKeyMs + held_ms_; }
    // Called at each movie frame (text: whether it shows text mode) and at
    // the end: holds the movie's clock when a run of text-mode frames ends
    // before kMovieTextMs.
    void HoldText(bool text);

    std::vector<ScriptStep> steps_;
    size_t next_ = 0;
    uint8_t shift_flags_ = 0;  // those of the key handed over last
    std::filesystem::path out_dir_;
    int snapshots_ = 0;
    std::FILE* trace_;
    int64_t clock_ms_ = 0;
    int tone_hz_ = 0;  // 0 while the speaker is off
    int64_t tone_start_ms_ = 0;
    GifMovie* movie_ = nullptr;
    int64_t keys_ = 0;            // keystrokes and break requests delivered
    int64_t held_ms_ = 0;         // added to the movie's clock by HoldText
    int64_t text_since_ms_ = -1;  // on the movie's clock; -1: not in text mode
};

}  // namespace host::headless
