/*
 * Keeps moments as lists of chunks and gives them back whole. Keep splits a moment against the
 * latest one kept and shares the chunks that match; Load joins them again for undo and redo. The
 * chunks keep a common byte count, which AddPoint reads to decide when old points go. current_ is
 * an index into points_, where points_.size() means the live state, held in top_ once undo has
 * left it.
 */
#include "host/session/undo_store.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace host::session {

UndoStore::Chunk::Chunk(std::vector<uint8_t> bytes, std::shared_ptr<size_t> total)
    : Bytes(std::move(bytes)), Total(std::move(total)) {
    *Total += Bytes.size();
}

UndoStore::Chunk::~Chunk() {
    *Total -= Bytes.size();
}

UndoStore::UndoStore(size_t max_bytes) : max_bytes_(max_bytes) {}

UndoStore::Blob UndoStore::Split(const std::vector<uint8_t>& bytes, const Blob* like) {
    Blob blob;
    blob.reserve((bytes.size() + kChunkBytes - 1) / kChunkBytes);
    for (size_t at = 0, k = 0; at < bytes.size(); at += kChunkBytes, ++k) {
        const size_t size = std::min(kChunkBytes, bytes.size() - at);
        // Chunks are compared place by place, so only bytes at the same offset are shared; 10000
        // bytes make chunks of 4096, 4096 and 1808.
        if (like != nullptr && k < like->size() && (*like)[k]->Bytes.size() == size &&
            std::memcmp((*like)[k]->Bytes.data(), bytes.data() + at, size) == 0) {
            blob.push_back((*like)[k]);
            continue;
        }
        blob.push_back(std::make_shared<const Chunk>(
            std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(at + size)),
            bytes_));
    }
    return blob;
}

std::vector<uint8_t> UndoStore::Join(const Blob& blob) {
    std::vector<uint8_t> bytes;
    size_t size = 0;
    for (const auto& chunk : blob) {
        size += chunk->Bytes.size();
    }
    bytes.reserve(size);
    for (const auto& chunk : blob) {
        bytes.insert(bytes.end(), chunk->Bytes.begin(), chunk->Bytes.end());
    }
    return bytes;
}

const UndoStore::Kept* UndoStore::Latest() const {
    if (top_) {
        return &*top_;
    }
    return points_.empty() ? nullptr : &points_.back();
}

UndoStore::Kept UndoStore::Keep(const Moment& moment) {
    const Kept* latest = Latest();
    return Kept{Split(moment.Machine, latest ? &latest->Machine : nullptr),
                Split(moment.Program, latest ? &latest->Program : nullptr), moment.Served,
                moment.Log};
}

Moment UndoStore::Load(const Kept& kept) {
    return Moment{Join(kept.Machine), Join(kept.Program), kept.Served, kept.Log};
}

void UndoStore::Branch() {
    if (top_) {
        // The point stood at goes too, as it is the live state again: at 2 of 5, points 0 and 1
        // stay and current_ equals the size.
        points_.resize(current_);
        top_.reset();
    }
}

void UndoStore::AddPoint(const Moment& now) {
    Branch();
    points_.push_back(Keep(now));
    current_ = points_.size();
    // The oldest go first; the newest stays whatever it takes.
    while (*bytes_ > max_bytes_ && points_.size() > 1) {
        points_.pop_front();
        --current_;
    }
}

std::optional<Moment> UndoStore::Redo() {
    if (!CanRedo()) {
        return std::nullopt;
    }
    ++current_;
    // top_ stays set, so a further undo does not take the live moment anew.
    return Load(current_ == points_.size() ? *top_ : points_[current_]);
}

}  // namespace host::session
