// Gestures to keys: what a drag, a tap or a pinch on the frame types, from
// frames turned and not, within the program's limits on the sides.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/gestures.hpp"

namespace {

using host::gestures::Cursor;
using host::gestures::Frame;
using host::gestures::Gesture;
using host::gestures::Part;
using host::gestures::Point;
using host::gestures::ProgramKey;
using host::gestures::ScriptOf;

constexpr double kGrab = 4.0;
// The program's own step, written out in full as a double. It is a little more than 0.06, by about
// 2.3e-15, and angles built from it match what the program's keys would make.
constexpr double kStep = 0.06000000000000227373675443232059478759765625;

// A frame as that many PgUp presses from an unturned one would leave it; negative steps are PgDn.
// Sine and Cosine have to go with the angle, since On reads them and not Angle.
Frame Turned(int x, int y, int width, int height, int steps) {
    const double angle = steps * kStep;
    return {x, y, width, height, angle, std::sin(angle), std::cos(angle)};
}

// The screen point at (along, across) in the frame's own axes.
Point On(const Frame& f, double along, double across) {
    // The screen's y grows downwards, so a positive angle turns counter-clockwise and lifts the
    // far end of the first axis. At a quarter turn from (100, 100), 100 along is (100, 0),
    // straight above.
    return {f.X + along * f.Cosine + across * f.Sine, f.Y - along * f.Sine + across * f.Cosine};
}

// What the program's key loop does with a key, written out here as a
// second opinion: moves by 5, sides by 5 above the floor of 2 and within a
// sum of 1000, turns by the step.
void Apply(Frame& f, ProgramKey key) {
    switch (key) {
        case ProgramKey::Left:
            f.X -= 5;
            break;
        case ProgramKey::Right:
            f.X += 5;
            break;
        case ProgramKey::Up:
            f.Y -= 5;
            break;
        case ProgramKey::Down:
            f.Y += 5;
            break;
        case ProgramKey::ShiftLeft:
            // The floor is tested on the side after the step: 8 becomes 3, but 7 would become 2,
            // which is not above 2, so it stays 7.
            f.Width = f.Width - 5 > 2 ? f.Width - 5 : f.Width;
            break;
        case ProgramKey::ShiftUp:
            f.Height = f.Height - 5 > 2 ? f.Height - 5 : f.Height;
            break;
        case ProgramKey::ShiftRight:
            // The condition covers the whole sum, and its result, 5 or 0, is what gets added.
            // Sides of 600 and 395 may still grow once, to exactly 1000; after that neither can
            // until one of them shrinks.
            f.Width += f.Width + f.Height + 5 <= 1000 ? 5 : 0;
            break;
        case ProgramKey::ShiftDown:
            f.Height += f.Width + f.Height + 5 <= 1000 ? 5 : 0;
            break;
        case ProgramKey::PgUp:
        case ProgramKey::PgDn:
            f.Angle += key == ProgramKey::PgUp ? kStep : -kStep;
            // Both are worked out afresh from the angle, so they stay in step with it through many
            // presses.
            f.Sine = std::sin(f.Angle);
            f.Cosine = std::cos(f.Angle);
            break;
        // Enter and the title's key leave the frame as it is.
        case ProgramKey::Enter:
        case ProgramKey::AnyKey:
            break;
    }
}

// One press, one move to `to`, and the keys of that move.
std::string DragOnce(const Frame& frame, Point from, Point to) {
    // There is no release here, so a tap cannot add an Enter: an empty script means that the move
    // itself typed nothing. The frame stays as it was, and the keys are those of one long move.
    Gesture g;
    g.Press(frame, true, from, kGrab);
    return ScriptOf(g.Drag(frame, to));
}

// Keys is the script expected, with a repeated key written as "*n". An empty script stands for a
// move that types nothing, and What names the case when it fails.
struct DragCase {
    const char* What;
    Frame Start;
    Point From;
    Point To;
    const char* Keys;
};

TEST(Gestures, DragsGiveTheNearestKeys) {
    const Frame square{100, 100, 100, 100};
    // A side of 10 can shrink once, to 5; the next step would reach 0.
    const Frame small{100, 100, 10, 10};
    // The sum is 995, which leaves room for one step of growth.
    const Frame large{0, 0, 600, 395};
    const Frame full{0, 100, 500, 500};
    // The sides sum to 800, so 40 steps of growth are left. Dragging the corner to (639, 479) asks
    // for 47.8 and 15.8 steps. The nearest pair that sums to 40 takes the same amount, 11.8, off
    // both: 36 and 4.
    const Frame square400{0, 0, 400, 400};
    const Frame turned = Turned(200, 200, 100, 100, 5);  // 0.3 rad
    // A distance is divided by 5 and rounded to the nearest step: 23 gives 4.6, so 5 keys, and 12
    // gives 2.4, so 2. Points off the screen count as its nearest pixel: x = 900 becomes 639,
    // which is 489 from 150 and so 98 steps. Where P0's side is dragged, the side's keys come
    // first and then the moves that bring P0 after it. On the turned frame, 20 along the axis is
    // 19.1 right and 5.9 up, hence four Right and one Up.
    const DragCase cases[] = {
        {"move right, 4.6 steps", square, {150, 150}, {173, 150}, "Right*5"},
        {"move left and down", square, {150, 150}, {138, 157}, "Left*2 Down"},
        {"move within the tap's slop", square, {150, 150}, {151.5, 150}, ""},
        {"move beyond the screen's right edge", square, {150, 150}, {900, 150}, "Right*98"},
        {"move beyond the top left", square, {150, 150}, {-300, -300}, "Left*30 Up*30"},
        {"move a turned frame: screen axes", turned, {230, 250}, {210, 275}, "Left*4 Down*5"},
        {"right edge out", square, {200, 150}, {223, 150}, "Shift+Right*5"},
        {"right edge dragged along it", square, {200, 150}, {200, 190}, ""},
        {"bottom edge in", square, {150, 200}, {150, 188}, "Shift+Up*2"},
        {"far corner out", square, {200, 200}, {210, 230}, "Shift+Right*2 Shift+Down*6"},
        {"left edge in: P0 follows", square, {100, 150}, {120, 150}, "Shift+Left*4 Right*4"},
        {"left edge past the right one", square, {100, 150}, {400, 150}, "Shift+Left*19 Right*19"},
        {"top edge up", square, {150, 100}, {150, 80}, "Shift+Down*4 Up*4"},
        {"P0's corner out", square, {100, 100}, {90, 85}, "Shift+Right*2 Shift+Down*3 Left*2 Up*3"},
        {"P1's corner", square, {200, 100}, {210, 110}, "Shift+Up*2 Shift+Right*2 Down*2"},
        {"P3's corner", square, {100, 200}, {95, 210}, "Shift+Right Shift+Down*2 Left"},
        {"a side of 10 stops at 5", small, {110, 105}, {50, 105}, "Shift+Left"},
        {"Width + Height reaches 1000", large, {600, 395}, {620, 415}, "Shift+Right"},
        {"right edge at 1000", full, {500, 300}, {530, 300}, ""},
        {"at 1000 a shrink makes room", full, {500, 100}, {490, 100}, "Shift+Left*2"},
        {"at 1000 a side grows by what the other gives",
         full,
         {500, 100},
         {490, 90},
         "Shift+Left*2 Shift+Down*2 Up*2"},
        {"far corner past 1000: the nearest sides that fit",
         square400,
         {400, 400},
         {639, 479},
         "Shift+Right*36 Shift+Down*4"},
        {"far corner beyond the screen",
         square,
         {200, 200},
         {2000, 2000},
         "Shift+Right*88 Shift+Down*56"},
        {"the same corner to the screen's last pixel",
         square,
         {200, 200},
         {639, 479},
         "Shift+Right*88 Shift+Down*56"},
        // On the turned frame, from the middles of its right and left edges.
        {"turned: right edge along its axis", turned, On(turned, 100, 50), On(turned, 120, 50),
         "Shift+Right*4"},
        {"turned: right edge across its axis", turned, On(turned, 100, 50), On(turned, 100, 70),
         ""},
        {"turned: left edge in, P0 follows on the turned axis", turned, On(turned, 0, 50),
         On(turned, 20, 50), "Shift+Left*4 Right*4 Up"},
    };
    for (const DragCase& c : cases) {
        EXPECT_EQ(DragOnce(c.Start, c.From, c.To), c.Keys) << c.What;
    }
}

TEST(Gestures, ShrinkingStopsAboveTheFloor) {
    struct Case {
        int Width;
        const char* Keys;
    };
    // Dragged far in, each side shrinks by 5 while it stays above 2.
    for (const Case c : {Case{8, "Shift+Left"}, Case{7, ""}, Case{4, ""}, Case{3, ""},
                         Case{23, "Shift+Left*4"}, Case{20, "Shift+Left*3"}}) {
        // The height of 100 is far from both limits, so the width alone decides how many keys
        // come.
        const Frame f{300, 100, c.Width, 100};
        // The right edge is taken at its middle and pulled to x = 0, far beyond the left edge. A
        // width of 23 goes through 18, 13 and 8 to 3, which is four steps; 20 goes through 15 and
        // 10 to 5, which is three.
        EXPECT_EQ(DragOnce(f, {300.0 + c.Width, 150}, {0, 150}), c.Keys) << c.Width;
    }
}

TEST(Gestures, TheTurnHandleTurnsAboutTheFirstCorner) {
    const Frame square{100, 100, 100, 100};
    // The handle stands 20 out from the middle of the right edge: 200 + 20 across and 150 down.
    const Point handle = host::gestures::HandlesOf(square, kGrab).Turn;
    EXPECT_EQ(handle, (Point{220, 150}));
    const double r = std::hypot(handle.X - 100, handle.Y - 100);
    // Angles are taken about P0 with y negated, because the screen's y grows downwards. The handle
    // lies 120 right of P0 and 50 below it, so the radius is 130 and the starting angle is
    // negative.
    const double start = std::atan2(-(handle.Y - 100), handle.X - 100);
    auto at = [&](double angle) {
        return Point{100 + r * std::cos(angle), 100 - r * std::sin(angle)};
    };
    // A turn of 0.3 is five steps of 0.06. Below, 0.2 is 3.3 steps and rounds to 3, and 0.02 is a
    // third of a step and rounds to none.
    EXPECT_EQ(DragOnce(square, handle, at(start + 0.3)), "PgUp*5");
    EXPECT_EQ(DragOnce(square, handle, at(start - 0.2)), "PgDn*3");
    EXPECT_EQ(DragOnce(square, handle, at(start + 0.02)), "");

    // Round and round, about a frame in the middle of the screen: past a
    // half turn the count goes on.
    const Frame middle{320, 240, 100, 100};
    const Point knob = host::gestures::HandlesOf(middle, kGrab).Turn;
    const double radius = std::hypot(knob.X - 320, knob.Y - 240);
    const double from = std::atan2(-(knob.Y - 240), knob.X - 320);
    Gesture g;
    Frame f = middle;
    g.Press(f, true, knob, kGrab);
    // Eighty moves of 0.1 make 8 rad, more than a full turn of 6.28. An angle from atan2 jumps by
    // a full turn on the way, so the gesture has to carry its count across that jump.
    for (int k = 1; k <= 80; ++k) {
        const double a = from + k * 0.1;
        // The range is evaluated once, before the first key is applied, so changing f in the loop
        // does not alter the keys of this move.
        for (ProgramKey key : g.Drag(f, {320 + radius * std::cos(a), 240 - radius * std::sin(a)})) {
            Apply(f, key);
        }
    }
    // The nearest whole number of steps is 133, or 7.98 rad. Rounding can leave up to half a step,
    // and the small addition covers the error of summing.
    EXPECT_NEAR(f.Angle, 8.0, kStep / 2 + 1e-9);
    // The turn is about P0, so neither the place nor the sides may change.
    EXPECT_EQ(f.X, 320);
    EXPECT_EQ(f.Width, 100);
}

TEST(Gestures, TheFrameFollowsTheHandStepByStep) {
    // A drag in many small moves, each answered from the frame its keys
    // made, ends where one long move would.
    struct Case {
        const char* What;
        Frame Start;
        Point From;
        Point To;
    };
    // Steps rounded one at a time would go wrong here. The first case moves 227 to the right, or
    // 5.675 a move: one key for each of the 40 moves would reach 200, while the whole distance
    // asks for 45 keys, or 225. What is rounded has to be the distance still left to the hand.
    const Case cases[] = {
        {"move", {100, 100, 100, 100}, {150, 150}, {377, 41}},
        {"P0's corner, shrinking past the floor", {100, 100, 100, 100}, {100, 100}, {320, 260}},
        {"far corner against the sum", {0, 0, 400, 400}, {400, 400}, {639, 479}},
        {"far corner past the sum, and back", {0, 0, 400, 400}, {400, 400}, {500, 380}},
        {"turned left edge",
         Turned(300, 200, 120, 80, -7),
         On(Turned(300, 200, 120, 80, -7), 0, 40),
         {200, 150}},
        {"turned P0 corner", Turned(300, 200, 120, 80, 9), {300, 200}, {420, 350}},
    };
    for (const Case& c : cases) {
        Gesture g;
        Frame f = c.Start;
        g.Press(f, true, c.From, kGrab);
        for (int k = 1; k <= 40; ++k) {
            // The multiplication comes before the division and is done in double, so k / 40 is not
            // cut to an integer and the last move lands on To.
            const Point p{c.From.X + (c.To.X - c.From.X) * k / 40,
                          c.From.Y + (c.To.Y - c.From.Y) * k / 40};
            for (ProgramKey key : g.Drag(f, p)) {
                Apply(f, key);
            }
        }
        // The release is at the point of the last move, so its keys, if there are any, belong to
        // the drag and not to a tap.
        for (ProgramKey key : g.Release(f, c.To)) {
            Apply(f, key);
        }
        // The same drag in one move, with a fresh gesture and the untouched starting frame, gives
        // the result to compare with.
        Frame once = c.Start;
        Gesture h;
        h.Press(once, true, c.From, kGrab);
        for (ProgramKey key : h.Drag(once, c.To)) {
            Apply(once, key);
        }
        EXPECT_EQ(f.X, once.X) << c.What;
        EXPECT_EQ(f.Y, once.Y) << c.What;
        EXPECT_EQ(f.Width, once.Width) << c.What;
        EXPECT_EQ(f.Height, once.Height) << c.What;
        // The sum is checked too, since two of the cases pull the corner past what the limit
        // allows.
        EXPECT_LE(f.Width + f.Height, 1000) << c.What;
    }
}

TEST(Gestures, TheOppositeEdgesStayWhileP0sSideIsDragged) {
    // P0's corner dragged in and past the far corner: the far corner stays
    // within a move step of where it was, the sides stop at 5.
    Frame f{100, 100, 100, 100};
    Gesture g;
    g.Press(f, true, {100, 100}, kGrab);
    // The hand ends at (400, 300), well past the far corner at (200, 200), so both sides run into
    // the floor.
    for (ProgramKey key : g.Drag(f, {400, 300})) {
        Apply(f, key);
    }
    EXPECT_EQ(f.Width, 5);
    EXPECT_EQ(f.Height, 5);
    // The width loses 19 steps, from 100 to 5, and P0 moves the same 95, to 195. Had P0 followed
    // the hand and not the side, this sum would go past 200.
    EXPECT_EQ(f.X + f.Width, 200);
    EXPECT_EQ(f.Y + f.Height, 200);
}

TEST(Gestures, TapsAreEnterOnTheFrameAndAnyKeyOnTheTitle) {
    const Frame square{100, 100, 100, 100};
    struct Case {
        const char* What;
        // Press is told whether the program is in its key loop. If not, it is waiting on the title
        // screen, where the frame has no say in what a tap means.
        bool InKeyLoop;
        Point At;
        Point Up;
        const char* Keys;
    };
    // A tap may wander a little: (150, 150) to (151, 151) is still an Enter. It counts on the
    // edges and the turn handle as well as inside, but off the frame it types nothing.
    const Case cases[] = {
        {"inside", true, {150, 150}, {151, 151}, "Enter"},
        {"on an edge", true, {200, 150}, {200, 150}, "Enter"},
        {"on the turn handle", true, {220, 150}, {220, 150}, "Enter"},
        {"off the frame", true, {400, 400}, {400, 400}, ""},
        {"the title screen, anywhere", false, {400, 400}, {400, 400}, "x"},
        {"a move, then back", true, {150, 150}, {150, 150}, ""},
    };
    for (const Case& c : cases) {
        Gesture g;
        Frame f = square;
        g.Press(f, c.InKeyLoop, c.At, kGrab);
        std::vector<ProgramKey> keys;
        // This case has a drag before the release. It comes back to the very point of the press,
        // and still must not count as a tap.
        if (std::string(c.What) == "a move, then back") {
            keys = g.Drag(f, {170, 150});
            EXPECT_EQ(ScriptOf(keys), "Right*4");
            for (ProgramKey key : keys) {
                Apply(f, key);
            }
        }
        // The frame has moved by four steps by now, so the release answers with the four that
        // bring it back.
        keys = g.Release(f, c.Up);
        if (std::string(c.What) == "a move, then back") {
            EXPECT_EQ(ScriptOf(keys), "Left*4");
        } else {
            EXPECT_EQ(ScriptOf(keys), c.Keys) << c.What;
        }
        // The release ends the gesture whether or not it typed something.
        EXPECT_FALSE(g.Active()) << c.What;
    }
    // A drag on the title screen types nothing, not even at its end.
    Gesture g;
    g.Press(square, false, {100, 100}, kGrab);
    EXPECT_TRUE(g.Drag(square, {300, 300}).empty());
    EXPECT_TRUE(g.Release(square, {300, 300}).empty());
}

// A pinch scales the sides by the change in the fingers' distance, turns the frame by the change
// in their direction and carries its centre with their middle. The scripts give sides or turns
// first and then the moves of P0 that keep the centre in place.
TEST(Gestures, PinchesTurnResizeAndMoveAboutTheFrame) {
    const Frame square{100, 100, 100, 100};
    struct Case {
        const char* What;
        Point A0, B0, A, B;
        const char* Keys;
    };
    // For the turned case: a finger 20 from the middle, after a turn of 0.3 rad. The y offset is
    // negated for the downward screen axis.
    const double c = std::cos(0.3);
    const double s = std::sin(0.3);
    // Spread from 40 to 80, the sides double from 100 to 200, which is 20 steps each, and P0 goes
    // out by 50, or 10 steps. Closed from 40 to 10, they become 25, which is 15 steps each, and P0
    // goes in by 37.5; that is 7.5 steps and rounds to 8. Turned by 0.3 about (150, 150), P0 comes
    // to about (87.5, 117), hence three Left and three Down.
    const Case cases[] = {
        {"spread to twice the span",
         {130, 150},
         {170, 150},
         {110, 150},
         {190, 150},
         "Shift+Right*20 Shift+Down*20 Left*10 Up*10"},
        {"closed to a quarter",
         {130, 150},
         {170, 150},
         {145, 150},
         {155, 150},
         "Shift+Left*15 Shift+Up*15 Right*8 Down*8"},
        {"moved together", {130, 150}, {170, 150}, {160, 130}, {200, 130}, "Right*6 Up*4"},
        // Turned by 0.3 rad counter-clockwise about the frame's centre.
        {"turned",
         {130, 150},
         {170, 150},
         {150 - 20 * c, 150 + 20 * s},
         {150 + 20 * c, 150 - 20 * s},
         "PgUp*5 Left*3 Down*3"},
    };
    for (const Case& k : cases) {
        Gesture g;
        g.Press(square, true, k.A0, kGrab);
        // The first finger has to be pressed before the second joins it. The frame and both points
        // at this moment are what the pinch is measured from.
        g.PressSecond(square, k.A0, k.B0);
        EXPECT_EQ(ScriptOf(g.Pinch(square, k.A, k.B)), k.Keys) << k.What;
        // With one finger lifted the pinch is over. The finger still down must not go on as a
        // drag, nor may its release count as a tap.
        g.LiftOne();
        EXPECT_TRUE(g.Pinch(square, k.A0, k.B0).empty()) << k.What;
        EXPECT_TRUE(g.Release(square, k.A).empty()) << k.What;
    }
    // Spread far, against the sum of the sides.
    const Frame large{100, 100, 400, 400};
    Gesture g;
    g.Press(large, true, {290, 300}, kGrab);
    g.PressSecond(large, {290, 300}, {310, 300});
    Frame f = large;
    // The span goes from 20 to 600, thirty times as wide, which would ask for sides of 12000. The
    // limit of 1000 is shared between two equal sides, so both end at 500.
    for (ProgramKey key : g.Pinch(large, {0, 300}, {600, 300})) {
        Apply(f, key);
    }
    EXPECT_EQ(f.Width + f.Height, 1000);
    EXPECT_EQ(f.Width, 500);
}

// Works through every pointer event taken, each from the frame the keys
// before it made; gives the keys of each call that gave any, in turn.
std::vector<std::string> WorkThrough(host::gestures::Pointers& pointers, Frame& f,
                                     bool in_key_loop = true) {
    std::vector<std::string> answers;
    // Pointer events are only queued when they arrive, so they have to be worked off until none is
    // pending.
    while (pointers.Pending()) {
        const std::vector<ProgramKey> keys = pointers.Next(f, in_key_loop);
        for (ProgramKey key : keys) {
            Apply(f, key);
        }
        // A press, or a release that ends a drag, may give no keys. Leaving those calls out keeps
        // the expected lists to the moves and taps that typed something.
        if (!keys.empty()) {
            answers.push_back(ScriptOf(keys));
        }
    }
    return answers;
}

TEST(Gestures, PointerEventsInOrderFromTheFrameAsItStands) {
    using Answers = std::vector<std::string>;
    {
        // Moves that pile up count as the last; the tap after the drag is
        // answered from the frame the drag left.
        host::gestures::Pointers p;
        Frame f{100, 100, 100, 100};
        // Down, Move and Up are not given a frame. They are answered later, in Next, which is
        // handed the frame as it stands by then.
        p.Down(0, {150, 150}, kGrab);
        p.Move(0, {160, 150});
        p.Move(0, {170, 150});
        p.Move(0, {175, 160});
        p.Up(0, {175, 160});
        p.Down(0, {160, 160}, kGrab);
        p.Up(0, {160, 160});
        // From (150, 150) to the last move at (175, 160) is five steps right and two down. One
        // answer for the three moves shows that they were taken together.
        EXPECT_EQ(WorkThrough(p, f), (Answers{"Right*5 Down*2", "Enter"}));
        EXPECT_EQ(f.X, 125);
        EXPECT_FALSE(p.Current().Active());
    }
    {
        // A move is not overtaken past a release: the second press starts
        // where the first drag ended.
        host::gestures::Pointers p;
        Frame f{100, 100, 100, 100};
        p.Down(0, {150, 150}, kGrab);
        p.Move(0, {170, 150});
        p.Up(0, {170, 150});
        p.Down(0, {170, 150}, kGrab);
        p.Move(0, {170, 170});
        p.Up(0, {170, 170});
        // Two answers, one for each drag. Taken as a single move, the events would have given both
        // directions in one script, or dropped the first.
        EXPECT_EQ(WorkThrough(p, f), (Answers{"Right*4", "Down*4"}));
    }
    {
        // Two fingers pinch; a third is ignored; lifting one ends it, and
        // the other's moves and release type nothing.
        host::gestures::Pointers p;
        Frame f{100, 100, 100, 100};
        p.Down(1, {130, 150}, 20);
        p.Down(2, {170, 150}, 20);
        p.Down(3, {300, 300}, 20);
        p.Move(1, {110, 150});
        p.Move(3, {0, 0});
        p.Move(2, {190, 150});
        p.Up(1, {110, 150});
        p.Move(2, {250, 250});
        p.Up(2, {250, 250});
        // Each finger's move is one step of the pinch: the first spreads
        // it to 1.5 times, the second to twice, about the moved middle.
        EXPECT_EQ(WorkThrough(p, f), (Answers{"Shift+Right*10 Shift+Down*10 Left*7 Up*5",
                                              "Shift+Right*10 Shift+Down*10 Left*3 Up*5"}));
        // With finger 1 at 110 the span is 60 and the middle 140, so the sides become 150 and P0
        // goes to (65, 75). With finger 2 at 190 the span is 80 and the middle 150 again, so the
        // sides become 200 and P0 goes to (50, 50).
        EXPECT_EQ(f.X, 50);
        EXPECT_EQ(f.Y, 50);
        EXPECT_EQ(f.Width, 200);
        // Finger 3 was not lifted, yet nothing is held: a finger that was ignored on its way down
        // is not counted.
        EXPECT_EQ(p.HeldCount(), 0);
    }
    {
        // A cancelled touch types nothing, not even a tap.
        host::gestures::Pointers p;
        Frame f{100, 100, 100, 100};
        p.Down(1, {150, 150}, 20);
        // The press is still waiting to be worked off at this point. The release that follows
        // belongs to no held finger.
        p.CancelAll();
        p.Up(1, {150, 150});
        EXPECT_EQ(WorkThrough(p, f), Answers{});
    }
    {
        // On the title screen a tap is any key.
        host::gestures::Pointers p;
        // There is no frame on the title screen, so an empty one is passed; the false below is
        // what makes the tap count.
        Frame f{};
        p.Down(0, {10, 10}, kGrab);
        p.Up(0, {10, 10});
        EXPECT_EQ(WorkThrough(p, f, false), (Answers{"x"}));
    }
}

TEST(Gestures, PartsUnderThePointer) {
    const Frame square{100, 100, 100, 100};
    const Frame small{100, 100, 8, 8};
    const Frame upright = Turned(100, 100, 100, 100, 0);
    // Sine and Cosine are given as exactly 1 and 0, which std::sin and std::cos of a rounded pi /
    // 2 need not return, so points right on an edge stay on it.
    Frame quarter{100, 100, 100, 100, std::numbers::pi / 2, 1.0, 0.0};  // P1 above P0
    struct Case {
        const Frame* On;
        Point At;
        Part Want;
    };
    // The grab of 4 counts on both sides of an edge and includes its end: y = 104 is still the top
    // edge and 105 is inside, while 95, five above it, is nothing. A corner wins over the two
    // edges that meet there. In the small frame (104, 104) is 4 from all four edges, so the grab
    // must reach less far inwards for it to be Inside. After a quarter turn the frame covers y
    // from 0 to 100, and its turn handle stands above, at (150, -20).
    const Case cases[] = {
        {&square, {100, 100}, Part::Corner0},
        {&square, {203, 98}, Part::Corner1},
        {&square, {201, 201}, Part::Corner2},
        {&square, {97, 200}, Part::Corner3},
        {&square, {150, 100}, Part::Edge01},
        {&square, {150, 97}, Part::Edge01},
        {&square, {150, 95}, Part::None},
        {&square, {150, 104}, Part::Edge01},
        {&square, {150, 105}, Part::Inside},
        {&square, {203, 150}, Part::Edge12},
        {&square, {150, 199}, Part::Edge23},
        {&square, {101, 150}, Part::Edge30},
        {&square, {150, 150}, Part::Inside},
        {&square, {220, 150}, Part::Turn},
        {&square, {300, 300}, Part::None},
        {&upright, {150, 150}, Part::Inside},
        // A small frame keeps an inside to move it by.
        {&small, {104, 104}, Part::Inside},
        {&small, {108, 104}, Part::Edge12},
        {&small, {111, 104}, Part::Edge12},
        {&small, {110, 110}, Part::Corner2},
        {&quarter, {150, 50}, Part::Inside},
        {&quarter, {100, 50}, Part::Edge01},
        {&quarter, {200, 50}, Part::Edge23},
        {&quarter, {150, 0}, Part::Edge12},
        {&quarter, {150, -20}, Part::Turn},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::gestures::PartAt(*c.On, c.At, kGrab), c.Want)
            << "at " << c.At.X << ", " << c.At.Y;
    }
}

