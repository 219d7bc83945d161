// The moments' store on its own: which moment undo and redo give, what a
// new key drops, chunks shared between moments alike, and the oldest
// moments given up past the store's limit.
#include <gtest/gtest.h>

#include <vector>

#include "host/session/undo_store.hpp"

namespace {

using host::session::Moment;
using host::session::UndoStore;

constexpr size_t kMachineBytes = 64 * UndoStore::kChunkBytes + 100;  // a short last chunk

// A moment told apart by mark, in its first machine byte and its log end.
Moment Make(uint8_t mark) {
    Moment m;
    m.Machine.assign(kMachineBytes, 0);
    m.Machine[0] = mark;
    m.Program.assign(300, mark);
    m.Log = {mark, 0};
    return m;
}

int MarkOf(const std::optional<Moment>& m) {
    return m ? m->Machine[0] : -1;
}

TEST(UndoStore, UndoAndRedoWalkThePointsAndComeBackToTheLiveMoment) {
    UndoStore store;
    EXPECT_FALSE(store.CanUndo());
    store.AddPoint(Make(1));
    store.AddPoint(Make(2));
    store.AddPoint(Make(3));
    int asked = 0;
    auto live = [&] {
        ++asked;
        return Make(9);
    };
    // Steps and what each gives; -1: nothing.
    const struct {
        bool Undo;
        int Gives;
        size_t UndoSteps, RedoSteps;
    } steps[] = {
        {false, -1, 3, 0}, {true, 3, 2, 1},   {true, 2, 1, 2},  {false, 3, 2, 1},
        {false, 9, 3, 0},  {false, -1, 3, 0}, {true, 3, 2, 1},  {true, 2, 1, 2},
        {true, 1, 0, 3},   {true, -1, 0, 3},  {false, 2, 1, 2},
    };
    for (const auto& step : steps) {
        const std::optional<Moment> got = step.Undo ? store.Undo(live) : store.Redo();
        EXPECT_EQ(MarkOf(got), step.Gives);
        if (got) {
            EXPECT_EQ(got->Machine.size(), kMachineBytes);
            EXPECT_EQ(got->Program, std::vector<uint8_t>(300, static_cast<uint8_t>(step.Gives)));
            EXPECT_EQ(got->Log.Run, static_cast<size_t>(step.Gives));
        }
        EXPECT_EQ(store.UndoSteps(), step.UndoSteps);
        EXPECT_EQ(store.RedoSteps(), step.RedoSteps);
    }
    EXPECT_EQ(asked, 1) << "the live moment is taken once, when it is left";

    // At moment 2 (before the second transfer) a key goes in: that
    // transfer is no longer to come, so 2 goes with 3 and the live moment;
    // the next point comes after 1.
    store.Branch();
    EXPECT_FALSE(store.CanRedo());
    EXPECT_EQ(store.Points(), 1u);
    store.AddPoint(Make(4));
    EXPECT_EQ(store.Points(), 2u);
    EXPECT_EQ(MarkOf(store.Undo(live)), 4);
    EXPECT_EQ(MarkOf(store.Undo(live)), 1);
    EXPECT_EQ(MarkOf(store.Undo(live)), -1);
    EXPECT_EQ(MarkOf(store.Redo()), 4);
    EXPECT_EQ(MarkOf(store.Redo()), 9);
    EXPECT_EQ(asked, 2);
}

TEST(UndoStore, ChunksAlikeAreSharedAndTheOldestGoPastTheLimit) {
    const size_t whole = kMachineBytes + 300;
    UndoStore store;
    store.AddPoint(Make(1));
    EXPECT_EQ(store.MemoryBytes(), whole);
    // The same again, then one byte apart in the last chunk: one chunk more.
    store.AddPoint(Make(1));
    EXPECT_EQ(store.MemoryBytes(), whole);
    Moment apart = Make(1);
    apart.Machine.back() = 7;
    store.AddPoint(apart);
    EXPECT_EQ(store.MemoryBytes(), whole + 100);
    EXPECT_EQ(store.Undo([] { return Make(1); })->Machine.back(), 7);
    EXPECT_EQ(store.Undo([] { return Make(1); })->Machine.back(), 0);

    // Room for three moments of all-new bytes: the fourth pushes out the first.
    UndoStore small(3 * whole + whole / 2);
    for (uint8_t mark = 1; mark <= 4; ++mark) {
        Moment m = Make(mark);
        std::fill(m.Machine.begin(), m.Machine.end(), mark);
        small.AddPoint(m);
    }
    EXPECT_EQ(small.Points(), 3u);
    EXPECT_LE(small.MemoryBytes(), 3 * whole + whole / 2);
    EXPECT_EQ(MarkOf(small.Undo([] { return Make(9); })), 4);
    EXPECT_EQ(MarkOf(small.Undo([] { return Make(9); })), 3);
    EXPECT_EQ(MarkOf(small.Undo([] { return Make(9); })), 2);
    EXPECT_FALSE(small.CanUndo());
}

}  // namespace
