// The explained state as a JSON line and as panel lines. The JSON follows
// the state's structure field by field; the panel says the same in words,
// with its numbers cut to what a 44-column line holds.
#include "host/explained_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace host {

namespace {

constexpr int kPanelDigits = 6;
constexpr std::string_view kDegree = "\xF8";  // ° in code page 866

// The parts one after the other. Strings are joined by appending rather
// than by operator+, whose temporaries GCC 12 at -O3 takes for overlapping
// copies (a false -Wrestrict).
std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const std::string_view part : parts) {
        out.append(part);
    }
    return out;
}

std::string Int(int64_t n) {
    return std::to_string(n);
}

bool HasPointOrExponent(std::string_view text) {
    return text.find_first_of(".eEin") != std::string_view::npos;  // "inf", "nan" too
}

// ---- JSON

void Append(std::string& out, std::string_view text) {
    out.append(text);
}

void AppendPoint(std::string& out, double x, double y) {
    out += '[';
    out += RealText(x);
    out += ',';
    out += RealText(y);
    out += ']';
}

void AppendFrame(std::string& out, const ExplainedFrame& f) {
    out +=
        Cat({"{\"x\":", Int(f.X), ",\"y\":", Int(f.Y), ",\"width\":", Int(f.Width),
             ",\"height\":", Int(f.Height), ",\"angle\":", RealText(f.Angle),
             ",\"sine\":", RealText(f.Sine), ",\"cosine\":", RealText(f.Cosine), ",\"corners\":["});
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            out += ',';
        }
        AppendPoint(out, f.Corners[k].X, f.Corners[k].Y);
    }
    Append(out, "],\"corner_points\":[");
    for (int k = 0; k < 4; ++k) {
        out +=
            Cat({k > 0 ? ",[" : "[", Int(f.CornerPoints[k].X), ",", Int(f.CornerPoints[k].Y), "]"});
    }
    Append(out, "]}");
}

void AppendMap(std::string& out, const ExplainedMap& m) {
    Append(out, "{\"matrix\":[");
    AppendPoint(out, m.Matrix[0][0], m.Matrix[0][1]);
    out += ',';
    AppendPoint(out, m.Matrix[1][0], m.Matrix[1][1]);
    Append(out, "],\"offset\":");
    AppendPoint(out, m.Offset[0], m.Offset[1]);
    Append(out, ",\"stretch\":");
    AppendPoint(out, m.Stretch[0], m.Stretch[1]);
    out += Cat({",\"turn_degrees\":", RealText(m.TurnDegrees),
                ",\"area_ratio\":", RealText(m.AreaRatio), ",\"samples\":", Int(m.Samples), "}"});
}

template <typename T, typename Write>
void AppendOptional(std::string& out, const std::optional<T>& value, Write write) {
    if (value) {
        write(out, *value);
    } else {
        Append(out, "null");
    }
}

// ---- panel

// 19881 as "19,881".
std::string Grouped(int64_t n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) {
            out += ',';
        }
        out += digits[k];
    }
    return out;
}

// Six significant digits, or fewer where that would pass width characters
// ("-0.000123457" as "-0.000123").
std::string Short(double value, size_t width = 10) {
    std::string text = RealText(value, kPanelDigits);
    for (int digits = kPanelDigits - 1; digits >= 1 && text.size() > width; --digits) {
        text = RealText(value, digits);
    }
    return text;
}

// An angle in degrees brought into (-180, 180], as a turn on the screen
// reads: the frame's Angle itself grows without bound.
std::string TurnedDegrees(double radians) {
    double degrees = std::remainder(radians * 180.0 / 3.14159265358979323846, 360.0);
    if (degrees <= -180.0) {
        degrees += 360.0;
    }
    return Cat({RealText(degrees, kPanelDigits), kDegree});
}

