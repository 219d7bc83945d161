#!/usr/bin/python3
"""Sessions in the window, driven as a person would under a virtual X
display (the window tests' Demo): undo and redo show what the headless
runner shows for the keys cut at those moments, byte for byte in the
Ctrl+F5 capture; the session saved with Ctrl+S plays in the runner to the
window's last screen, and so does a zip of it with a converted photo, which
the window opens too; a bad session on the command line stops the window
before it opens, with a message.

usage: session_test.py CASE --demo BIN --headless BIN
Exit status 77 (a skip) when Xvfb, xdotool or ImageMagick is missing.
"""

import argparse
import os
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_test import Demo, check, headless_token, pictures_of, run_case  # noqa: E402

# Three transfers with moves between them, then a few moves more.
BEFORE_T1 = ["Return", "Return"] + ["Right"] * 6
BEFORE_T2 = ["Return"] + ["Down"] * 4 + ["Return"] + ["Right"] * 8 + ["shift:Right"] * 3
BEFORE_T3 = ["Return"] + ["Left"] * 5 + ["Return"] + ["Prior"] * 2
AFTER_T3 = ["Return"] + ["Up"] * 3


def script_of(keys):
    return " ".join(headless_token(k) for k in keys)


def runner_snapshot(args, directory, script, cwd=None):
    """The runner's PNG after script (text), played from cwd, in
    directory's current folder."""
    out = os.path.join(directory, "runner")
    subprocess.run(["rm", "-rf", out], check=True)
    result = subprocess.run([args.headless, "-C", directory, "--out", out, "-"],
                            input=script + "\nsnap\n", capture_output=True, text=True,
                            cwd=cwd or directory, timeout=60)
    check(result.returncode == 2, f"runner: {result.returncode} {result.stderr}")
    with open(os.path.join(out, "001.png"), "rb") as f:
        return f.read()


class Captures:
    """Ctrl+F5 in the window, each capture's bytes once it is written."""

    def __init__(self, demo, directory):
        self.demo = demo
        self.folder = pictures_of(directory)
        self.count = 0

    def take(self):
        self.count += 1
        path = os.path.join(self.folder, f"affine-demo-{self.count:04d}.png")
        self.demo.press(["ctrl+F5"], counted=False)
        self.demo.wait_until(lambda: any(line.endswith("saved as " + path)
                                         for line in self.demo.lines()), f"a message about {path}")
        with open(path, "rb") as f:
            return f.read()


def save(demo, directory, number):
    """Ctrl+S: the session goes beside the screenshots."""
    path = os.path.join(pictures_of(directory), f"session{number:04d}.keys")
    demo.press(["ctrl+s"], counted=False)
    demo.wait_until(lambda: any(f"session saved as {path} " in line for line in demo.lines()),
                    f"a message about {path}")
    return path


def case_undo(args, display, directory):
    demo = Demo(args, display, directory)
    try:
        captures = Captures(demo, directory)
        demo.press(BEFORE_T1 + BEFORE_T2 + BEFORE_T3 + AFTER_T3)
        # Undo: before the third transfer; undo: before the second; redo:
        # before the third again.
        cuts = [("undo", BEFORE_T1 + BEFORE_T2 + BEFORE_T3),
                ("undo", BEFORE_T1 + BEFORE_T2),
                ("redo", BEFORE_T1 + BEFORE_T2 + BEFORE_T3)]
        for step, keys in cuts:
            demo.press(["ctrl+z" if step == "undo" else "ctrl+y"], counted=False)
            check(captures.take() == runner_snapshot(args, directory, script_of(keys)),
                  f"after {step}, the capture differs from the runner's snapshot of the keys cut there")
        saved = save(demo, directory, 1)
        with open(saved) as f:
            text = f.read()
        check(text.startswith("# affine-demo session"), f"the saved script begins {text[:40]!r}")
        last = captures.take()
        check(runner_snapshot(args, directory, text) == last,
              "the saved script plays to another screen than the window's last")
        # New keys drop what was left to redo; the next save has them.
        demo.press(["Down"] * 2 + ["Return"])
        demo.press(["ctrl+y"], counted=False)
        last = captures.take()
        with open(save(demo, directory, 2)) as f:
            text = f.read()
        check(runner_snapshot(args, directory, text) == last,
              "after new keys, the saved script plays to another screen than the window's")
        check(text.split("\n", 1)[1].split() ==
              "Enter*2 Right*6 Enter Down*4 Enter Right*8 Shift+Right*3 Enter Left*5 Enter PgUp*2 "
              "Down*2 Enter".split(), f"the saved script: {text!r}")
        demo.press(["Escape"])
        code = demo.wait_exit()
        check(code == 0, f"Esc ended with {code}")
    finally:
        demo.kill()