TEST(Gestures, HandlesAreNearWithinTheTurnHandlesReach) {
    // With a grab of 4 the turn handle stands 20 out: 24 of reach.
    const Frame square{100, 100, 100, 100};
    const Frame quarter{100, 100, 100, 100, std::numbers::pi / 2, 1.0, 0.0};
    struct Case {
        const Frame* On;
        Point At;
        bool Near;
    };
    // The reach is the same around the whole frame, not just on the handle's side. It is measured
    // as a distance and not as a box: (84, 84) is 22.6 from the corner and near, (82, 82) is 25.5
    // away and not. The quarter turn covers y from 0 to 100, so its limits are -24 and 124.
    const Case cases[] = {
        {&square, {150, 150}, true},  {&square, {224, 150}, true},   {&square, {225, 150}, false},
        {&square, {150, 77}, true},   {&square, {150, 75}, false},   {&square, {84, 84}, true},
        {&square, {82, 82}, false},   {&quarter, {150, -23}, true},  {&quarter, {150, -25}, false},
        {&quarter, {150, 124}, true}, {&quarter, {150, 125}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::gestures::NearHandles(*c.On, c.At, kGrab), c.Near)
            << c.At.X << ", " << c.At.Y;
    }
}

TEST(Gestures, CursorsFollowTheTurnedFrame) {
    const Frame square{100, 100, 100, 100};
    const Frame eighth = Turned(100, 100, 100, 100, 13);  // 0.78 rad, about 45 degrees
    Frame quarter{100, 100, 100, 100, std::numbers::pi / 2, 1.0, 0.0};
    struct Case {
        const Frame* On;
        Part What;
        Cursor Want;
    };
    // The cursor points the way the part moves on the screen. Edge12 moves along the frame's first
    // axis: left and right when unturned, up and down after a quarter turn, and towards the upper
    // right at 45 degrees. Corner2 pulls to the lower right, and an eighth of a turn brings that
    // to plain left and right.
    const Case cases[] = {
        {&square, Part::Inside, Cursor::Move},         {&square, Part::Turn, Cursor::Turn},
        {&square, Part::None, Cursor::Default},        {&square, Part::Edge12, Cursor::ResizeWE},
        {&square, Part::Edge30, Cursor::ResizeWE},     {&square, Part::Edge01, Cursor::ResizeNS},
        {&square, Part::Corner2, Cursor::ResizeNWSE},  {&square, Part::Corner1, Cursor::ResizeNESW},
        {&quarter, Part::Edge12, Cursor::ResizeNS},    {&quarter, Part::Edge23, Cursor::ResizeWE},
        {&quarter, Part::Corner2, Cursor::ResizeNESW}, {&eighth, Part::Edge12, Cursor::ResizeNESW},
        {&eighth, Part::Corner2, Cursor::ResizeWE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::gestures::CursorOf(*c.On, c.What), c.Want)
            << static_cast<int>(c.What) << " at " << c.On->Angle;
    }
}

