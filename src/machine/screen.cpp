// Rendering: planes or text cells -> colour numbers, palette registers and
// DAC -> the 16 colours those numbers show.
#include "machine/screen.hpp"

#include "machine/font.hpp"
#include "machine/machine.hpp"

namespace machine {

namespace {

bool IsTextMode(uint8_t mode) {
    return mode <= 0x03 || mode == 0x07;
}

void RenderGraphics(const Machine& m, Screen& screen) {
    screen.Width = 640;
    screen.Height = 480;
    screen.PixelAspectX = 1;
    screen.PixelAspectY = 1;
    screen.Pixels.resize(640 * 480);
    const auto& planes = m.Video().Planes;
    uint8_t* out = screen.Pixels.data();
    for (int offset = 0; offset < 80 * 480; ++offset) {
        // Bit b of plane p is bit 8p + b of the word; the product gathers
        // plane p's bit at bit 24 + p.
        const uint32_t word = planes.Word(static_cast<uint16_t>(offset));
        for (int bit = 7; bit >= 0; --bit) {
            const uint32_t bits = (word >> bit) & 0x01010101u;
            *out++ = static_cast<uint8_t>(bits * 0x01020408u >> 24);
        }
    }
}

void RenderText(const Machine& m, Screen& screen, bool blink_visible, bool cursor_visible) {
    screen.Width = 720;
    screen.Height = 400;
    // 720x400 fills a 4:3 screen: a pixel is 20/27 as wide as it is tall.
    screen.PixelAspectX = 20;
    screen.PixelAspectY = 27;
    screen.Pixels.resize(720 * 400);
    const bool blink_enabled = m.Video().Attr.BlinkEnabled();
    const bool line_graphics = m.Video().Attr.LineGraphics();
    const auto& text = m.Text();
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            const TextCell cell = text[row * kTextColumns + column];
            uint8_t foreground = cell.Attribute & 0x0F;
            uint8_t background = (cell.Attribute >> 4) & (blink_enabled ? 0x07 : 0x0F);
            if (blink_enabled && (cell.Attribute & 0x80) && !blink_visible) {
                foreground = background;
            }
            const Glyph& glyph = FontGlyph(cell.Char);
            // Line-drawing characters continue into the ninth column; all
            // others leave it blank.
            const bool ninth_repeats = line_graphics && cell.Char >= 0xC0 && cell.Char <= 0xDF;
            for (int line = 0; line < 16; ++line) {
                uint8_t* out = &screen.Pixels[(row * 16 + line) * 720 + column * 9];
                const uint8_t dots = glyph[line];
                for (int dot = 0; dot < 8; ++dot) {
                    out[dot] = (dots & (0x80 >> dot)) ? foreground : background;
                }
                out[8] = ninth_repeats && (dots & 0x01) ? foreground : background;
            }
        }
    }
    // The hardware cursor: scan lines 13 and 14 of its cell; a cursor placed
    // off the screen shows nowhere.
    const BiosState& bios = m.Bios();
    if (cursor_visible && bios.CursorRow < kTextRows && bios.CursorColumn < kTextColumns) {
        const TextCell cell = text[bios.CursorRow * kTextColumns + bios.CursorColumn];
        for (int line = 13; line <= 14; ++line) {
            uint8_t* out =
                &screen.Pixels[(bios.CursorRow * 16 + line) * 720 + bios.CursorColumn * 9];
            for (int dot = 0; dot < 8; ++dot) {
                out[dot] = cell.Attribute & 0x0F;
            }
        }
    }
}

}  // namespace

// Blinking text: 16 frames shown, then 16 hidden (about 457 ms a period
// at 70 Hz); the cursor blinks twice as fast.
bool BlinkVisible(int64_t frame_counter) {
    return (frame_counter / (kTextBlinkPeriodFrames / 2)) % 2 == 0;
}

bool CursorVisible(int64_t frame_counter) {
    return (frame_counter / (kCursorBlinkPeriodFrames / 2)) % 2 == 0;
}

int64_t NextChangeMs(const Machine& machine) {
    if (!IsTextMode(machine.Bios().VideoMode)) {
        return -1;
    }
    const BiosState& bios = machine.Bios();
    const bool cursor_shown = bios.CursorRow < kTextRows && bios.CursorColumn < kTextColumns;
    const int64_t step = (cursor_shown ? kCursorBlinkPeriodFrames : kTextBlinkPeriodFrames) / 2;
    const int64_t next_frame = (machine.FrameCounter() / step + 1) * step;
    // The first millisecond whose frame count has reached next_frame.
    return (next_frame * 1000 + kFrameRateHz - 1) / kFrameRateHz;
}

void RenderScreen(const Machine& machine, Screen& screen, BlinkPhase phase) {
    if (IsTextMode(machine.Bios().VideoMode)) {
        const bool from_clock = phase == BlinkPhase::FromClock;
        const int64_t frame = machine.FrameCounter();
        RenderText(machine, screen, !from_clock || BlinkVisible(frame),
                   !from_clock || CursorVisible(frame));
    } else {
        RenderGraphics(machine, screen);
    }
    for (int k = 0; k < 16; ++k) {
        screen.Palette[k] = machine.Video().ShownColor(k);
    }
}

}  // namespace machine
