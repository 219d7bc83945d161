#!/usr/bin/python3
"""The window at its default size on desktops of several sizes, its sharp
and whole-number scaling, its title, its quiet start without a sound
device, and what waiting costs, under a virtual X display.

usage: window_size_test.py CASE --desktop WxH --demo BIN --headless BIN
Cases: size (the default window on this desktop), quiet, idle.
Exit status 77 (a skip) when Xvfb, xdotool or ImageMagick is missing.
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_test import (Demo, MOVES, check, check_exit, colours, compare_scaled,  # noqa: E402
                         crop, headless_snapshot, run_case, shows)

# Without AFFINE_DEMO_SCALE the window chooses its size by the desktop.
DEFAULT_SIZE = {"AFFINE_DEMO_SCALE": ""}
# Ctrl+F6 switches between sharp and whole-number scaling.
TOGGLE_SCALING = "ctrl+F6"
# The audio device closes after this long without a tone.
REST_S = 5


def check_sharp(window, snapshot, width, height, mismatch_allowed=0.0):
    """The window shows the snapshot (width x height RGB) over its whole
    4:3 area, sharply. Enlarged m times (the least whole number that
    reaches the window's size) and then brought down by r = m * width / w,
    a screen pixel's edge blends only within 0.5 / r window pixels of it;
    every window pixel farther than that from the edges of the screen pixel
    under it has exactly that pixel's colour. A plain linear scaling would
    blend up to half a screen pixel from an edge, which is farther."""
    w, h, data = window
    check(w * 3 == h * 4, f"window {w}x{h} is not 4:3")

    def samples(length, source_length):
        enlarged = -(-length // source_length) * source_length
        exact = enlarged == length  # whole numbers alone: no blending at all
        keep = []
        for x in range(length):
            u = (x + 0.5) * source_length / length
            distance = min(u - int(u), int(u) + 1 - u) * length / source_length
            if distance > 0.5 * length / enlarged + 0.05 or exact:
                keep.append((x, int(u)))
        return keep

    columns = samples(w, width)
    rows = samples(h, height)
    checked = 0
    wrong = []
    for y, sy in rows:
        row = data[y * w * 3:(y + 1) * w * 3]
        source = snapshot[sy * width * 3:(sy + 1) * width * 3]
        for x, sx in columns:
            checked += 1
            if row[x * 3:x * 3 + 3] != source[sx * 3:sx * 3 + 3]:
                wrong.append((sx, sy))
    check(checked > w * h // 10, f"only {checked} pixels to check")
    check(len(wrong) <= mismatch_allowed * checked,
          f"{len(wrong)} of {checked} pixels differ from the screen, first at screen "
          f"pixels {wrong[:3]}")


def title(demo):
    return demo.xdotool("getwindowname", demo.window).strip()


# The default window by the desktop: 1280x960, where whole numbers show the
# graphics twice, where the desktop has room for it; else 4:3 at three
# quarters of its height. And the whole-number scale it gives, and the width
# of the panel beside it where the window opens wider by the panel (within
# nine tenths of the desktop's width): 44 glyphs of 8 pixels and 4 either
# side, at one panel pixel per window pixel up to 1440 pixels high.
DEFAULT_WINDOW = {(1920, 1080): ((1280, 960), 2, 360), (2560, 1440): ((1440, 1080), 2, 360),
                  (1280, 800): ((800, 600), 1, 0)}
PANEL_BACKGROUND = bytes([0x18, 0x18, 0x20])


def case_size(args, display, directory):
    """The default window: 4:3 by the desktop's size, text and graphics both
    filling it, sharply, and wider by the panel where the desktop has room;
    Ctrl+F6 to whole numbers and back, at twice the size where the desktop
    has room; the title tells what Enter does next."""
    want, want_scale, panel_width = DEFAULT_WINDOW[args.desktop]
    wide = panel_width > 0
    window_size = (want[0] + panel_width, want[1])
    demo = Demo(args, display, directory, env=DEFAULT_SIZE)

    def screen_part(window):
        return crop(window, 0, 0, *want)

    def check_panel(window):
        """The panel, where there is one: its background and some text."""
        if not wide:
            return
        _, _, panel = crop(window, want[0], 0, panel_width, want[1])
        counts = colours(panel)
        check(counts.get(PANEL_BACKGROUND, 0) > len(panel) // 3 // 2, "no panel beside the screen")
        check(len(counts) > 2, "no text on the panel")

    try:
        size = demo.screenshot()[:2]
        check(size == window_size, f"on {args.desktop} the window is {size}, not {window_size}")
        check(title(demo) == "affine-demo: press a key to begin", f"title '{title(demo)}'")
        # The title screen in the same area; its prompt blinks, so a few
        # pixels may show the other phase.
        _, text = headless_snapshot(args, directory, [])
        shows(demo, lambda window: check_sharp(screen_part(window), text, 720, 400,
                                               mismatch_allowed=0.03))
        check_panel(demo.screenshot())

        keys = ["Return"] + MOVES
        demo.press(keys)
        check(title(demo) == "affine-demo: Enter fixes the frame as the source - frame at "
              "(40, 30), 100x100, turned 10.3 degrees", f"title '{title(demo)}'")
        demo.press(["Return"])
        keys.append("Return")
        check(title(demo).startswith("affine-demo: source fixed: Enter copies it into the frame"),
              f"title '{title(demo)}'")
        _, graphics = headless_snapshot(args, directory, keys)
        # While the panel shows, the fixed source's ghost lies over the
        # screen, and just after a transfer its frames do: the pair
        # finished (onto itself, which changes nothing) and one key more (a
        # letter, which only redraws), and the ghost is gone.
        if wide:
            demo.press(["Return", "x"])
            keys += ["Return", "x"]
            _, graphics = headless_snapshot(args, directory, keys)
        shows(demo, lambda window: check_sharp(screen_part(window), graphics, 640, 480))
        check_panel(demo.screenshot())

        # Whole numbers: the largest whole scale, centred in black.
        demo.press([TOGGLE_SCALING], counted=False)
        scale = max(1, min(want[0] // 640, want[1] // 480))
        check(scale == want_scale, f"whole numbers give {scale}x, not {want_scale}x")
        shows(demo, lambda window: compare_scaled(screen_part(window), graphics, scale,
                                                  (want[0] - 640 * scale) // 2,
                                                  (want[1] - 480 * scale) // 2))
        demo.press([TOGGLE_SCALING], counted=False)
        shows(demo, lambda window: check_sharp(screen_part(window), graphics, 640, 480))
        check(len(demo.timing("key")) == demo.keys_sent, "Ctrl+F6 reached the program")
        demo.press(["Escape"])
        code = demo.wait_exit()
        check(code == 0, f"Esc ended with {code}:\n" + "\n".join(demo.lines()[-5:]))
    finally:
        demo.kill()


def case_quiet(args, display, directory):
    """Without a sound device the program's own line is all that is said:
    libasound, which SDL loads, prints nothing of its own."""
    demo = Demo(args, display, directory,
                env=dict(DEFAULT_SIZE, SDL_AUDIODRIVER="alsa", AUDIODEV="no-such-device"))
    try:
        demo.press(["Return", "Return", "Return"])  # a transfer: its beep goes nowhere
        demo.press(["Escape"])
        check_exit(demo, 0, "Esc")
    finally:
        demo.kill()
    said = [line for line in demo.lines() if not line.startswith("affine-demo: timing ")]
    check(len(said) == 1 and said[0].startswith("affine-demo: no sound: "),
          "standard error holds:\n" + "\n".join(said))


def case_idle(args, display, directory):
    """Measures what waiting costs at the default size, with sound through
    SDL's disk driver, once the audio device has rested: on the blinking
    title screen and in the graphics mode. Prints both figures; fails only
    far above them (3% and 1.5% of a CPU), so that a loaded machine does
    not fail it."""
    demo = Demo(args, display, directory,
                env=dict(DEFAULT_SIZE, SDL_AUDIODRIVER="disk",
                         SDL_DISKAUDIOFILE=os.path.join(directory, "audio.raw")))
    hz = os.sysconf("SC_CLK_TCK")

    def cpu_share(seconds):
        before = demo.cpu_ticks()
        started = time.monotonic()
        time.sleep(seconds)
        return (demo.cpu_ticks() - before) / hz / (time.monotonic() - started)

    try:
        time.sleep(REST_S + 1)
        title_share = cpu_share(6)
        demo.press(["Return", "Right"])
        time.sleep(1)
        graphics_share = cpu_share(6)
        w, h, _ = demo.screenshot()
        print(f"idle CPU at {w}x{h} on a {args.desktop[0]}x{args.desktop[1]} desktop: "
              f"title screen {title_share * 100:.2f}%, graphics {graphics_share * 100:.2f}%")
        check(title_share < 0.03, f"{title_share * 100:.2f}% of a CPU on the title screen")
        check(graphics_share < 0.015, f"{graphics_share * 100:.2f}% of a CPU in graphics")
        demo.press(["Escape"])
        check_exit(demo, 0, "Esc")
    finally:
        demo.kill()


CASES = {"size": case_size, "quiet": case_quiet, "idle": case_idle}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--desktop", default="1920x1080")
    parser.add_argument("--demo", required=True)
    parser.add_argument("--headless", required=True)
    args = parser.parse_args()
    args.desktop = tuple(int(n) for n in args.desktop.split("x"))
    args.demo = os.path.abspath(args.demo)
    args.headless = os.path.abspath(args.headless)
    return run_case(CASES[args.case], args, *args.desktop)


if __name__ == "__main__":
    sys.exit(main())