def case_zip(args, display, directory):
    photo = os.path.join(directory, "photo.jpg")
    subprocess.run(["convert", "-size", "500x360", "gradient:gold-purple", "-fill", "white",
                    "-draw", "circle 250,180 250,260", photo], check=True)
    keys = ["Return"] + ["Right"] * 10 + ["Return"] + ["Down"] * 6 + ["Next"] * 3 + ["Return"]
    demo = Demo(args, display, directory, argv=["photo.jpg"])
    try:
        captures = Captures(demo, directory)
        demo.press(keys + ["Left"] * 4)
        saved = save(demo, directory, 1)
        last = captures.take()
        demo.press(["Escape"])
        check(demo.wait_exit() == 0, "Esc")
    finally:
        demo.kill()
    folder = os.path.dirname(saved)
    names = sorted(os.listdir(folder))
    check(names == ["affine-demo-0001.png", "session0001-photo.pcx", "session0001.keys"],
          f"the pictures folder holds {names}")
    with open(saved) as f:
        text = f.read()
    check(text.split("\n", 1)[1].split()[:2] == ["picture", "session0001-photo.pcx"],
          f"the saved script: {text!r}")
    # The runner on the saved script, from elsewhere: its picture is beside it.
    check(runner_snapshot(args, directory, text, cwd=folder) == last,
          "the saved script plays to another screen than the window's last")
    # A zip of the script and its picture, in a folder of the zip; the
    # script with a snap at its end, for the runner to show its end.
    archive = os.path.join(directory, "saved.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("kept/session0001.keys", text + "snap\n")
        z.write(os.path.join(folder, "session0001-photo.pcx"), "kept/session0001-photo.pcx")
    os.remove(photo)
    out = os.path.join(directory, "from_zip")
    result = subprocess.run([args.headless, "-C", directory, "--out", out, archive],
                            capture_output=True, text=True, timeout=60)
    check(result.returncode == 2, f"runner on the zip: {result.returncode} {result.stderr}")
    with open(os.path.join(out, "001.png"), "rb") as f:
        check(f.read() == last, "the zip plays in the runner to another screen than the window's")
    # The window opens the zip and goes on from its end.
    os.rename(os.path.join(folder, "affine-demo-0001.png"), os.path.join(directory, "first.png"))
    demo = Demo(args, display, directory, argv=["saved.zip"])
    try:
        demo.wait_until(lambda: any("opened saved.zip" in line for line in demo.lines()),
                        "a word of the opened zip")
        captures = Captures(demo, directory)
        check(captures.take() == last, "the window shows the zip's end other than it was saved")
        demo.press(["Right"] * 3)
        check(captures.take() == runner_snapshot(args, directory, text + " Right*3", cwd=folder),
              "going on from the opened zip differs from the runner's")
        demo.press(["Escape"])
        check(demo.wait_exit() == 0, "Esc")
    finally:
        demo.kill()


def case_bad(args, display, directory):
    """A bad session named on the command line: a message, status 1, no window."""
    with open(os.path.join(directory, "corrupt.keys"), "w") as f:
        f.write("x Right\n\x01\x02 Enter\n")
    with zipfile.ZipFile(os.path.join(directory, "no_picture.zip"), "w") as z:
        z.writestr("s.keys", "picture gone.pcx Right\n")
    with open(os.path.join(directory, "long.keys"), "w") as f:
        f.write("Right*999999\n" * 10 + "x*10 x\n")
    with open(os.path.join(directory, "ends.keys"), "w") as f:
        f.write("x Right Esc\n")
    for name, message in [("corrupt.keys", "corrupt.keys: line 2: unknown key '\\x01\\x02'"),
                          ("no_picture.zip", "picture gone.pcx: not in the zip"),
                          ("long.keys", "line 11: 'x' makes the script longer than 10000000 "
                                        "steps")]:
        result = subprocess.run([args.demo, name], cwd=directory, capture_output=True, text=True,
                                env=dict(os.environ, DISPLAY=display.name), timeout=60)
        check(result.returncode == 1, f"{name}: status {result.returncode}")
        check(message in result.stderr, f"{name}: said {result.stderr!r}")
    # One that ends the program: the window stays on its title screen and says why.
    demo = Demo(args, display, directory, argv=["ends.keys"])
    try:
        demo.wait_until(lambda: any("cannot open ends.keys" not in line and
                                    "ends.keys: the session ends the program" in line
                                    for line in demo.lines()), "a word of the refused session")
        demo.press(["Return", "Right"])
        check(demo.process.poll() is None, "the refused session ended the program")
        demo.press(["Escape"])
        check(demo.wait_exit() == 0, "Esc")
    finally:
        demo.kill()


CASES = {"undo": case_undo, "zip": case_zip, "bad": case_bad}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--demo", required=True)
    parser.add_argument("--headless", required=True)
    args = parser.parse_args()
    args.demo = os.path.abspath(args.demo)
    args.headless = os.path.abspath(args.headless)
    return run_case(CASES[args.case], args)


if __name__ == "__main__":
    sys.exit(main())
