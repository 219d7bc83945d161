// Moments of a session to go back to, for undo and redo: the machine's and
// the program's state as bytes, what was served as my.pcx, and the key
// log's end, each taken while the program waits for a key.
//
// Why copies and not a replay: putting a moment back costs the same at any
// length of session (a few hundred kilobytes copied, well under a
// millisecond), while re-running the program from its start, exact as it
// would be, costs every transfer and picture load of the session again.
// The copies are kept in chunks of 4 KiB, and a chunk alike in the moment
// before is shared, not copied: a transfer changes a few rows of the
// screen, so a moment takes tens of kilobytes, not the whole display
// memory. Past kDefaultMaxBytes the oldest moments go.
//
// The moments are points (each taken before a transfer or a picture load)
// and, once the live state has been left for one of them, that live state
// too, so that redo comes back to it. A new key at any moment drops what
// lies after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "host/session/key_log.hpp"
#include "machine/dos_files.hpp"

namespace host::session {

// One moment, whole.
struct Moment {
    std::vector<uint8_t> Machine;  // machine::Machine::SaveState
    std::vector<uint8_t> Program;  // control::SaveProgramState
    machine::DosFiles::ServedFile Served;
    KeyLog::Position Log;
};

class UndoStore {
  public:
    static constexpr size_t kDefaultMaxBytes = size_t{256} << 20;
    static constexpr size_t kChunkBytes = 4096;

    explicit UndoStore(size_t max_bytes = kDefaultMaxBytes);

    // A point: the moment before a transfer or a picture load.
    void AddPoint(const Moment& now);
    // A key goes in at the moment the session stands at: what lies after it
    // goes.
    void Branch();

    bool CanUndo() const { return current_ > 0; }
    bool CanRedo() const { return top_.has_value() && current_ < points_.size(); }
    // The moment to go back to, none when there is none. now gives the live
    // moment, asked for when the live state is left.
    template <typename Now>
    std::optional<Moment> Undo(Now&& now) {
        if (!CanUndo()) {
            return std::nullopt;
        }
        if (!top_) {
            top_ = Keep(now());
        }
        return Load(points_[--current_]);
    }
    std::optional<Moment> Redo();

    size_t Points() const { return points_.size(); }
    // How many undos from here, and redos.
    size_t UndoSteps() const { return current_; }
    size_t RedoSteps() const { return top_ ? points_.size() - current_ : 0; }
    // What the chunks take, each counted once.
    size_t MemoryBytes() const { return *bytes_; }

  private:
    struct Chunk {
        std::vector<uint8_t> Bytes;
        std::shared_ptr<size_t> Total;
        Chunk(std::vector<uint8_t> bytes, std::shared_ptr<size_t> total);
        ~Chunk();
        Chunk(const Chunk&) = delete;
        Chunk& operator=(const Chunk&) = delete;
    };
    using Blob = std::vector<std::shared_ptr<const Chunk>>;
    struct Kept {
        Blob Machine;
        Blob Program;
        machine::DosFiles::ServedFile Served;
        KeyLog::Position Log;
    };

    // Chunks of bytes, those alike in like (the latest kept) shared.
    Blob Split(const std::vector<uint8_t>& bytes, const Blob* like);
    static std::vector<uint8_t> Join(const Blob& blob);
    Kept Keep(const Moment& moment);
    static Moment Load(const Kept& kept);
    const Kept* Latest() const;

    size_t max_bytes_;
    std::shared_ptr<size_t> bytes_ = std::make_shared<size_t>(0);
    std::deque<Kept> points_;
    std::optional<Kept> top_;  // the live moment that undo left, while there is one
    size_t current_ = 0;       // the moment the session stands at: a point, or points_.size()
};

}  // namespace host::session
