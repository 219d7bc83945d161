// Each answer works from the frame as the gesture began (start_) and the
// pointer's travel since: what frame the gesture asks for, then the keys
// that take the frame as it stands now nearest to it. The sides come
// first, since a move that keeps an edge in place depends on how far the
// program lets the frame grow or shrink.
#include "host/gestures.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "control/control.hpp"
#include "real/real.hpp"

namespace host::gestures {

namespace {

// The turn handle stands at least this far out of its edge.
constexpr double kTurnStemMin = 20.0;

double TurnStemOf(double grab) {
    return std::max(kTurnStemMin, 3 * grab);
}

Point operator+(Point a, Point b) {
    return {a.X + b.X, a.Y + b.Y};
}
Point operator-(Point a, Point b) {
    return {a.X - b.X, a.Y - b.Y};
}
Point operator*(double s, Point a) {
    return {s * a.X, s * a.Y};
}
double Dot(Point a, Point b) {
    return a.X * b.X + a.Y * b.Y;
}
double Length(Point a) {
    return std::hypot(a.X, a.Y);
}

// The frame's own axes on the screen: along Width (P0 to P1) and along
// Height (P0 to P3).
Point AlongWidth(double sine, double cosine) {
    return {cosine, -sine};
}
Point AlongHeight(double sine, double cosine) {
    return {sine, cosine};
}
Point AlongWidth(const Frame& f) {
    return AlongWidth(f.Sine, f.Cosine);
}
Point AlongHeight(const Frame& f) {
    return AlongHeight(f.Sine, f.Cosine);
}
Point Corner0(const Frame& f) {
    return {static_cast<double>(f.X), static_cast<double>(f.Y)};
}

// Counter-clockwise on the screen (y grows downwards), as the frame turns.
double Direction(Point d) {
    return std::atan2(-d.Y, d.X);
}
double Wrapped(double a) {
    while (a > std::numbers::pi) {
        a -= 2 * std::numbers::pi;
    }
    while (a <= -std::numbers::pi) {
        a += 2 * std::numbers::pi;
    }
    return a;
}

Point OnScreen(Point p) {
    return {std::clamp(p.X, 0.0, kScreenWidth - 1), std::clamp(p.Y, 0.0, kScreenHeight - 1)};
}

double RotationStep() {
    return real::ToDouble(control::RotationStep);
}

int StepsFor(double distance, double step) {
    return static_cast<int>(std::lround(distance / step));
}

void Append(std::vector<ProgramKey>& keys, int count, ProgramKey key) {
    keys.insert(keys.end(), static_cast<size_t>(std::max(0, count)), key);
}

// count keys of up, or -count of down.
void Repeat(std::vector<ProgramKey>& keys, int count, ProgramKey up, ProgramKey down) {
    Append(keys, count, up);
    Append(keys, -count, down);
}

// PgUp or PgDn toward angle; gives the angle reached.
double TurnToward(double now, double angle, std::vector<ProgramKey>& keys) {
    const int n = StepsFor(angle - now, RotationStep());
    Repeat(keys, n, ProgramKey::PgUp, ProgramKey::PgDn);
    return now + n * RotationStep();
}

struct Sides {
    int Width;
    int Height;
};

// How the sides may give way when the program's limit on their sum stops
// what the gesture asks for.
enum class Fit {
    Nearest,     // both sides asked for: the nearest sides the limit allows
    KeepAspect,  // a pinch: both scaled alike
};

// The smallest side the program lets side shrink to in steps of 5: the
// first value above the floor of its residue.
int SmallestFrom(int side) {
    using control::ResizeStep;
    using control::ShrinkFloor;
    return side <= ShrinkFloor ? side : (side - ShrinkFloor - 1) % ResizeStep + ShrinkFloor + 1;
}

// The sides the program can reach from now in steps of 5 that come nearest
// to width and height (a side not asked for stays as it is), within the
// floor and the sum. They depend on what is asked and on now only through
// the sides' residues, so that a drag arrives where it would have in one
// move, however the pointer got there.
Sides Reachable(Sides now, double width, double height, bool width_asked, bool height_asked,
                Fit fit) {
    using control::MaxSideSum;
    using control::ResizeStep;
    const double floor_w = SmallestFrom(now.Width);
    const double floor_h = SmallestFrom(now.Height);
    double w = width_asked ? std::max(width, floor_w) : now.Width;
    double h = height_asked ? std::max(height, floor_h) : now.Height;
    if (w + h > MaxSideSum) {
        if (!height_asked) {
            w = MaxSideSum - h;
        } else if (!width_asked) {
            h = MaxSideSum - w;
        } else if (fit == Fit::KeepAspect) {
            const double scale = MaxSideSum / (w + h);
            w *= scale;
            h *= scale;
        } else {
            const double over = (w + h - MaxSideSum) / 2;
            w -= over;
            h -= over;
        }
        if (w < floor_w) {
            w = floor_w;
            h = MaxSideSum - w;
        } else if (h < floor_h) {
            h = floor_h;
            w = MaxSideSum - h;
        }
    }
    auto on_grid = [](int side, double want, int floor) {
        return std::max(floor, side + ResizeStep * StepsFor(want - side, ResizeStep));
    };
    Sides to{on_grid(now.Width, w, static_cast<int>(floor_w)),
             on_grid(now.Height, h, static_cast<int>(floor_h))};
    if (to.Width + to.Height > MaxSideSum) {
        // Rounding went over: the side rounded up more gives a step back.
        const bool width_gives = to.Width - w > to.Height - h;
        int& side = width_gives ? to.Width : to.Height;
        int& other = width_gives ? to.Height : to.Width;
        if (side - ResizeStep >= (width_gives ? floor_w : floor_h)) {
            side -= ResizeStep;
        } else {
            other -= ResizeStep;
        }
    }
    return to;
}

// Shift with arrows from now to sides the program can reach, shrinking
// first, as that makes room to grow: each key is one the program takes.
void ResizeTo(Sides now, Sides to, std::vector<ProgramKey>& keys) {
    const int wider = (to.Width - now.Width) / control::ResizeStep;
    const int higher = (to.Height - now.Height) / control::ResizeStep;
    Append(keys, -wider, ProgramKey::ShiftLeft);
    Append(keys, -higher, ProgramKey::ShiftUp);
    Append(keys, wider, ProgramKey::ShiftRight);
    Append(keys, higher, ProgramKey::ShiftDown);
}

// Arrows that bring the first corner from (x, y) nearest to corner.
void MoveToward(int x, int y, Point corner, std::vector<ProgramKey>& keys) {
    Repeat(keys, StepsFor(corner.X - x, control::MoveStep), ProgramKey::Right, ProgramKey::Left);
    Repeat(keys, StepsFor(corner.Y - y, control::MoveStep), ProgramKey::Down, ProgramKey::Up);
}

// Which way each side follows a resize handle: +1 the far edge moves with
// the pointer, -1 the edge at P0 does (and P0 with it), 0 the side stays.
struct Pull {
    int Width;
    int Height;
};
Pull PullOf(Part part) {
    switch (part) {
        case Part::Corner0:
            return {-1, -1};
        case Part::Corner1:
            return {1, -1};
        case Part::Corner2:
            return {1, 1};
        case Part::Corner3:
            return {-1, 1};
        case Part::Edge01:
            return {0, -1};
        case Part::Edge12:
            return {1, 0};
        case Part::Edge23:
            return {0, 1};
        case Part::Edge30:
            return {-1, 0};
        default:
            return {0, 0};
    }
}

}  // namespace

Frame FrameOf(const control::Status& status) {
    const FrameState& f = status.Frame;
    return {status.X,
            status.Y,
            status.Width,
            status.Height,
            real::ToDouble(f.Angle),
            real::ToDouble(f.Sine),
            real::ToDouble(f.Cosine)};
}

const KeyFacts& FactsOf(ProgramKey key) {
    using machine::Key;
    static const std::array<KeyFacts, 12> facts{{
        {Key::ArrowLeft, false, "Left"},
        {Key::ArrowRight, false, "Right"},
        {Key::ArrowUp, false, "Up"},
        {Key::ArrowDown, false, "Down"},
        {Key::ArrowLeft, true, "Shift+Left"},
        {Key::ArrowRight, true, "Shift+Right"},
        {Key::ArrowUp, true, "Shift+Up"},
        {Key::ArrowDown, true, "Shift+Down"},
        {Key::PageUp, false, "PgUp"},
        {Key::PageDown, false, "PgDn"},
        {Key::Enter, false, "Enter"},
        {Key::KeyX, false, "x"},
    }};
    return facts[static_cast<size_t>(key)];
}

std::string ScriptOf(std::span<const ProgramKey> keys) {
    std::string out;
    for (size_t k = 0; k < keys.size();) {
        size_t end = k;
        while (end < keys.size() && keys[end] == keys[k]) {
            ++end;
        }
        if (!out.empty()) {
            out += ' ';
        }
        out += FactsOf(keys[k]).Token;
        if (end - k > 1) {
            out += '*' + std::to_string(end - k);
        }
        k = end;
    }
    return out;
}

Handles HandlesOf(const Frame& f, double grab) {
    // The corners by the frame cursor's own rule: each product rounded,
    // halves away from zero.
    const double wx = std::round(f.Width * f.Cosine);
    const double wy = std::round(f.Width * f.Sine);
    const double hx = std::round(f.Height * f.Sine);
    const double hy = std::round(f.Height * f.Cosine);
    Handles h{};
    const Point p0 = Corner0(f);
    h.Corners = {p0, Point{p0.X + wx, p0.Y - wy}, Point{p0.X + wx + hx, p0.Y - wy + hy},
                 Point{p0.X + hx, p0.Y + hy}};
    for (size_t k = 0; k < 4; ++k) {
        h.EdgeMiddles[k] = 0.5 * (h.Corners[k] + h.Corners[(k + 1) % 4]);
    }
    h.TurnStem =
        p0 + static_cast<double>(f.Width) * AlongWidth(f) + (0.5 * f.Height) * AlongHeight(f);
    h.Turn = h.TurnStem + TurnStemOf(grab) * AlongWidth(f);
    return h;
}

Part PartAt(const Frame& f, Point at, double grab) {
    if (Length(at - HandlesOf(f, grab).Turn) <= grab) {
        return Part::Turn;
    }
    const Point d = at - Corner0(f);
    const double u = Dot(d, AlongWidth(f));
    const double v = Dot(d, AlongHeight(f));
    const double w = f.Width;
    const double h = f.Height;
    const bool inside = u >= 0 && u <= w && v >= 0 && v <= h;
    const double near = inside ? std::min(grab, std::min(w, h) / 4) : grab;

    Part best = Part::None;
    double best_distance = near;
    const std::array<Point, 4> corners{Point{0, 0}, Point{w, 0}, Point{w, h}, Point{0, h}};
    for (size_t k = 0; k < 4; ++k) {
        const double distance = Length(Point{u, v} - corners[k]);
        if (distance <= best_distance) {
            best = static_cast<Part>(static_cast<int>(Part::Corner0) + static_cast<int>(k));
            best_distance = distance;
        }
    }
    if (best != Part::None) {
        return best;
    }
    const bool along_width = u >= -near && u <= w + near;
    const bool along_height = v >= -near && v <= h + near;
    const struct {
        Part Edge;
        double Distance;
        bool Beside;
    } edges[] = {
        {Part::Edge01, std::abs(v), along_width},
        {Part::Edge12, std::abs(u - w), along_height},
        {Part::Edge23, std::abs(v - h), along_width},
        {Part::Edge30, std::abs(u), along_height},
    };
    for (const auto& e : edges) {
        if (e.Beside && e.Distance <= best_distance) {
            best = e.Edge;
            best_distance = e.Distance;
        }
    }
    if (best != Part::None) {
        return best;
    }
    return inside ? Part::Inside : Part::None;
}

bool NearHandles(const Frame& f, Point at, double grab) {
    const Point d = at - Corner0(f);
    const double u = Dot(d, AlongWidth(f));
    const double v = Dot(d, AlongHeight(f));
    // How far outside the frame's rectangle, along each of its axes.
    const double out_u = std::max({0.0, -u, u - f.Width});
    const double out_v = std::max({0.0, -v, v - f.Height});
    return std::hypot(out_u, out_v) <= TurnStemOf(grab) + grab;
}

Cursor CursorOf(const Frame& f, Part part) {
    Point direction{};
    switch (part) {
        case Part::None:
            return Cursor::Default;
        case Part::Inside:
            return Cursor::Move;
        case Part::Turn:
            return Cursor::Turn;
        case Part::Edge12:
        case Part::Edge30:
            direction = AlongWidth(f);
            break;
        case Part::Edge01:
        case Part::Edge23:
            direction = AlongHeight(f);
            break;
        case Part::Corner0:
        case Part::Corner2:
            direction = AlongWidth(f) + AlongHeight(f);
            break;
        case Part::Corner1:
        case Part::Corner3:
            direction = AlongWidth(f) - AlongHeight(f);
            break;
    }
    // The direction's slope on the screen (y down), in eighths of a turn:
    // 0 across, 1 from top left to bottom right, 2 up and down, 3 the other
    // diagonal.
    const double eighths = std::atan2(direction.Y, direction.X) / (std::numbers::pi / 4);
    const long slope = ((std::lround(eighths) % 4) + 4) % 4;
    constexpr Cursor kBySlope[] = {Cursor::ResizeWE, Cursor::ResizeNWSE, Cursor::ResizeNS,
                                   Cursor::ResizeNESW};
    return kBySlope[slope];
}

void Gesture::Press(const Frame& frame, bool in_key_loop, Point at, double grab) {
    mode_ = Mode::Pressed;
    in_key_loop_ = in_key_loop;
    start_ = frame;
    press_ = OnScreen(at);
    part_ = in_key_loop ? PartAt(frame, press_, grab) : Part::None;
    // A tap may wander a little, a finger's more than a mouse's.
    slop_ = std::max(2.0, grab / 2);
    turned_ = 0.0;
    last_angle_ = Direction(press_ - Corner0(frame));
}

std::vector<ProgramKey> Gesture::Drag(const Frame& frame, Point at) {
    const Point p = OnScreen(at);
    if (mode_ == Mode::Pressed) {
        if (Length(p - press_) <= slop_) {
            return {};
        }
        // Off the frame, or on the title screen, a drag does nothing.
        mode_ = part_ == Part::None ? Mode::Finished : Mode::Dragging;
    }
    if (mode_ != Mode::Dragging) {
        return {};
    }
    std::vector<ProgramKey> keys;
    const Point d = p - press_;
    const Point p0 = Corner0(start_);
    if (part_ == Part::Inside) {
        MoveToward(frame.X, frame.Y, p0 + d, keys);
        return keys;
    }
    if (part_ == Part::Turn) {
        // About P0, as PgUp and PgDn turn the frame; a turn may go round
        // more than once.
        const double angle = Direction(p - p0);
        turned_ += Wrapped(angle - last_angle_);
        last_angle_ = angle;
        TurnToward(frame.Angle, start_.Angle + turned_, keys);
        return keys;
    }
    const Pull pull = PullOf(part_);
    const Point along_w = AlongWidth(start_);
    const Point along_h = AlongHeight(start_);
    const double width =
        pull.Width != 0 ? start_.Width + pull.Width * Dot(d, along_w) : frame.Width;
    const double height =
        pull.Height != 0 ? start_.Height + pull.Height * Dot(d, along_h) : frame.Height;
    const Sides now{frame.Width, frame.Height};
    const Sides sides =
        Reachable(now, width, height, pull.Width != 0, pull.Height != 0, Fit::Nearest);
    ResizeTo(now, sides, keys);
    if (pull.Width < 0 || pull.Height < 0) {
        // The sides change along the frame's own edges with P0 fixed; a
        // handle on P0's side moves P0 so that the opposite edges stay.
        Point corner = p0;
        if (pull.Width < 0) {
            corner = corner + static_cast<double>(start_.Width - sides.Width) * along_w;
        }
        if (pull.Height < 0) {
            corner = corner + static_cast<double>(start_.Height - sides.Height) * along_h;
        }
        MoveToward(frame.X, frame.Y, corner, keys);
    }
    return keys;
}

std::vector<ProgramKey> Gesture::Release(const Frame& frame, Point at) {
    std::vector<ProgramKey> keys;
    if (mode_ == Mode::Pressed) {
        if (!in_key_loop_) {
            keys.push_back(ProgramKey::AnyKey);
        } else if (part_ != Part::None) {
            keys.push_back(ProgramKey::Enter);
        }
    } else if (mode_ == Mode::Dragging) {
        keys = Drag(frame, at);
    }
    mode_ = Mode::Idle;
    return keys;
}

void Gesture::PressSecond(const Frame& frame, Point first, Point second) {
    if (mode_ == Mode::Idle) {
        return;
    }
    if (!in_key_loop_) {
        mode_ = Mode::Finished;
        return;
    }
    mode_ = Mode::Pinching;
    start_ = frame;
    press_ = OnScreen(first);
    second_ = OnScreen(second);
    turned_ = 0.0;
    last_angle_ = Direction(second_ - press_);
}

std::vector<ProgramKey> Gesture::Pinch(const Frame& frame, Point first, Point second) {
    if (mode_ != Mode::Pinching) {
        return {};
    }
    const Point a = OnScreen(first);
    const Point b = OnScreen(second);
    const double span_before = Length(second_ - press_);
    const double span = Length(b - a);
    if (span_before < 1.0 || span < 1.0) {
        return {};
    }
    const double angle = Direction(b - a);
    turned_ += Wrapped(angle - last_angle_);
    last_angle_ = angle;
    const double scale = span / span_before;

    std::vector<ProgramKey> keys;
    const double reached = TurnToward(frame.Angle, start_.Angle + turned_, keys);
    const Sides now{frame.Width, frame.Height};
    const Sides sides =
        Reachable(now, start_.Width * scale, start_.Height * scale, true, true, Fit::KeepAspect);
    ResizeTo(now, sides, keys);
    // The pinch carries the frame's centre as it carries the points under
    // the fingers: turned and scaled about their midpoint, moved with it.
    const Point centre = Corner0(start_) + (0.5 * start_.Width) * AlongWidth(start_) +
                         (0.5 * start_.Height) * AlongHeight(start_);
    const Point mid_before = 0.5 * (press_ + second_);
    const Point mid = 0.5 * (a + b);
    const Point r = centre - mid_before;
    const double c = std::cos(turned_);
    const double s = std::sin(turned_);
    const Point new_centre = mid + scale * Point{r.X * c + r.Y * s, -r.X * s + r.Y * c};
    const double sine = std::sin(reached);
    const double cosine = std::cos(reached);
    const Point corner = new_centre - (0.5 * sides.Width) * AlongWidth(sine, cosine) -
                         (0.5 * sides.Height) * AlongHeight(sine, cosine);
    MoveToward(frame.X, frame.Y, corner, keys);
    return keys;
}

void Gesture::LiftOne() {
    if (mode_ != Mode::Idle) {
        mode_ = Mode::Finished;
    }
}

void Pointers::Down(int id, Point at, double grab) {
    events_.push_back({Event::Kind::Down, id, at, grab});
}

void Pointers::Move(int id, Point at) {
    // A move waiting since the last press or release for the same pointer
    // is only overtaken: positions are absolute.
    for (auto e = events_.rbegin(); e != events_.rend() && e->Type == Event::Kind::Move; ++e) {
        if (e->Id == id) {
            e->At = at;
            return;
        }
    }
    events_.push_back({Event::Kind::Move, id, at, 0.0});
}

void Pointers::Up(int id, Point at) {
    events_.push_back({Event::Kind::Up, id, at, 0.0});
}

void Pointers::CancelAll() {
    events_.push_back({Event::Kind::Cancel, 0, {}, 0.0});
}

std::vector<ProgramKey> Pointers::Next(const Frame& frame, bool in_key_loop) {
    size_t taken = 0;
    std::vector<ProgramKey> keys;
    while (taken < events_.size() && keys.empty()) {
        const Event e = events_[taken++];
        auto held = std::find_if(held_.begin(), held_.end(),
                                 [&](const HeldPointer& h) { return h.Id == e.Id; });
        switch (e.Type) {
            case Event::Kind::Down:
                if (held != held_.end() || held_.size() >= 2) {
                    break;
                }
                held_.push_back({e.Id, e.At});
                if (held_.size() == 1) {
                    grab_ = e.Grab;
                    gesture_.Press(frame, in_key_loop, e.At, e.Grab);
                } else {
                    gesture_.PressSecond(frame, held_[0].At, held_[1].At);
                }
                break;
            case Event::Kind::Move:
                if (held == held_.end()) {
                    break;
                }
                held->At = e.At;
                keys = held_.size() == 2 ? gesture_.Pinch(frame, held_[0].At, held_[1].At)
                                         : gesture_.Drag(frame, e.At);
                break;
            case Event::Kind::Up:
                if (held == held_.end()) {
                    break;
                }
                held_.erase(held);
                if (held_.empty()) {
                    keys = gesture_.Release(frame, e.At);
                } else {
                    gesture_.LiftOne();
                }
                break;
            case Event::Kind::Cancel:
                held_.clear();
                gesture_.Cancel();
                break;
        }
    }
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(taken));
    return keys;
}

}  // namespace host::gestures
