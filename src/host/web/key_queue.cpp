/*
 * A bounded first-in, first-out key queue: Push refuses and counts keys at capacity, Pop gives the
 * oldest or nullopt.
 */
#include "host/web/key_queue.hpp"

namespace host::web {

bool KeyQueue::Push(QueuedKey key) {
    if (Size() >= capacity_) {
        ++dropped_;
        return false;
    }
    keys_.push_back(key);
    return true;
}

std::optional<QueuedKey> KeyQueue::Pop() {
    if (keys_.empty()) {
        return std::nullopt;
    }
    const QueuedKey key = keys_.front();
    keys_.pop_front();
    return key;
}

}  // namespace host::web
