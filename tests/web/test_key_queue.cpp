// The page's key queue as a keyboard buffer: keys in order up to its
// capacity, the ones beyond dropped and counted, the page's own key let
// in however full it is.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "host/web/key_queue.hpp"
#include "host/web/protocol.hpp"

namespace host::web {
namespace {

// Character, scan code and Shift flags all derive from n, so a popped key tells which push it came
// from: n = 5 gives 'f', scan code 5, flags 1. Drain can undo this up to n = 158, where the
// character reaches 255; larger n wrap, so such keys must not be among those kept.
QueuedKey KeyOf(int n) {
    return {machine::Keystroke{static_cast<uint8_t>('a' + n), static_cast<uint8_t>(n)},
            static_cast<uint8_t>(n % 4)};
}

// Pops everything, as the character of each key.
std::vector<int> Drain(KeyQueue& queue) {
    std::vector<int> keys;
    // Pop returns an empty optional once nothing is left, which ends the loop and leaves the queue
    // empty.
    while (const std::optional<QueuedKey> key = queue.Pop()) {
        keys.push_back(key->Key.Char - 'a');
        EXPECT_EQ(key->ShiftFlags, keys.back() % 4) << "the key's Shift travels with it";
    }
    return keys;
}

// The counts sit on both sides of the capacity, where an error of one would show, with an empty
// queue and a tenfold overflow at the ends.
TEST(WebKeyQueue, HoldsAKeyboardBuffersWorthInOrderAndDropsTheRest) {
    struct Case {
        int Typed;
        int Kept;
    };
    const int capacity = protocol::kKeyBuffer;
    for (const Case& c :
         {Case{0, 0}, Case{1, 1}, Case{capacity - 1, capacity - 1}, Case{capacity, capacity},
          Case{capacity + 1, capacity}, Case{10 * capacity, capacity}}) {
        KeyQueue queue(capacity);
        for (int n = 0; n < c.Typed; ++n) {
            EXPECT_EQ(queue.Push(KeyOf(n)), n < capacity) << "key " << n;
        }
        EXPECT_EQ(queue.Size(), c.Kept);
        EXPECT_EQ(queue.Dropped(), c.Typed - c.Kept);
        std::vector<int> first(static_cast<size_t>(c.Kept));
        for (int n = 0; n < c.Kept; ++n) {
            first[static_cast<size_t>(n)] = n;
        }
        EXPECT_EQ(Drain(queue), first) << c.Typed << " typed: the first ones kept";
    }
}

// With room for two, key 2 is refused, popping key 0 frees one place for key 3, and key 4 is
// refused again. That leaves 1 and 3, with two drops.
TEST(WebKeyQueue, TakesKeysAgainOnceThereIsRoom) {
    KeyQueue queue(2);
    EXPECT_TRUE(queue.Push(KeyOf(0)));
    EXPECT_TRUE(queue.Push(KeyOf(1)));
    EXPECT_FALSE(queue.Push(KeyOf(2)));
    ASSERT_TRUE(queue.Pop().has_value());
    EXPECT_TRUE(queue.Push(KeyOf(3)));
    EXPECT_FALSE(queue.Push(KeyOf(4)));
    EXPECT_EQ(Drain(queue), (std::vector<int>{1, 3}));
    EXPECT_EQ(queue.Dropped(), 2);
    queue.Clear();
    EXPECT_EQ(queue.Dropped(), 2) << "the count is the page's, not the run's";
}

TEST(WebKeyQueue, ThePagesOwnKeyGoesInWhenTheBufferIsFull) {
    KeyQueue queue(2);
    queue.Push(KeyOf(0));
    queue.Push(KeyOf(1));
    // This takes the size to 3 in a queue of 2. The key joins at the end, behind those waiting,
    // and adds nothing to the dropped count.
    queue.PushAlways(KeyOf(2));
    EXPECT_EQ(queue.Size(), 3);
    EXPECT_FALSE(queue.Push(KeyOf(3))) << "a typed key still finds the buffer full";
    EXPECT_EQ(queue.Dropped(), 1);
    EXPECT_EQ(Drain(queue), (std::vector<int>{0, 1, 2}));
    // The drain above emptied the queue, so a key is put in first to give Clear something to
    // discard.
    queue.Push(KeyOf(4));
    queue.Clear();
    EXPECT_FALSE(queue.Pop().has_value());
}

}  // namespace
}  // namespace host::web
