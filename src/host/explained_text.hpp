// The explained state as text: one JSON line for scripts (the headless
// runner's --explain) and the lines of the panel that the window (and the
// page) show beside the screen. Both take their numbers from RealText, so
// that a value reads the same wherever it is shown, to the digits each has
// room for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/explained.hpp"

namespace host {

// digits 0: the shortest text that reads back as the same double, as JSON
// wants it; otherwise at most that many significant digits. Always with a
// decimal point or an exponent ("1.0", "0.06", "1e-05"); -0 reads as 0.
std::string RealText(double value, int digits = 0);

// {"wait": N, "mode": "text"|"graphics", "frame": {...}|null, "source": ...,
// "map": ..., "last_transfer": ...}, without a line break.
std::string ExplainedJson(const ExplainedState& state);

// What a panel line is drawn in.
enum class PanelInk : uint8_t {
    Text,
    Dim,      // hints
    Heading,  // section titles
    Say,      // what the program waits for
    Frame,    // the current frame (the cursor's colour)
    Source,   // the fixed source (the ghost's colour)
    Target,   // the last transfer's target
};

struct PanelLine {
    std::string Text;  // code page 866, at most kPanelColumns characters
    PanelInk Ink = PanelInk::Text;
};

inline constexpr int kPanelColumns = 44;

// The panel: on the title screen an English translation of each of its
// lines; in the graphics mode what the program waits for in words, the
// frames with their corners, the map and the last transfer.
std::vector<PanelLine> PanelLines(const ExplainedState& state);

// Slow motion's progress, for the top of the panel while it replays.
std::vector<PanelLine> SlowMotionLines(size_t done, size_t count, int speed_step,
                                       double samples_per_second);

// The title screen's texts in English, with the row (from 1) of each.
struct TitleTranslation {
    int Row;
    const char* English;  // code page 866 (the arrows are the PC's glyphs 18h-1Bh)
};
const std::vector<TitleTranslation>& TitleTranslations();

}  // namespace host
