// The wait of the key reader: clock, present, events, sleep. See
// sdl_host.hpp for how the pieces meet.
#include "host/sdl/sdl_host.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "host/sdl/key_map.hpp"
#include "host/sdl/screenshot.hpp"
#include "host/sdl/status_title.hpp"
#include "host/served_picture.hpp"
#include "machine/keyboard_layout.hpp"
#include "machine/pc.hpp"

namespace host::sdl {

namespace {

constexpr Uint64 kTitleNoteMs = 3000;

void LogTiming(bool on, const char* what, int detail = -1) {
    if (!on) {
        return;
    }
    if (detail >= 0) {
        std::fprintf(stderr, "affine-demo: timing %s %.6f %d\n", what, MonotonicSeconds(), detail);
    } else {
        std::fprintf(stderr, "affine-demo: timing %s %.6f\n", what, MonotonicSeconds());
    }
}

}  // namespace

double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Options OptionsFromEnvironment() {
    Options options;
    if (const char* scale = std::getenv("AFFINE_DEMO_SCALE"); scale != nullptr && *scale != 0) {
        char* end = nullptr;
        const long n = std::strtol(scale, &end, 10);
        if (*end == 0 && n >= 1 && n <= 16) {
            options.WindowScale = static_cast<int>(n);
        } else {
            std::fprintf(stderr, "affine-demo: ignoring AFFINE_DEMO_SCALE=%s (want 1 to 16)\n",
                         scale);
        }
    }
    if (const char* timing = std::getenv("AFFINE_DEMO_TIMING"); timing != nullptr) {
        options.Timing = std::string(timing) == "1";
    }
    return options;
}

SdlHost::SdlHost(const Options& options)
    : options_(options), window_(options.WindowScale), start_ticks_(SDL_GetTicks64()) {}

void SdlHost::SyncClock(machine::HostView& machine) {
    // Pauses advance the machine's clock too; it never goes back.
    machine.AdvanceClockTo(static_cast<int64_t>(SDL_GetTicks64() - start_ticks_));
}

void SdlHost::Present(machine::HostView& machine) {
    machine.Render(screen_, machine::BlinkPhase::FromClock);
    if (window_.Show(screen_)) {
        LogTiming(options_.Timing, shown_once_ ? "present" : "first-present");
        shown_once_ = true;
    }
}

int SdlHost::WaitTimeout(const machine::HostView& machine) const {
    int timeout = -1;
    if (const int64_t next_ms = machine.NextChangeMs(); next_ms >= 0) {
        timeout = static_cast<int>(std::max<int64_t>(1, next_ms - machine.ClockMs()));
    }
    if (const int poll = window_.PollWithinMs(); poll >= 0) {
        timeout = timeout < 0 ? poll : std::min(timeout, poll);
    }
    if (const int rest = audio_.RestInMs(); rest >= 0) {
        timeout = timeout < 0 ? rest : std::min(timeout, rest);
    }
    if (title_until_ticks_ != 0) {
        const Uint64 now = SDL_GetTicks64();
        const int left = now >= title_until_ticks_ ? 1 : static_cast<int>(title_until_ticks_ - now);
        timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    return timeout;
}

void SdlHost::WaitForInput(machine::HostView& machine) {
    for (;;) {
        SyncClock(machine);
        Present(machine);
        if (title_until_ticks_ != 0 && SDL_GetTicks64() >= title_until_ticks_) {
            title_until_ticks_ = 0;
            title_.clear();
        }
        if (title_until_ticks_ == 0) {
            // What the next key does, once the keys so far are handled.
            std::string title = missing_name_.empty() ? StatusTitle(control::CurrentStatus())
                                                      : NoPictureTitle(missing_name_, missing_in_,
                                                                       control::CurrentStatus());
            if (title != title_) {
                window_.SetTitle(title.c_str());
                title_ = std::move(title);
            }
        }
        bool delivered = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            delivered |= HandleEvent(machine, event);
        }
        if (delivered) {
            idle_logged_ = false;
            return;
        }
        audio_.Rest();
        if (!idle_logged_) {
            // Every key so far is handled and its picture shown.
            LogTiming(options_.Timing, "idle");
            idle_logged_ = true;
        }
        if (SDL_WaitEventTimeout(&event, WaitTimeout(machine)) && HandleEvent(machine, event)) {
            // Take whatever came with it as well, in order.
            while (SDL_PollEvent(&event)) {
                HandleEvent(machine, event);
            }
            idle_logged_ = false;
            return;
        }
    }
}

bool SdlHost::HandleEvent(machine::HostView& machine, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // Closing the window ends the program as Esc does, but without
            // the switch to text mode: there is nothing left to show it.
            machine::EndProgram(0);
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                machine::EndProgram(0);
            }
            window_.HandleWindowEvent(event);
            return false;
        case SDL_KEYDOWN:
            return HandleKeyDown(machine, event.key);
        case SDL_DROPFILE: {
            const bool shown = HandleDrop(machine, event.drop.file);
            SDL_free(event.drop.file);
            return shown;
        }
        case SDL_DROPTEXT:
            SDL_free(event.drop.file);
            return false;
        default:
            window_.HandleWindowEvent(event);
            return false;
    }
}