// text padded with blanks to width (or left as it is when longer).
std::string Padded(std::string text, size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

std::string RightAligned(const std::string& text, size_t width) {
    return text.size() < width ? Cat({std::string(width - text.size(), ' '), text}) : text;
}

class Panel {
  public:
    // A line as it is: the lines are made to fit kPanelColumns, and one that
    // did not would be cut where it is drawn.
    void Line(std::string text, PanelInk ink = PanelInk::Text) {
        lines_.push_back({std::move(text), ink});
    }
    void Blank() { Line(""); }
    // Words wrapped at blanks into lines of the panel's width, each after
    // indent blanks (the first after first instead).
    void Wrapped(std::string_view words, PanelInk ink, const std::string& first = "",
                 size_t indent = 0) {
        std::string line = first;
        size_t start = line.size();
        const size_t width = kPanelColumns;
        while (!words.empty()) {
            const size_t blank = words.find(' ');
            const std::string_view word = words.substr(0, blank);
            words = blank == std::string_view::npos ? std::string_view{} : words.substr(blank + 1);
            if (line.size() > start && line.size() + 1 + word.size() > width) {
                Line(line, ink);
                line.assign(indent, ' ');
                start = indent;
            }
            if (line.size() > start) {
                line += ' ';
            }
            line += word;
        }
        Line(line, ink);
    }
    std::vector<PanelLine> Take() { return std::move(lines_); }

  private:
    std::vector<PanelLine> lines_;
};

std::string PointText(double x, double y) {
    return Cat({"(", Short(x, 8), ", ", Short(y, 8), ")"});
}

// head and then tail, or head alone where both would not fit a line.
std::string WithTail(const std::string& head, const std::string& tail) {
    return head.size() + tail.size() <= static_cast<size_t>(kPanelColumns) ? Cat({head, tail})
                                                                           : head;
}

std::string PixelText(const PixelPoint& p) {
    return Cat({"(", Int(p.X), ", ", Int(p.Y), ")"});
}

std::string FrameSummary(const ExplainedFrame& f) {
    return Cat({"(", Int(f.X), ", ", Int(f.Y), "), ", Int(f.Width), " x ", Int(f.Height), ", ",
                TurnedDegrees(f.Angle)});
}

void FrameLines(Panel& panel, const char* heading, const ExplainedFrame& f, PanelInk ink) {
    panel.Line(heading, ink);
    panel.Line(Cat({" at ", FrameSummary(f)}));
    panel.Line(Cat({" angle ", Short(f.Angle), " rad, sine ", Short(f.Sine)}));
    panel.Line(Cat({" cosine ", Short(f.Cosine)}));
    panel.Line("     corner (exact)         drawn at", PanelInk::Dim);
    for (int k = 0; k < 4; ++k) {
        panel.Line(Cat({" P", Int(k), "  ", Padded(PointText(f.Corners[k].X, f.Corners[k].Y), 23),
                        PixelText(f.CornerPoints[k])}));
    }
}

// " M [ a b ] b [ e ]" in 43 columns: each number is at most 10
// characters at six significant digits ("-0.0782064").
std::string MatrixRow(const char* name, const std::array<double, 2>& row, const char* vector_name,
                      double entry) {
    return Cat({Padded(name, 3), "[", RightAligned(Short(row[0]), 10), " ",
                RightAligned(Short(row[1]), 10), " ] ", Padded(vector_name, 2), " [",
                RightAligned(Short(entry), 10), " ]"});
}

void MapLines(Panel& panel, const ExplainedMap& m) {
    panel.Line("THE MAP: target = M source + b", PanelInk::Heading);
    panel.Line(MatrixRow(" M", m.Matrix[0], "b", m.Offset[0]));
    panel.Line(MatrixRow("", m.Matrix[1], "", m.Offset[1]));
    panel.Line(Cat(
        {" stretch ", Short(m.Stretch[0], 8), " (Width) x ", Short(m.Stretch[1], 8), " (Height)"}));
    panel.Line(Cat({" turn ", Short(m.TurnDegrees, 9), kDegree, ", area ratio ",
                    Short(m.AreaRatio, 9), " (det M)"}));
    panel.Line(" each sample reads source = M' target + b'", PanelInk::Dim);
    panel.Line(MatrixRow(" M'", m.Inverse[0], "b'", m.InverseOffset[0]));
    panel.Line(MatrixRow("", m.Inverse[1], "", m.InverseOffset[1]));
    panel.Line(WithTail(Cat({" ", Grouped(m.USamples), " x ", Grouped(m.VSamples), " = ",
                             Grouped(m.Samples), " sample points"}),
                        ", 0.7 apart"));
}

void TitleLines(Panel& panel) {
    panel.Line("THE TITLE SCREEN IN ENGLISH", PanelInk::Heading);
    panel.Blank();
    int row_before = 1;
    for (const TitleTranslation& t : TitleTranslations()) {
        if (t.Row > row_before + 1) {
            panel.Blank();
        }
        row_before = t.Row;
        panel.Wrapped(t.English, t.Row == 21 ? PanelInk::Say : PanelInk::Text,
                      Cat({RightAligned(Int(t.Row), 3), " "}), 4);
    }
    panel.Blank();
    panel.Wrapped("(the number before each line is its row on the screen)", PanelInk::Dim);
}

}  // namespace

