// Gestures to keys: a pointer that drags, pinches or taps the frame cursor
// becomes the program's own keys, shared by the window and the page.
//
// The program knows nothing of pointers; it gets keys, as from a keyboard.
// A gesture asks for a frame (moved, resized along the frame's own edges,
// turned about its first corner, or all three under a pinch), and each time
// the pointer moves the keys that bring the frame as it stands nearest to
// that are worked out afresh: arrows in 5-pixel steps, Shift with arrows
// within the program's limits on a side, PgUp and PgDn in steps of
// 0.06 rad. A tap on the frame is Enter; on the title screen, any key.
//
// Everything here is in the emulated screen's pixels (640x480, x to the
// right, y down); a host turns its own pointer coordinates into them. A
// host fills Frame from the program's state after every key it has handed
// over has been handled, so that each answer starts from the frame as the
// program holds it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard_layout.hpp"

namespace control {
struct Status;
}

namespace host::gestures {

inline constexpr double kScreenWidth = 640;
inline constexpr double kScreenHeight = 480;

// The frame as the program holds it: its first corner, its sides, its angle
// (radians, counter-clockwise on the screen) with the program's sine and
// cosine of it.
struct Frame {
    int X = 0;
    int Y = 0;
    int Width = 100;
    int Height = 100;
    double Angle = 0.0;
    double Sine = 0.0;
    double Cosine = 1.0;
};

// The frame as the program's status gives it.
Frame FrameOf(const control::Status& status);

struct Point {
    double X = 0.0;
    double Y = 0.0;
    bool operator==(const Point&) const = default;
};

// The keys a gesture gives: the program's own.
enum class ProgramKey : uint8_t {
    Left,
    Right,
    Up,
    Down,
    ShiftLeft,  // narrower
    ShiftRight,
    ShiftUp,  // lower
    ShiftDown,
    PgUp,  // counter-clockwise
    PgDn,
    Enter,
    AnyKey,  // leaves the title screen: the letter x
};

struct KeyFacts {
    machine::Key Key;
    bool Shift;
    std::string_view Token;  // as the headless runner's key scripts name it
};
const KeyFacts& FactsOf(ProgramKey key);

// The keys as a key script: runs of one key as TOKEN*N ("Right*3 Shift+Down").
std::string ScriptOf(std::span<const ProgramKey> keys);

// What a pointer can take hold of. Corners and edges are named by the
// frame's own corners P0 (X, Y), P1 (along Width), P2, P3 (along Height).
enum class Part : uint8_t {
    None,
    Inside,  // moves
    Corner0,
    Corner1,
    Corner2,
    Corner3,
    Edge01,  // the Width edge at P0
    Edge12,
    Edge23,
    Edge30,  // the Height edge at P0
    Turn,    // the turn handle
};

// grab: how near (screen pixels) a handle or an edge a pointer takes it.
// Inside a frame too small for that, the edges give way to the inside, so
// that a small frame can still be moved.
Part PartAt(const Frame& frame, Point at, double grab);

// Whether at is within reach of the frame's handles (the turn handle's
// included): where a host that shows handles on hover shows them.
bool NearHandles(const Frame& frame, Point at, double grab);

// Where a host draws the handles (screen pixels): the corners as the frame
// cursor draws them, the middle of each edge, and the turn handle on a
// stem out of the middle of edge P1-P2.
struct Handles {
    std::array<Point, 4> Corners;
    std::array<Point, 4> EdgeMiddles;  // of P0-P1, P1-P2, P2-P3, P3-P0
    Point TurnStem;                    // the middle of P1-P2
    Point Turn;
    bool operator==(const Handles&) const = default;
};
Handles HandlesOf(const Frame& frame, double grab);

// The pointer's shape over a part: what a drag there will do.
enum class Cursor : uint8_t {
    Default,
    Move,
    ResizeWE,  // along the screen's x axis
    ResizeNS,
    ResizeNWSE,
    ResizeNESW,
    Turn,
};
// The resize shapes follow the turned frame: the edge's or the corner's
// direction on the screen, to the nearest of the four.
Cursor CursorOf(const Frame& frame, Part part);

// One pointer's gesture, press to release; a second pointer makes it a
// pinch. Pointer positions beyond the screen count as on its edge, so that
// what the pointer holds stays within reach.
class Gesture {
  public:
    // in_key_loop: false while the title screen waits for its key.
    void Press(const Frame& frame, bool in_key_loop, Point at, double grab);
    // The keys to type now, as the pointer has come to at.
    std::vector<ProgramKey> Drag(const Frame& frame, Point at);
    // The last pointer is up: Enter for a tap on the frame (any key on the
    // title screen), nothing after a drag.
    std::vector<ProgramKey> Release(const Frame& frame, Point at);

    // A second pointer went down: from here the two turn, resize and move
    // the frame as a pinch, from the frame as it stands.
    void PressSecond(const Frame& frame, Point first, Point second);
    std::vector<ProgramKey> Pinch(const Frame& frame, Point first, Point second);
    // One of the two pointers is up: the gesture gives nothing more until
    // the other is up as well.
    void LiftOne();

    void Cancel() { mode_ = Mode::Idle; }
    bool Active() const { return mode_ != Mode::Idle; }
    bool Dragging() const { return mode_ == Mode::Dragging || mode_ == Mode::Pinching; }
    Part Held() const { return part_; }

  private:
    enum class Mode : uint8_t { Idle, Pressed, Dragging, Pinching, Finished };

    Mode mode_ = Mode::Idle;
    bool in_key_loop_ = false;
    Part part_ = Part::None;
    double slop_ = 0.0;
    Frame start_;  // the frame when the gesture (or the pinch) began
    Point press_;
    Point second_;             // a pinch: the second pointer where it began
    double last_angle_ = 0.0;  // the pointer's (or the pair's) last direction
    double turned_ = 0.0;      // how far it has turned since the start
};

// Pointer events as a host takes them (a mouse, or fingers by their ids),
// kept in order and worked through one at a time, each from the frame as
// the program holds it once the keys before it are handled. Moves that pile
// up between two looks count as their last position. One pointer down
// drags or taps; a second makes a pinch; more are ignored.
class Pointers {
  public:
    void Down(int id, Point at, double grab);
    void Move(int id, Point at);
    void Up(int id, Point at);
    // Every pointer is gone (a touch cancelled): the gesture ends, no keys.
    void CancelAll();

    bool Pending() const { return !events_.empty(); }
    // Works through the events taken; gives the keys of the first that
    // asks for any, and leaves the rest for the next call.
    std::vector<ProgramKey> Next(const Frame& frame, bool in_key_loop);

    const Gesture& Current() const { return gesture_; }
    int HeldCount() const { return static_cast<int>(held_.size()); }
    double Grab() const { return grab_; }

  private:
    struct Event {
        enum class Kind : uint8_t { Down, Move, Up, Cancel } Type;
        int Id;
        Point At;
        double Grab;
    };
    struct HeldPointer {
        int Id;
        Point At;
    };

    std::vector<Event> events_;      // in order; taken from the front
    std::vector<HeldPointer> held_;  // the pointers down, first first
    Gesture gesture_;
    double grab_ = 4.0;
};

}  // namespace host::gestures