bool SdlHost::HandleKeyDown(machine::HostView& machine, const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    const Uint16 mod = key.keysym.mod;
    switch (WindowKeyOf(code, mod)) {
        case WindowKey::ToggleFullscreen:
            if (key.repeat == 0) {
                window_.ToggleFullscreen();
            }
            return false;
        case WindowKey::Screenshot:
            if (key.repeat == 0) {
                Screenshot(machine);
            }
            return false;
        case WindowKey::ToggleScaling:
            if (key.repeat == 0) {
                window_.ToggleScaling();
                NoteInTitle(window_.Scaling() == ScaleMode::Sharp
                                ? "affine-demo - sharp scaling"
                                : "affine-demo - scaled by whole numbers");
            }
            return false;
        case WindowKey::Break:
            if (key.repeat != 0) {
                return false;
            }
            LogTiming(options_.Timing, "break");
            machine.RequestBreak();
            return true;
        case WindowKey::None:
            break;
    }
    const auto keystroke = KeystrokeOf(code, mod);
    if (!keystroke) {
        return false;
    }
    LogTiming(options_.Timing, "key", code);
    if (keystroke->Char == ' ') {
        // Space loads the picture again; if it is still missing, the
        // program says so anew before the next wait.
        missing_name_.clear();
    }
    machine.PushKey(*keystroke);
    return true;
}

bool SdlHost::HandleDrop(machine::HostView& machine, const char* file) {
    if (drop_files_ == nullptr || file == nullptr) {
        return false;
    }
    const result::Result<void> served = ServePicture(*drop_files_, file);
    if (!served) {
        std::fprintf(stderr, "affine-demo: %s: %s\n", file, served.Error().c_str());
        const std::string name = std::filesystem::path(file).filename().string();
        NoteInTitle("affine-demo - cannot show " + name + ": " + served.Error());
        return false;
    }
    LogTiming(options_.Timing, "drop");
    missing_name_.clear();
    // Space loads the picture again; on the title screen it leaves for the
    // picture as any key does.
    machine.PushKey(*machine::KeystrokeOf(machine::Key::Space, {}));
    return true;
}

void SdlHost::NoteInTitle(const std::string& note) {
    window_.SetTitle(note.c_str());
    title_until_ticks_ = SDL_GetTicks64() + kTitleNoteMs;
}

void SdlHost::FileNotFound(std::string_view name, const std::filesystem::path& directory) {
    std::error_code ec;
    std::filesystem::path where = std::filesystem::absolute(directory, ec);
    where = (ec ? directory : where).lexically_normal();
    if (where.has_relative_path() && !where.has_filename()) {
        where = where.parent_path();  // no trailing slash from "."
    }
    missing_name_ = name;
    missing_in_ = where;
    if (told_no_picture_) {
        return;
    }
    told_no_picture_ = true;
    std::fprintf(stderr,
                 "affine-demo: no picture: %.*s is not in %s (name one: affine-demo PICTURE, or "
                 "drop one on the window)\n",
                 static_cast<int>(name.size()), name.data(), where.c_str());
}

void SdlHost::Screenshot(const machine::HostView& machine) {
    machine::Screen shot;
    machine.Render(shot, machine::BlinkPhase::Visible);
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    const std::filesystem::path folder = PicturesFolder(std::getenv, ec ? "." : current);
    const ScreenshotResult saved = SaveScreenshot(shot, folder, next_capture_);
    std::string said;
    std::string note;
    if (!saved.Written.empty()) {
        said = "screenshot saved as " + saved.Written[0].string();
        note = "affine-demo - saved " + saved.Written[0].string();
        if (saved.Written.size() > 1) {
            said += " and " + saved.Written[1].string() + " (at 4:3)";
            note += " and " + saved.Written[1].filename().string() + " (4:3)";
        } else if (!saved.Error.empty()) {
            said += "; the 4:3 copy not: " + saved.Error;
        }
    } else {
        said = "screenshot not saved: " + saved.Error;
        note = "affine-demo - " + said;
    }
    std::fprintf(stderr, "affine-demo: %s\n", said.c_str());
    NoteInTitle(note);
}

uint8_t SdlHost::ShiftFlags() {
    // The keys' state as it is now. Pumping only queues the events; the
    // next wait delivers them in order.
    SDL_PumpEvents();
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    return static_cast<uint8_t>((keys[SDL_SCANCODE_LSHIFT] ? machine::kLeftShiftFlag : 0) |
                                (keys[SDL_SCANCODE_RSHIFT] ? machine::kRightShiftFlag : 0));
}

void SdlHost::SpeakerOn(int tone_hz) {
    audio_.SpeakerOn(tone_hz);
}

void SdlHost::SpeakerOff() {
    audio_.SpeakerOff();
}

void SdlHost::Pause(int delay_ms) {
    audio_.Pause(delay_ms);
}

}  // namespace host::sdl
