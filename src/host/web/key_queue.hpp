// The keys the page has typed that the program has not taken yet, held as
// a PC's keyboard buffer holds them: a fixed number, in order, and a key
// that finds the buffer full is dropped, as the PC drops it. The program
// gets the keys a keyboard would have given it; keys typed far faster
// than the program takes them (a held key's repeat during a long
// transfer) cannot pile up minutes of work behind the screen.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "machine/keyboard.hpp"

namespace host::web {

struct QueuedKey {
    machine::Keystroke Key;
    uint8_t ShiftFlags;  // the Shift keys held as it went down (BIOS bits)
    // Not a key but one of the host's own actions (a picture, an undo or a
    // redo, a session to play), waiting its turn among the keys: the host
    // keeps what it needs; 0 for a key.
    uint8_t Action = 0;
};

class KeyQueue {
  public:
    explicit KeyQueue(int capacity) : capacity_(capacity) {}

    // A key typed: false when the buffer is full and the key is dropped.
    bool Push(QueuedKey key);
    // A key of the page's own, not typed (the Space that shows a picture
    // just opened): it goes in however full the buffer is, since no
    // keyboard would have refused the user's open.
    void PushAlways(QueuedKey key) { keys_.push_back(key); }
    // The oldest key, none when the buffer is empty.
    std::optional<QueuedKey> Pop();
    void Clear() { keys_.clear(); }

    int Size() const { return static_cast<int>(keys_.size()); }
    // The keys Push has dropped since the queue was made.
    int Dropped() const { return dropped_; }

  private:
    int capacity_;
    std::deque<QueuedKey> keys_;
    int dropped_ = 0;
};

}  // namespace host::web
