#include "host/session/session.hpp"

#include <algorithm>
#include <utility>

#include "control/control.hpp"

namespace host::session {

namespace {

constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kSpace = 0x20;

// A keystroke that no token names (Ctrl or Alt with a key) is one that the
// key loop only redraws for: it acts on Enter, Esc and Space and on the
// arrows, PgUp and PgDn, all of which have names. Any other character key
// does the same.
TokenCode RedrawOnly() {
    static const TokenCode x = *TokenOfCharacter('x');
    return x;
}

bool IsPictureChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

}  // namespace

Session::Session(Options options) : options_(options), undo_(options.UndoBytes) {}

std::string Session::PictureName(std::string_view file_name) {
    std::string name;
    for (const char c : file_name) {
        name += IsPictureChar(c) ? c : '_';
    }
    // A saved session's pictures are sessionNNNN-NAME: saved again, NAME.
    if (name.size() > 12 && name.compare(0, 7, "session") == 0 &&
        std::all_of(name.begin() + 7, name.begin() + 11,
                    [](char c) { return c >= '0' && c <= '9'; }) &&
        name[11] == '-') {
        name.erase(0, 12);
    }
    name.erase(0, name.find_first_not_of('.'));
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    if (name.empty()) {
        name = "picture";
    }
    return name + ".pcx";
}

uint32_t Session::PictureNumber(std::string_view file_name, const PcxBytes& pcx) {
    const std::string wanted = PictureName(file_name);
    std::string name = wanted;
    for (int n = 2;; ++n) {
        bool taken = false;
        for (size_t i = 0; i < pictures_.size(); ++i) {
            if (*pictures_[i].Pcx == *pcx) {
                return static_cast<uint32_t>(i);  // the same picture again: the same file
            }
            taken |= pictures_[i].Name == name;
        }
        if (!taken) {
            break;
        }
        name = wanted.substr(0, wanted.size() - 4) + "-" + std::to_string(n) + ".pcx";
    }
    pictures_.push_back({name, pcx});
    return static_cast<uint32_t>(pictures_.size() - 1);
}

void Session::Branch() {
    undo_.Branch();
    if (moved_back_) {
        // Pictures that only the dropped keys named go with them.
        pictures_.resize(std::min(pictures_.size(), static_cast<size_t>(log_.PicturesUsed())));
        moved_back_ = false;
    }
}

TokenCode Session::KeyToken(machine::Keystroke key, uint8_t shift_flags) const {
    return TokenOf(key, shift_flags).value_or(RedrawOnly());
}

void Session::StartPicture(std::string_view name, PcxBytes pcx) {
    pictures_.clear();
    PictureNumber(name, pcx);
    start_picture_ = true;
}

void Session::Key(machine::Keystroke key, uint8_t shift_flags) {
    Branch();
    const control::Status status = control::CurrentStatus();
    if (status.InKeyLoop) {
        if (options_.Undo && ((key.Char == kEnter && status.SourceFixed) || key.Char == kSpace)) {
            undo_.AddPoint(Now());
        }
        in_flight_ = {true, key, KeyToken(key, shift_flags)};
        log_.Add(in_flight_.Token);
        return;
    }
    // The title screen takes any key and reads no Shift; an extended key's
    // scan code is then the first character that the key loop reads.
    in_flight_.Valid = false;
    if (start_picture_) {
        // A picture served from the start is shown by the key that leaves
        // the title screen: in a script, picture NAME does both.
        start_picture_ = false;
        log_.AddPicture(0);
    } else if (const auto token = TokenOf(key, shift_flags)) {
        log_.Add(*token);
        return;
    } else {
        log_.Add(RedrawOnly());
    }
    if (key.Char == 0) {
        log_.Add(TokenOfCharacter(key.Scan).value_or(RedrawOnly()));
    }
}

void Session::ServePicture(std::string_view name, PcxBytes pcx) {
    Branch();
    const control::Status status = control::CurrentStatus();
    if (status.InKeyLoop && options_.Undo) {
        undo_.AddPoint(Now());
    }
    if (!status.InKeyLoop && start_picture_) {
        // The title screen has not shown the first picture: this one replaces it.
        start_picture_ = false;
        pictures_.clear();
    }
    in_flight_.Valid = false;
    const uint32_t number = PictureNumber(name, pcx);
    machine_->Files().Serve({kServedName, std::move(pcx)});
    log_.AddPicture(number);
}

void Session::Break() {
    Branch();
    in_flight_.Valid = false;
    log_.AddBreak();
}

void Session::ShiftAnswered(uint8_t flags) {
    if (!in_flight_.Valid || in_flight_.Key.Char != 0) {
        return;
    }
    const TokenCode token = KeyToken(in_flight_.Key, flags);
    if (token != in_flight_.Token) {
        log_.DropLast();
        log_.Add(token);
        in_flight_.Token = token;
    }
}

Moment Session::Now() const {
    return Moment{machine_->SaveState(), control::SaveProgramState(), machine_->Files().ServedNow(),
                  log_.End()};
}

void Session::Restore(const Moment& moment) {
    machine_->RestoreState(moment.Machine);
    control::RestoreProgramState(moment.Program);
    machine_->Files().Serve(moment.Served);
    log_.MoveEnd(moment.Log);
    in_flight_.Valid = false;
    moved_back_ = true;
}

bool Session::CanUndo() const {
    return undo_.CanUndo() && control::InKeyLoop;
}

bool Session::Undo() {
    if (!CanUndo()) {
        return false;
    }
    Restore(*undo_.Undo([this] { return Now(); }));
    return true;
}

bool Session::Redo() {
    std::optional<Moment> moment = undo_.Redo();
    if (!moment) {
        return false;
    }
    Restore(*moment);
    return true;
}

std::string Session::Script(std::string_view picture_prefix) const {
    return log_.Script(kComment, [&](uint32_t number) {
        return std::string(picture_prefix) + pictures_[number].Name;
    });
}

std::vector<SessionPicture> Session::Pictures() const {
    const size_t used = std::min(pictures_.size(), static_cast<size_t>(log_.PicturesUsed()));
    return {pictures_.begin(), pictures_.begin() + static_cast<std::ptrdiff_t>(used)};
}

}  // namespace host::session