std::string RealText(double value, int digits) {
    if (value == 0) {
        value = 0;  // no "-0"
    }
    // printf's %g, whose rounding is exact; for the shortest text the
    // fewest digits that read back as the same double. (std::to_chars would
    // do, but the web build's library has it for integers only.)
    char text[40];
    if (digits > 0) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
    } else {
        // The nearest text of d + 1 digits is never farther off than that of
        // d digits, so whether it reads back grows with d: a binary search.
        int low = 1;
        int high = 17;  // always enough for a double
        while (low < high) {
            const int d = (low + high) / 2;
            std::snprintf(text, sizeof text, "%.*g", d, value);
            if (std::strtod(text, nullptr) == value) {
                high = d;
            } else {
                low = d + 1;
            }
        }
        const int d = low;
        std::snprintf(text, sizeof text, "%.*g", d, value);
        // %g writes 100 at one digit as 1e+02: the same digits without the
        // exponent where that is shorter, as a shortest text has them.
        if (const char* e = std::strchr(text, 'e'); e != nullptr) {
            const int exponent = std::atoi(e + 1);
            char plain[40];
            if (exponent >= 0 && exponent < 17) {
                std::snprintf(plain, sizeof plain, "%.*g", std::max(d, exponent + 1), value);
                if (std::strlen(plain) <= std::strlen(text)) {
                    std::memcpy(text, plain, sizeof text);
                }
            }
        }
    }
    std::string out = text;
    if (!HasPointOrExponent(out)) {
        out += ".0";
    }
    return out;
}

std::string ExplainedJson(const ExplainedState& s) {
    std::string out = Cat({"{\"wait\":", Int(s.Wait), ",\"mode\":\"",
                           s.Graphics ? "graphics" : "text", "\",\"frame\":"});
    AppendOptional(out, s.Frame, AppendFrame);
    Append(out, ",\"source\":");
    AppendOptional(out, s.Source, AppendFrame);
    Append(out, ",\"map\":");
    AppendOptional(out, s.Map, AppendMap);
    Append(out, ",\"last_transfer\":");
    AppendOptional(out, s.LastTransfer, [](std::string& o, const ExplainedTransfer& t) {
        Append(o, "{\"source\":");
        AppendFrame(o, t.Source);
        Append(o, ",\"target\":");
        AppendFrame(o, t.Target);
        o += Cat({",\"samples\":", Int(t.Map.Samples), ",\"pixels_written\":"});
        o += t.PixelsWritten >= 0 ? Int(t.PixelsWritten) : std::string("null");
        o += '}';
    });
    out += '}';
    return out;
}

