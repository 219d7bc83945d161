/*
 * Keeps a key sequence as packed runs and reads it back as counts or script text. Additions go
 * through Append, which cuts the log at the end, extends or adds a run and sets the end anew.
 * Steps, PicturesUsed and Script walk the runs through ForEachRun, so they see nothing beyond the
 * end.
 */
#include "host/session/key_log.hpp"

namespace host::session {

void KeyLog::Append(uint32_t kind, uint32_t count, bool fold) {
    // What lies beyond the end goes: the end run keeps what it had taken.
    runs_.resize(end_.Run + (end_.Taken > 0 ? 1 : 0));
    // With a run Right*40 and the end 25 keys into it, the run becomes Right*25 before the new key
    // goes in.
    if (end_.Taken > 0) {
        runs_.back() = Pack(KindOf(runs_.back()), end_.Taken);
    }
    // The count sits in the low bits, so ++ adds one key; the kMaxRun test keeps it from carrying
    // into the kind.
    if (fold && !runs_.empty() && KindOf(runs_.back()) == kind && CountOf(runs_.back()) < kMaxRun) {
        ++runs_.back();
    } else {
        runs_.push_back(Pack(kind, count));
    }
    // A run of keys may grow yet: the end stays inside it, so that a place
    // taken now still means the keys up to now. A picture is a run of its own.
    end_ = kind == kPicture ? Position{runs_.size(), 0}
                            : Position{runs_.size() - 1, CountOf(runs_.back())};
}

void KeyLog::DropLast() {
    runs_.resize(end_.Run + (end_.Taken > 0 ? 1 : 0));
    if (runs_.empty()) {
        return;
    }
    // A picture's low bits are its number, not a count, so its run goes whole.
    if (KindOf(runs_.back()) != kPicture && CountOf(runs_.back()) > 1) {
        --runs_.back();
        end_ = {runs_.size() - 1, CountOf(runs_.back())};
        return;
    }
    runs_.pop_back();
    end_ = runs_.empty() || KindOf(runs_.back()) == kPicture
               ? Position{runs_.size(), 0}
               : Position{runs_.size() - 1, CountOf(runs_.back())};
}

template <typename F>
void KeyLog::ForEachRun(F&& f) const {
    for (size_t r = 0; r < end_.Run && r < runs_.size(); ++r) {
        f(KindOf(runs_[r]), CountOf(runs_[r]));
    }
    if (end_.Taken > 0 && end_.Run < runs_.size()) {
        f(KindOf(runs_[end_.Run]), end_.Taken);
    }
}

void KeyLog::Add(TokenCode token) {
    Append(token, 1, true);
}

void KeyLog::AddBreak() {
    Append(kBreak, 1, true);
}

void KeyLog::AddPicture(uint32_t picture) {
    Append(kPicture, picture, false);
}

size_t KeyLog::Steps() const {
    size_t steps = 0;
    ForEachRun([&](uint32_t kind, uint32_t count) { steps += kind == kPicture ? 1 : count; });
    return steps;
}

uint32_t KeyLog::PicturesUsed() const {
    uint32_t used = 0;
    ForEachRun([&](uint32_t kind, uint32_t count) {
        if (kind == kPicture) {
            used = count + 1;
        }
    });
    return used;
}

std::string KeyLog::Script(std::string_view comment,
                           const std::function<std::string(uint32_t)>& picture_name) const {
    constexpr size_t kLineWidth = 72;
    std::string out = "# ";
    out += comment;
    out += '\n';
    size_t line_start = out.size();
    auto put = [&](const std::string& token) {
        // The 1 is the space before the token: after 60 columns, 11 characters still fit (72) and
        // 12 start a new line. A token too long for any line stands alone, as an empty line is
        // never broken.
        if (out.size() > line_start && out.size() - line_start + 1 + token.size() > kLineWidth) {
            out += '\n';
            line_start = out.size();
        } else if (out.size() > line_start) {
            out += ' ';
        }
        out += token;
    };
    ForEachRun([&](uint32_t kind, uint32_t count) {
        if (kind == kPicture) {
            put("picture " + picture_name(count));
            return;
        }
        std::string token(kind == kBreak ? std::string_view("Break")
                                         : TokenText(static_cast<TokenCode>(kind)));
        if (count > 1) {
            token += '*' + std::to_string(count);
        }
        put(token);
    });
    if (out.size() > line_start) {
        out += '\n';
    }
    return out;
}

size_t KeyLog::MemoryBytes() const {
    // A deque holds its words in blocks of 512 bytes and a map of them.
    constexpr size_t kBlock = 512;
    // Rounds up to whole blocks: 129 runs are 516 bytes and take two.
    const size_t blocks = (runs_.size() * sizeof(uint32_t) + kBlock - 1) / kBlock;
    return blocks * (kBlock + sizeof(void*));
}

}  // namespace host::session
