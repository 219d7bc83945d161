// The machine's current video output as an indexed picture for a host:
// 640x480 in the graphics mode, 720x400 (9-dot cells) in text mode. Each
// pixel is a colour number 0 to 15; the palette gives what each number
// shows through the palette registers and the DAC.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace machine {

class Machine;

struct Screen {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;                       // Width * Height colour numbers
    std::array<std::array<uint8_t, 3>, 16> Palette{};  // 8-bit red, green, blue
    // The shape of one pixel on a 4:3 display, as a ratio width:height.
    int PixelAspectX = 1;
    int PixelAspectY = 1;
};

// Blinking text shows for half its period, then hides for half; the cursor
// blinks twice as fast.
inline constexpr int kTextBlinkPeriodFrames = 32;
inline constexpr int kCursorBlinkPeriodFrames = 16;

enum class BlinkPhase {
    FromClock,  // the display's frame counter decides
    Visible,    // blinking characters and the cursor shown, as snapshots want them
};

void RenderScreen(const Machine& machine, Screen& screen, BlinkPhase phase = BlinkPhase::FromClock);

// True while blinking text shows its foreground at this frame count.
bool BlinkVisible(int64_t frame_counter);
// True while the cursor shows at this frame count.
bool CursorVisible(int64_t frame_counter);

// The clock time (ms) at which the picture RenderScreen gives from the
// clock may next change by itself, later than the machine's clock now; -1
// when it never changes by itself (the graphics mode). In text mode that is
// the cursor's next blink while the cursor is on the screen, else the
// text's next blink.
int64_t NextChangeMs(const Machine& machine);

}  // namespace machine