std::vector<PanelLine> SlowMotionLines(size_t done, size_t count, int speed_step,
                                       double samples_per_second) {
    Panel panel;
    panel.Line("SLOW MOTION: THE LAST TRANSFER AGAIN", PanelInk::Heading);
    const std::string speed =
        speed_step >= 0 ? Cat({Int(1 << speed_step), "x"}) : Cat({"1/", Int(1 << -speed_step)});
    panel.Line(Cat({" sample ", Grouped(static_cast<int64_t>(done)), " of ",
                    Grouped(static_cast<int64_t>(count)), ", ", speed, " speed"}));
    panel.Line(
        Cat({" ", Grouped(static_cast<int64_t>(samples_per_second + 0.5)), " samples a second"}));
    panel.Wrapped(
        "each sample reads its source pixel and writes it at its target pixel, row by "
        "row as the transfer went; Ctrl+F9 slower, Ctrl+F10 faster, any other key "
        "ends it",
        PanelInk::Dim);
    panel.Blank();
    return panel.Take();
}

std::vector<PanelLine> PanelLines(const ExplainedState& s) {
    Panel panel;
    if (!s.Graphics || !s.Frame) {
        TitleLines(panel);
        return panel.Take();
    }
    panel.Line("WHAT ENTER DOES NEXT", PanelInk::Heading);
    if (s.Source) {
        panel.Wrapped("source fixed: move the frame to the target, Enter copies", PanelInk::Say);
    } else {
        panel.Wrapped("choose the source: Enter fixes it", PanelInk::Say);
    }
    panel.Wrapped("arrows move the frame, Shift+arrows resize it, PgUp and PgDn turn it",
                  PanelInk::Dim);
    panel.Blank();
    if (s.Source) {
        FrameLines(panel, "THE SOURCE (fixed)", *s.Source, PanelInk::Source);
        panel.Blank();
        FrameLines(panel, "THE FRAME: the target", *s.Frame, PanelInk::Frame);
        panel.Blank();
        MapLines(panel, *s.Map);
    } else {
        FrameLines(panel, "THE FRAME", *s.Frame, PanelInk::Frame);
    }
    if (s.LastTransfer) {
        const ExplainedTransfer& t = *s.LastTransfer;
        panel.Blank();
        panel.Line(s.JustTransferred ? "THE TRANSFER JUST DONE" : "THE LAST TRANSFER",
                   PanelInk::Heading);
        panel.Line(Cat({" from ", FrameSummary(t.Source)}), PanelInk::Source);
        panel.Line(Cat({" to   ", FrameSummary(t.Target)}), PanelInk::Target);
        const std::string written = t.PixelsWritten >= 0
                                        ? Cat({Grouped(t.PixelsWritten), " pixels written"})
                                        : std::string("pixels not counted");
        panel.Line(Cat({" ", Grouped(t.Map.Samples), " samples, ", written}));
        panel.Line(Cat({" stretch ", Short(t.Map.Stretch[0], 8), " x ", Short(t.Map.Stretch[1], 8),
                        ", turn ", Short(t.Map.TurnDegrees, 9), kDegree}));
    }
    return panel.Take();
}

const std::vector<TitleTranslation>& TitleTranslations() {
    static const std::vector<TitleTranslation> kLines = {
        {2, "Interactive demonstrator of affine transformations of picture regions"},
        {3, "Edition in the C++ language with a PC emulator."},
        {4, "(version 0.1)"},
        {7, "(This program for transforming images"},
        {8, "uses the method of affine transformations)"},
        {11, "CONTROL KEYS :"},
        {13, "<\x18>,<\x19>,<\x1A>,<\x1B> - control of the movement of the frame cursor,"},
        {14, "<Shift> + {<\x18>,<\x19>,<\x1A>,<\x1B>} - change of the cursor's size,"},
        {15, "<PgUp>,<PgDn> - turn of the cursor,"},
        {16, "<Enter> - fixing the place of the image to be transformed"},
        {17, "(pressed again - transforming it into the cursor's area,"},
        {18, "<Space> - loading the original picture,"},
        {19, "<Esc> - exit."},
        {21, "Press any key !"},
        {24, "Standard C++20"},
    };
    return kLines;
}

}  // namespace host
