/*
 * Turns a control::Status into title text; the missing-picture title reuses the ordinary one, so
 * both word the status alike, and neither function keeps state.
 */
#include "host/sdl/status_title.hpp"

#include <cmath>
#include <cstdio>

namespace host::sdl {

std::string StatusTitle(const control::Status& status) {
    if (!status.InKeyLoop) {
        return "affine-demo: press a key to begin";
    }
    // Tenths of a degree, so that the rounding decides the range and no
    // "-0.0" or "180.0 and -180.0" pair can appear.
    long tenths = std::lround(status.AngleDegrees * 10.0) % 3600;
    // The remainder keeps its sign, so either side may need one turn: 270 degrees gives 2700, then
    // -900, shown as -90.0; -180 becomes 180.0.
    if (tenths > 1800) {
        tenths -= 3600;
    } else if (tenths <= -1800) {
        tenths += 3600;
    }
    const char* waits = status.SourceFixed ? "source fixed: Enter copies it into the frame"
                                           : "Enter fixes the frame as the source";
    char text[200];
    // The sign is printed apart because whole degrees can be zero: -5 tenths divides to 0, yet
    // must read -0.5.
    std::snprintf(text, sizeof text,
                  "affine-demo: %s - frame at (%d, %d), %dx%d, turned %s%ld.%ld degrees", waits,
                  status.X, status.Y, status.Width, status.Height, tenths < 0 ? "-" : "",
                  std::labs(tenths) / 10, std::labs(tenths) % 10);
    return text;
}

std::string NoPictureTitle(std::string_view name, const std::filesystem::path& directory,
                           const control::Status& status) {
    constexpr std::string_view kName = "affine-demo: ";
    // Cutting the prefix by length relies on every StatusTitle result starting with kName.
    std::string title = std::string(kName) + "no picture: " + std::string(name) + " is not in " +
                        directory.string() + " (drop one on the window) - " +
                        StatusTitle(status).substr(kName.size());
    // Works per byte, so a two-byte UTF-8 letter becomes two question marks.
    for (char& c : title) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            c = '?';
        }
    }
    return title;
}

}  // namespace host::sdl
