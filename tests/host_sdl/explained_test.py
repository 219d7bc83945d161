#!/usr/bin/python3
"""The window's panel, ghost and slow motion under a virtual X display:
all of it is drawn into the window alone. With it on, the screen the
window shows is, wherever no ghost lies over it, the headless runner's
snapshot after the same keys; Ctrl+F5 writes that snapshot byte for byte;
slow motion ends on any key, or by itself, with the program's screen
again; and the program gets exactly the keys it would get without it.

usage: explained_test.py CASE --demo BIN --headless BIN
Cases: panel.
Exit status 77 (a skip) when Xvfb, xdotool or ImageMagick is missing.
WINDOW_TEST_KEEP=DIR keeps the window's screenshots there.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_test import (MOVES, SCALE, TARGET, Demo, check, check_exit, colours,  # noqa: E402
                         compare_scaled, crop, headless_snapshot, pictures_of, run_case, shows)

PANEL_ON = {"AFFINE_DEMO_PANEL": "1"}
WIDTH, HEIGHT = 640 * SCALE, 480 * SCALE
# The panel at the right: 44 glyphs of 8 pixels and 4 either side, at
# scale 1 in a window 960 high; the screen, at the largest whole scale in
# what is left (one), centred in it.
PANEL_WIDTH = 44 * 8 + 8
AREA_WIDTH = WIDTH - PANEL_WIDTH
LEFT, TOP = (AREA_WIDTH - 640) // 2, (HEIGHT - 480) // 2
# Colours no screen pixel can have (each of the screen's components is 0,
# 85, 170 or 255): the ghost of a fixed source, the panel's background and
# its headings.
GHOST_SOURCE = bytes([0xFF, 0x90, 0x20])
PANEL_BACKGROUND = bytes([0x18, 0x18, 0x20])
HEADING = bytes([0xFF, 0xE0, 0x60])


def keep(window, name):
    """Writes the screenshot as DIR/name.png when WINDOW_TEST_KEEP=DIR."""
    directory = os.environ.get("WINDOW_TEST_KEEP")
    if not directory:
        return
    os.makedirs(directory, exist_ok=True)
    w, h, data = window
    subprocess.run(["convert", "-size", f"{w}x{h}", "-depth", "8", "rgb:-",
                    os.path.join(directory, name + ".png")], input=data, check=True)


def screen_part(window):
    return crop(window, LEFT, TOP, 640, 480)


def differing(window, snapshot):
    """Screen pixels of the window that differ from the snapshot's."""
    _, _, data = screen_part(window)
    return sum(1 for i in range(0, len(data), 3) if data[i:i + 3] != snapshot[i:i + 3])


def check_panel(window):
    _, _, panel = crop(window, AREA_WIDTH, 0, PANEL_WIDTH, HEIGHT)
    counts = colours(panel)
    check(counts.get(PANEL_BACKGROUND, 0) > len(panel) // 3 // 2, "no panel beside the screen")
    check(counts.get(HEADING, 0) > 50, "no headings on the panel")


def screenshot(demo, directory, number, png, what):
    """Ctrl+F5 writes the headless snapshot, byte for byte."""
    path = os.path.join(pictures_of(directory), f"affine-demo-{number:04d}.png")
    demo.press(["ctrl+F5"], counted=False)
    demo.wait_until(lambda: any(line == "affine-demo: screenshot saved as " + path
                                for line in demo.lines()), f"a message about {path}")
    with open(path, "rb") as f:
        check(f.read() == png, f"Ctrl+F5 {what} differs from the snapshot")


def case_panel(args, display, directory):
    demo = Demo(args, display, directory, env=PANEL_ON)
    try:
        window = demo.screenshot()
        check(window[:2] == (WIDTH, HEIGHT), f"the window is {window[:2]}")
        shows(demo, check_panel)  # the title in English

        # A source fixed: its ghost over the screen, and nothing else.
        keys = ["Return"] + MOVES + ["Return"]
        demo.press(keys)
        png, snapshot = headless_snapshot(args, directory, keys)

        def ghost_of_source(window):
            _, _, part = screen_part(window)
            check(colours(part).get(GHOST_SOURCE, 0) > 100, "no ghost of the source")
            check(differing(window, snapshot) < 6000, "more than the ghost differs")
            check_panel(window)

        shows(demo, ghost_of_source)
        keep(demo.screenshot(), "source_fixed")
        screenshot(demo, directory, 1, png, "with the ghost of the source")

        # The transfer: both frames faintly, with arrows, until the next key.
        demo.press(TARGET + ["Return"])
        keys += TARGET + ["Return"]
        png, snapshot = headless_snapshot(args, directory, keys)
        shows(demo, lambda window: check(differing(window, snapshot) > 200,
                                         "no ghost just after the transfer"))
        keep(demo.screenshot(), "transferred")
        screenshot(demo, directory, 2, png, "with the ghost of the transfer")
        demo.press(["x"])  # a letter: only a redraw
        keys.append("x")
        png, snapshot = headless_snapshot(args, directory, keys)
        shows(demo, lambda window: check(differing(window, snapshot) == 0,
                                         "the ghost stays after the next key"))

        # Slow motion, ended by a key halfway: the replay shows another
        # picture, and then the program's again, which had the key.
        demo.press(["ctrl+F8"], counted=False)
        time.sleep(1.2)
        replaying = demo.screenshot()
        keep(replaying, "slow_motion")
        check(differing(replaying, snapshot) > 500, "no replay to see")
        check("slow motion" in demo.xdotool("getwindowname", demo.window), "the title's note")
        demo.press(["x"])
        keys.append("x")
        png, snapshot = headless_snapshot(args, directory, keys)
        shows(demo, lambda window: check(differing(window, snapshot) == 0,
                                         "a key did not end the replay cleanly"))

        # Faster four times over, and it ends by itself.
        demo.press(["ctrl+F10"] * 4, counted=False)
        check("16x speed" in demo.xdotool("getwindowname", demo.window),
              "the title does not say 16x")
        demo.press(["ctrl+F8"], counted=False)
        time.sleep(0.1)
        check(differing(demo.screenshot(), snapshot) > 0, "no replay at 16x")
        shows(demo, lambda window: check(differing(window, snapshot) == 0,
                                         "the replay did not end by itself"), timeout=10)

        # The panel off: the screen alone, filling the window at its whole
        # scale again, as without any of it; and on again.
        demo.press(["ctrl+F7"], counted=False)
        shows(demo, lambda window: compare_scaled(window, snapshot, SCALE, 0, 0))
        demo.press(["ctrl+F7"], counted=False)
        shows(demo, check_panel)

        check(len(demo.timing("key")) == demo.keys_sent,
              f"the program got {len(demo.timing('key'))} keys, not {demo.keys_sent}")
        demo.press(["Escape"])
        check_exit(demo, 0, "Esc")
    finally:
        demo.kill()
    check(sorted(os.listdir(pictures_of(directory))) ==
          ["affine-demo-0001.png", "affine-demo-0002.png"], "screenshots")


CASES = {"panel": case_panel}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--demo", required=True)
    parser.add_argument("--headless", required=True)
    args = parser.parse_args()
    args.demo = os.path.abspath(args.demo)
    args.headless = os.path.abspath(args.headless)
    if not shutil.which("convert"):
        print("SKIP: convert not installed (Debian: imagemagick)")
        return 77
    return run_case(CASES[args.case], args)


if __name__ == "__main__":
    sys.exit(main())
