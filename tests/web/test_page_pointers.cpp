// The page's pointers: events as the page hands them over become keys and
// a key script, the pointer's shape and the handles come out as
// protocol.hpp lays them out.
#include <gtest/gtest.h>

#include "host/web/page_pointers.hpp"
#include "host/web/protocol.hpp"

namespace host::web {
namespace {

namespace p = protocol;
using gestures::Frame;
using gestures::ScriptOf;

TEST(WebPagePointers, EventsBecomeKeysAndAScript) {
    PagePointers pointers;
    Frame f{100, 100, 100, 100};
    pointers.Take(p::kPointerDown, 7, {150, 150}, 8);
    pointers.Take(p::kPointerMove, 7, {171, 160}, 0);
    EXPECT_TRUE(pointers.Pending());
    EXPECT_EQ(ScriptOf(pointers.Next(f, true)), "Right*4 Down*2");
    f.X += 20;
    f.Y += 10;
    pointers.Take(p::kPointerUp, 7, {171, 160}, 0);
    EXPECT_TRUE(pointers.Next(f, true).empty());
    // A tap on the frame, then a cancelled touch that gives nothing.
    pointers.Take(p::kPointerDown, 8, {150, 150}, 8);
    pointers.Take(p::kPointerUp, 8, {150, 150}, 0);
    EXPECT_EQ(ScriptOf(pointers.Next(f, true)), "Enter");
    pointers.Take(p::kPointerDown, 9, {150, 150}, 8);
    pointers.Take(p::kPointerCancel, 9, {}, 0);
    pointers.Take(p::kPointerUp, 9, {150, 150}, 0);
    EXPECT_TRUE(pointers.Next(f, true).empty());
    EXPECT_FALSE(pointers.Pending());
    EXPECT_EQ(pointers.Script(), "Right*4 Down*2 Enter");
    pointers.Reset();
    EXPECT_EQ(pointers.Script(), "");
}

TEST(WebPagePointers, HandlesAndShapesAsTheProtocolSays) {
    PagePointers pointers;
    const Frame f{100, 100, 100, 100};
    auto point = [&](const PagePointers::Handles& h, int k) {
        return gestures::Point{h[p::kHandlesPoints + 2 * k], h[p::kHandlesPoints + 2 * k + 1]};
    };
    // The mouse at the far corner: its shape, the handles shown with it.
    EXPECT_EQ(pointers.Hover(f, true, {200, 200}, 4), p::kCursorResizeNWSE);
    PagePointers::Handles h = pointers.HandlesOf(f, true);
    EXPECT_EQ(h[p::kHandlesShown], 1.0);
    EXPECT_EQ(h[p::kHandlesHeld], p::kPartCorner0 + 2);
    EXPECT_EQ(point(h, p::kHandlesCorners + 2), (gestures::Point{200, 200}));
    EXPECT_EQ(point(h, p::kHandlesEdgeMiddles + 1), (gestures::Point{200, 150}));
    EXPECT_EQ(point(h, p::kHandlesStem), (gestures::Point{200, 150}));
    EXPECT_EQ(point(h, p::kHandlesTurn), (gestures::Point{220, 150}));
    EXPECT_EQ(pointers.Hover(f, true, {150, 150}, 4), p::kCursorMove);
    EXPECT_EQ(pointers.Hover(f, true, {220, 150}, 4), p::kCursorTurn);
    // Far from the frame: no handles, but their points for a page that
    // keeps them a while.
    EXPECT_EQ(pointers.Hover(f, true, {500, 400}, 4), p::kCursorDefault);
    h = pointers.HandlesOf(f, true);
    EXPECT_EQ(h[p::kHandlesShown], 0.0);
    EXPECT_EQ(h[p::kHandlesHeld], p::kPartNone);
    EXPECT_EQ(point(h, p::kHandlesCorners + 0), (gestures::Point{100, 100}));
    // A finger holds the left edge: shown, the edge held, the turn handle
    // farther out for the finger's grab.
    pointers.Take(p::kPointerDown, 1, {100, 150}, 20);
    EXPECT_TRUE(pointers.Next(f, true).empty());
    h = pointers.HandlesOf(f, true);
    EXPECT_EQ(h[p::kHandlesShown], 1.0);
    EXPECT_EQ(h[p::kHandlesHeld], p::kPartEdge01 + 3);
    EXPECT_EQ(point(h, p::kHandlesTurn), (gestures::Point{260, 150}));
    // On the title screen there is no frame.
    EXPECT_EQ(pointers.Hover(f, false, {150, 150}, 4), p::kCursorDefault);
    pointers.Take(p::kPointerCancel, 1, {}, 0);
    EXPECT_TRUE(pointers.Next(f, false).empty());
    h = pointers.HandlesOf(f, false);
    for (double value : h) {
        EXPECT_EQ(value, 0.0);
    }
}

}  // namespace
}  // namespace host::web
