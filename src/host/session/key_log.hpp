// The key log: the keys the program has taken, as the runner's key script
// names them, repeats folded (Right*40), and the pictures served for it
// (picture NAME). Each run of equal keys takes four bytes, so a million
// keys take at most 4 MB and a session of held keys far less.
//
// The log keeps a live end: the script is what lies before it. Going back
// to an earlier moment moves the end back and keeps what lay beyond it, so
// that going forward again finds it; a key added there drops it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "host/key_script.hpp"

namespace host::session {

class KeyLog {
  public:
    // A place in the log: the runs before Run, and the first Taken keys of
    // that run.
    struct Position {
        size_t Run = 0;
        uint32_t Taken = 0;
        bool operator==(const Position&) const = default;
    };

    void Add(TokenCode token);
    void AddBreak();
    // The picture of this number (the caller keeps the names).
    void AddPicture(uint32_t picture);

    // Takes back the last key added (its run shrinks or goes).
    void DropLast();

    Position End() const { return end_; }
    // Moves the live end to a place that the log has held (before or
    // beyond the end, on the same line of keys).
    void MoveEnd(Position end) { end_ = end; }

    // Keys, breaks and pictures before the end.
    size_t Steps() const;
    // The highest picture number before the end, plus one.
    uint32_t PicturesUsed() const;

    // The script up to the end: a first comment line, then tokens with
    // spaces between, lines broken before 72 columns. picture_name gives
    // the name that a picture's number has in the script.
    std::string Script(std::string_view comment,
                       const std::function<std::string(uint32_t)>& picture_name) const;

    // The memory the runs take, beyond the log itself.
    size_t MemoryBytes() const;

    // A run holds at most this many keys; more start another. Pictures
    // are numbered below it too.
    static constexpr uint32_t kMaxRun = (1u << 23) - 1;

  private:
    // A run is one word: its kind (a token code, kBreak or kPicture) in
    // the high 9 bits, its count (a picture's: its number) in the low 23.
    enum Kind : uint32_t { kBreak = 256, kPicture = 257 };
    static uint32_t KindOf(uint32_t run) { return run >> 23; }
    static uint32_t CountOf(uint32_t run) { return run & kMaxRun; }
    static uint32_t Pack(uint32_t kind, uint32_t count) { return kind << 23 | count; }
    // f(kind, count) for each run before the end, the last one cut there.
    template <typename F>
    void ForEachRun(F&& f) const;
    // Drops what lies beyond the end, then adds one of kind: to the last
    // run when fold and it is of that kind, else as a run of its own.
    void Append(uint32_t kind, uint32_t count, bool fold);

    std::deque<uint32_t> runs_;  // a deque: no spare half as a growing vector keeps
    Position end_;
};

}  // namespace host::session