TEST(Gestures, KeysAreTheProgramsOwn) {
    using machine::Key;
    EXPECT_EQ(ScriptOf(std::vector<ProgramKey>{}), "");
    // Only neighbouring equal keys are joined, with the count left out for a single one, so the
    // script keeps the order in which the keys are typed.
    EXPECT_EQ(ScriptOf(std::vector{ProgramKey::Right, ProgramKey::Right, ProgramKey::ShiftDown,
                                   ProgramKey::PgDn, ProgramKey::Enter, ProgramKey::Enter}),
              "Right*2 Shift+Down PgDn Enter*2");
    // The sides use the same arrow keys as the moves and differ by Shift alone, so both facts
    // matter.
    const auto& wider = host::gestures::FactsOf(ProgramKey::ShiftRight);
    EXPECT_EQ(wider.Key, Key::ArrowRight);
    EXPECT_TRUE(wider.Shift);
    const auto& any = host::gestures::FactsOf(ProgramKey::AnyKey);
    // The key sent for the title screen is X, which a script writes as "x".
    EXPECT_EQ(any.Key, Key::KeyX);
    EXPECT_FALSE(any.Shift);
    EXPECT_EQ(host::gestures::FactsOf(ProgramKey::PgUp).Key, Key::PageUp);
}

}  // namespace
