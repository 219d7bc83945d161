#!/usr/bin/python3
"""The window host driven as a person would, under a virtual X display.

Each case starts its own Xvfb, runs the real affine-demo in a scratch
directory that holds a test picture, types with xdotool (real X input), and
looks at the window with ImageMagick's import. The graphics screen is
compared pixel for pixel, scaled back, with the headless runner's snapshot
after the same keys.

usage: window_test.py CASE --demo BIN --headless BIN --wm-delete BIN --drag-from-nowhere BIN
Exit status 77 (a skip) when Xvfb, xdotool or import is missing.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_picture  # noqa: E402

SKIP = 77
SCALE = 2  # AFFINE_DEMO_SCALE: the window opens at 1280x960
WIDTH, HEIGHT = 640 * SCALE, 480 * SCALE

# The same keys for the window (xdotool key names, "shift:" holding Shift)
# and for the headless runner.
MOVES = ["Right"] * 8 + ["Down"] * 6 + ["Prior"] * 3
TARGET = ["Right"] * 40 + ["Down"] * 20 + ["shift:Right"] * 4 + ["Next"] * 2
HEADLESS_NAMES = {"Return": "Enter", "Escape": "Esc", "Prior": "PgUp", "Next": "PgDn"}
# Seconds to wait for what the program, the X server or a tool should do
# soon: long enough for a machine loaded several times over, short of
# ctest's limit. Waits end as soon as the awaited thing happens.
TIMEOUT = 60


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def headless_token(key):
    if key.startswith("shift:"):
        return "Shift+" + headless_token(key[6:])
    return HEADLESS_NAMES.get(key, key)


class VirtualDisplay:
    def __init__(self, width=1920, height=1440):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        check(number.isdigit(), "Xvfb did not start")
        self.name = ":" + number

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def home_of(directory):
    """The home folder the program gets in a test's scratch directory."""
    return os.path.join(directory, "home")


def pictures_of(directory):
    """Where the screenshots go when nothing says otherwise: ~/Pictures."""
    return os.path.join(home_of(directory), "Pictures")


class Demo:
    """affine-demo in a window; its timing lines on stderr tell what it did."""

    def __init__(self, args, display, directory, env=None, argv=()):
        self.display = display
        self.log_path = os.path.join(directory, "stderr.txt")
        os.makedirs(home_of(directory), exist_ok=True)
        self.log = open(self.log_path, "w")
        # A home of the test's own: screenshots go to its pictures folder,
        # never into the home of whoever runs the tests.
        environment = dict(os.environ, DISPLAY=display.name, AFFINE_DEMO_TIMING="1",
                           AFFINE_DEMO_SCALE=str(SCALE), SDL_AUDIODRIVER="dummy",
                           HOME=home_of(directory),
                           XDG_CONFIG_HOME=os.path.join(home_of(directory), ".config"))
        for name in ["WAYLAND_DISPLAY", "XDG_PICTURES_DIR"]:
            environment.pop(name, None)
        environment.update(env or {})
        self.started = time.monotonic()
        self.process = subprocess.Popen([args.demo, *argv], cwd=directory, env=environment,
                                        stdout=subprocess.DEVNULL, stderr=self.log)
        self.keys_sent = 0
        self.wait_for_line("first-present")
        self.window = self.find_window()
        # Keys go to the window because it has the focus, not because the
        # pointer happens to be over it.
        self.xdotool("windowfocus", "--sync", self.window)

    def find_window(self, timeout=TIMEOUT):
        """The program's window. xdotool's search walks every window on the
        display and gives up with BadWindow when one goes away under it (a
        window of a program that has just ended, say): then it looks again."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                return self.xdotool("search", "--sync", "--pid", str(self.process.pid)).split()[0]
            except Failure as failure:
                if "BadWindow" not in str(failure) or time.monotonic() > deadline:
                    raise
                time.sleep(0.1)

    def lines(self):
        with open(self.log_path) as f:
            return f.read().splitlines()

    def timing(self, event):
        """Times of the timing lines for event, in order."""
        pattern = re.compile(r"affine-demo: timing (\S+) ([0-9.]+)")
        return [float(m.group(2)) for m in map(pattern.match, self.lines())
                if m and m.group(1) == event]

    def wait_idle(self, timeout=TIMEOUT):
        """Waits until the program has handled every key it got and waits
        for the next (an "idle" line after the last "key" line), or has
        ended."""
        deadline = time.monotonic() + timeout
        pattern = re.compile(r"affine-demo: timing (\S+)")
        while True:
            events = [m.group(1) for m in map(pattern.match, self.lines()) if m]
            keys = [k for k, e in enumerate(events) if e in ("key", "break", "gesture")]
            if "idle" in events[(keys[-1] if keys else -1) + 1:] or self.process.poll() is not None:
                return
            check(time.monotonic() < deadline, "affine-demo did not come back to waiting; it "
                  "wrote:\n" + "\n".join(self.lines()[-8:]))
            time.sleep(0.02)

    def wait_for_line(self, event, count=1, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while len(self.timing(event)) < count:
            check(self.process.poll() is None,
                  f"affine-demo ended ({self.process.returncode}) before '{event}':\n" +
                  "\n".join(self.lines()))
            check(time.monotonic() < deadline, f"no '{event}' line #{count}; the program wrote:\n" +
                  "\n".join(self.lines()[-8:]))
            time.sleep(0.02)

    def wait_until(self, done, what, timeout=TIMEOUT):
        """Waits until done() holds: for what a window key does, which no
        key line counts."""
        deadline = time.monotonic() + timeout
        while not done():
            check(time.monotonic() < deadline, f"{what} did not happen")
            time.sleep(0.05)

    def xdotool(self, *words):
        result = subprocess.run(["xdotool", *words], env=dict(os.environ, DISPLAY=self.display.name),
                                capture_output=True, text=True, timeout=TIMEOUT)
        check(result.returncode == 0 and "No such key" not in result.stderr,
              f"xdotool {' '.join(words)}: {result.stderr}")
        return result.stdout

    def press(self, keys, counted=True):
        """Types keys one at a time; 'shift:KEY' holds Shift around KEY for
        long enough that the program sees it held when it handles KEY."""
        for key in keys:
            if key.startswith("shift:"):
                self.xdotool("keydown", "Shift_L")
                time.sleep(0.05)
                self.xdotool("key", key[6:])
                if counted:
                    self.keys_sent += 1
                    self.wait_for_line("key", self.keys_sent)
                    self.wait_idle()
                self.xdotool("keyup", "Shift_L")
            else:
                self.xdotool("key", key)
                if counted:
                    self.keys_sent += 1
        if counted:
            self.wait_for_line("key", self.keys_sent)
            self.wait_idle()
        self.settle()

    def settle(self, quiet=0.3):
        """Waits until the program has written nothing for quiet seconds."""
        size = -1
        while True:
            time.sleep(quiet)
            now = os.path.getsize(self.log_path)
            if now == size:
                return
            size = now

    def screenshot(self):
        """The window's pixels as (width, height, RGB bytes)."""
        geometry = self.xdotool("getwindowgeometry", self.window)
        w, h = map(int, re.search(r"Geometry: (\d+)x(\d+)", geometry).groups())
        data = subprocess.run(["import", "-silent", "-window", self.window, "-depth", "8", "rgb:-"],
                              env=dict(os.environ, DISPLAY=self.display.name), capture_output=True,
                              timeout=TIMEOUT).stdout
        check(len(data) == w * h * 3, f"import gave {len(data)} bytes for {w}x{h}")
        return w, h, data

    def cpu_ticks(self):
        fields = open(f"/proc/{self.process.pid}/stat").read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime

    def wait_exit(self, timeout=TIMEOUT):
        try:
            code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise Failure("affine-demo did not end")
        self.log.close()
        return code

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


def headless_snapshot(args, directory, keys):
    """The headless runner's snapshot after keys, as its PNG file's bytes and
    as RGB bytes."""
    out = os.path.join(directory, "headless")
    shutil.rmtree(out, ignore_errors=True)
    script = " ".join(headless_token(k) for k in keys) + " snap"
    result = subprocess.run([args.headless, "-C", directory, "--out", out, "--keys", script],
                            capture_output=True, text=True, timeout=60)
    check(result.returncode == 2, f"headless runner: {result.returncode} {result.stderr}")
    png = os.path.join(out, "001.png")
    rgb = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    with open(png, "rb") as f:
        return f.read(), rgb


def compare_scaled(window, snapshot, scale, left, top, width=640, height=480):
    """Every window pixel in the picture's place equals the snapshot's pixel
    it scales; everything around it is black."""
    w, h, data = window
    check(len(snapshot) == width * height * 3, "snapshot size")
    black = bytes(3)
    mismatches = []
    for y in range(h):
        row = data[y * w * 3:(y + 1) * w * 3]
        sy = (y - top) // scale
        if y < top or sy >= height:
            check(row == black * w, f"window row {y} should be black")
            continue
        source = snapshot[sy * width * 3:(sy + 1) * width * 3]
        expected = b"".join(source[x * 3:x * 3 + 3] * scale for x in range(width))
        check(row[:left * 3] == black * left and
              row[(left + width * scale) * 3:] == black * (w - left - width * scale),
              f"window row {y}: the bars beside the picture should be black")
        inside = row[left * 3:(left + width * scale) * 3]
        if inside != expected:
            for x in range(width * scale):
                if inside[x * 3:x * 3 + 3] != expected[x * 3:x * 3 + 3]:
                    mismatches.append((x // scale, sy))
                    break
    if mismatches and os.environ.get("WINDOW_TEST_KEEP"):
        keep = os.environ["WINDOW_TEST_KEEP"]
        os.makedirs(keep, exist_ok=True)
        with open(os.path.join(keep, "window.ppm"), "wb") as f:
            f.write(b"P6 %d %d 255\n" % (w, h) + data)
        with open(os.path.join(keep, "snapshot.ppm"), "wb") as f:
            f.write(b"P6 %d %d 255\n" % (width, height) + snapshot)
    check(not mismatches, f"{len(mismatches)} rows differ from the snapshot, first at "
          f"picture pixel {mismatches[:3]} (WINDOW_TEST_KEEP=DIR keeps both pictures)")


def crop(window, left, top, width, height):
    """The part of a screenshot (width, height, RGB bytes) from (left, top)."""
    w, _, data = window
    rows = [data[(top + y) * w * 3 + left * 3:(top + y) * w * 3 + (left + width) * 3]
            for y in range(height)]
    return width, height, b"".join(rows)


def shows(demo, check_window, timeout=20.0):
    """check_window(screenshot) passes on a screenshot taken within timeout.
    What the window shows follows the program's present or the window
    manager's resize by a moment that a busy machine stretches: the window
    is looked at again until it shows what is wanted, or the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            check_window(demo.screenshot())
            return
        except Failure as failure:
            if time.monotonic() > deadline:
                raise
            print(f"not shown yet ({failure}); looking again")
            time.sleep(0.2)


def exit_report(demo, code):
    """An exit status, with the end of what the program wrote."""
    return f"{code}:\n" + "\n".join(demo.lines()[-8:])


def check_exit(demo, want, what):
    code = demo.wait_exit()
    check(code == want, f"{what} ended with " + exit_report(demo, code))


def colours(rgb):
    counts = {}
    for i in range(0, len(rgb), 3):
        counts[rgb[i:i + 3]] = counts.get(rgb[i:i + 3], 0) + 1
    return counts


def case_session(args, display, directory):
    demo = Demo(args, display, directory)
    try:
        # The title screen: text rows scaled by whole numbers (each row of
        # the 720x400 screen twice), at 4:3 (1067 wide), in black bars.
        _, title = headless_snapshot(args, directory, [])
        title_colours = colours(title)

        def check_title(window):
            w, h, data = window
            check((w, h) == (WIDTH, HEIGHT), f"window {w}x{h}")
            rows = [data[y * w * 3:(y + 1) * w * 3] for y in range(h)]
            for y in range(80):
                check(rows[y] == bytes(w * 3) and rows[h - 1 - y] == bytes(w * 3),
                      "bars above and below the text")
            for y in range(80, 880, 2):
                check(rows[y] == rows[y + 1], f"text row {y} not doubled")
            left = (w - 1067) // 2
            for y in range(80, 880):
                check(rows[y][:left * 3] == bytes(left * 3), f"bar left of text row {y}")
                check(rows[y][(left + 1067) * 3:] == bytes((w - left - 1067) * 3),
                      f"bar right of text row {y}")
            text_colours = colours(b"".join(r[left * 3:(left + 1067) * 3] for r in rows[80:880]))
            check(max(text_colours, key=text_colours.get) ==
                  max(title_colours, key=title_colours.get),
                  "the title screen's background colour")

        shows(demo, check_title)

        keys = ["Return"] + MOVES + ["Return"]
        demo.press(keys)
        # Holding a key repeats it.
        before = len(demo.timing("key"))
        demo.xdotool("keydown", "Right")
        time.sleep(1.0)
        demo.xdotool("keyup", "Right")
        time.sleep(0.2)
        demo.wait_idle()
        repeats = len(demo.timing("key")) - before
        demo.keys_sent += repeats
        check(repeats >= 5, f"holding Right for 1 s gave {repeats} keystrokes")
        keys += ["Right"] * repeats
        demo.press(TARGET)
        keys += TARGET
        # Keys typed while a transfer runs wait their turn, none lost: two
        # transfers and the moves between them in one burst.
        burst = ["Return"] + ["Left"] * 3 + ["Up"] * 2 + ["Prior", "Return"] + ["Right"] * 10 + \
            ["Return", "Down"]
        demo.xdotool("key", "--delay", "1", *burst)
        demo.keys_sent += len(burst)
        demo.wait_for_line("key", demo.keys_sent)
        demo.wait_idle()
        keys += burst
        _, snapshot = headless_snapshot(args, directory, keys)
        compare_scaled(demo.screenshot(), snapshot, SCALE, 0, 0)

        # A larger window keeps the whole scale and letterboxes; the
        # program paints the new size once its resize event has come.
        demo.xdotool("windowsize", "--sync", demo.window, "1500", "1000")
        shows(demo, lambda window: compare_scaled(window, snapshot, SCALE, 110, 20))
        # Smaller: one to one.
        demo.xdotool("windowsize", "--sync", demo.window, "700", "500")
        shows(demo, lambda window: compare_scaled(window, snapshot, 1, 30, 10))

        demo.press(["Escape"])
        code = demo.wait_exit()
        check(code == 0, "Esc ended with " + exit_report(demo, code))
    finally:
        demo.kill()


def case_fullscreen(args, display, directory):
    """F11 and Alt+Enter switch desktop fullscreen (which needs a window
    manager) and never reach the program; 1920x1440 holds the graphics
    screen three times."""
    if not shutil.which("openbox") or not shutil.which("xprop"):
        raise Skip("openbox or xprop not installed (the fullscreen test needs a window manager;"
                   " Debian: openbox x11-utils)")
    wm = start_window_manager(display, directory)
    try:
        demo = Demo(args, display, directory)
        try:
            keys = ["Return"] + MOVES + ["Return"] + TARGET[:20] + ["Return"]
            demo.press(keys)
            _, snapshot = headless_snapshot(args, directory, keys)
            for toggle, scale in [("F11", 3), ("alt+Return", SCALE), ("alt+KP_Enter", 3),
                                  ("F11", SCALE)]:
                demo.press([toggle], counted=False)

                def check_fullscreen(window, toggle=toggle, scale=scale):
                    check(window[:2] == (640 * scale, 480 * scale),
                          f"after {toggle} the window is {window[0]}x{window[1]}")
                    compare_scaled(window, snapshot, scale, 0, 0)

                # The window manager resizes the window when it gets to it.
                shows(demo, check_fullscreen)
            check(len(demo.timing("key")) == demo.keys_sent, "a window key reached the program")
            demo.press(["Escape"])
            code = demo.wait_exit()
            check(code == 0, "Esc ended with " + exit_report(demo, code))
        finally:
            demo.kill()
    finally:
        wm.terminate()
        wm.wait(timeout=10)


def start_window_manager(display, directory, tries=3, timeout=TIMEOUT):
    """openbox, once it has taken the display: it names its check window on
    the root window (a window mapped before that would not be managed). One
    that ends before that, as openbox now and then does on a loaded machine,
    is started again; what it said is printed."""
    log_path = os.path.join(directory, "openbox.txt")
    for attempt in range(1, tries + 1):
        with open(log_path, "w") as log:
            wm = subprocess.Popen(["openbox", "--sm-disable"],
                                  env=dict(os.environ, DISPLAY=display.name),
                                  stdout=log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + timeout
        while wm.poll() is None:
            result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                    env=dict(os.environ, DISPLAY=display.name),
                                    capture_output=True, text=True, timeout=TIMEOUT)
            if "window id #" in result.stdout:
                return wm
            if time.monotonic() > deadline:
                wm.kill()
                wm.wait()
                raise Failure("the window manager did not take the display")
            time.sleep(0.05)
        with open(log_path) as f:
            said = f.read()
        print(f"the window manager ended ({wm.returncode}) before it took the display "
              f"(try {attempt} of {tries}):\n{said}")
    raise Failure(f"the window manager ended {tries} times before it took the display")


def case_min_size(args, display, directory):
    """The window asks for at least 640x480, where the graphics screen shows
    whole, and a window manager keeps it there when it is shrunk."""
    if not shutil.which("openbox") or not shutil.which("xprop"):
        raise Skip("openbox or xprop not installed (Debian: openbox x11-utils)")
    wm = start_window_manager(display, directory)
    try:
        demo = Demo(args, display, directory)
        try:
            hints = subprocess.run(["xprop", "-id", demo.window, "WM_NORMAL_HINTS"],
                                   env=dict(os.environ, DISPLAY=display.name),
                                   capture_output=True, text=True, timeout=TIMEOUT).stdout
            check("program specified minimum size: 640 by 480" in hints,
                  f"the window's size hints:\n{hints}")
            demo.press(["Return"])
            demo.xdotool("windowsize", demo.window, "60", "40")
            time.sleep(1)
            size = demo.screenshot()[:2]
            check(size[0] >= 640 and size[1] >= 480, f"the window shrank to {size[0]}x{size[1]}")
            demo.press(["Escape"])
            check_exit(demo, 0, "Esc")
        finally:
            demo.kill()
    finally:
        wm.terminate()
        wm.wait(timeout=10)


def case_close(args, display, directory):
    demo = Demo(args, display, directory)
    try:
        demo.press(["Return", "Right"])
        subprocess.run([args.wm_delete, demo.window], env=dict(os.environ, DISPLAY=display.name),
                       check=True, timeout=10)
        check_exit(demo, 0, "closing the window")
    finally:
        demo.kill()


def case_drag_gone(args, display, directory):
    """A drag whose source has gone away before the window asks it for its
    types gets an X error: the program says so and runs on, and its keys
    still work."""
    demo = Demo(args, display, directory)
    try:
        demo.press(["Return"])
        subprocess.run([args.drag_from_nowhere, demo.window],
                       env=dict(os.environ, DISPLAY=display.name), check=True, timeout=TIMEOUT)
        demo.wait_until(lambda: any("X error" in line for line in demo.lines()) or
                        demo.process.poll() is not None, "an X error")
        check(demo.process.poll() is None, "the drag ended the program with " +
              exit_report(demo, demo.process.returncode))
        check(any(line.startswith("affine-demo: X error ignored: BadWindow")
                  for line in demo.lines()), "no word of the X error:\n" + "\n".join(demo.lines()))
        keys = ["Return"] + MOVES
        demo.press(keys[1:])
        _, snapshot = headless_snapshot(args, directory, keys)
        compare_scaled(demo.screenshot(), snapshot, SCALE, 0, 0)
        demo.press(["Escape"])
        check_exit(demo, 0, "Esc")
    finally:
        demo.kill()


def case_break(args, display, directory):
    """Ctrl+Break (and Ctrl+ScrollLock) end with 255; the second run also
    shows that without an audio device the beep is silent and nothing fails."""
    runs = [("ctrl+Pause", {}), ("ctrl+Scroll_Lock", {"SDL_AUDIODRIVER": "no-such-driver"})]
    for key, env in runs:
        demo = Demo(args, display, directory, env=env)
        try:
            demo.press(["Return", "Return", "Return", "Down"])
            demo.press([key], counted=False)
            code = demo.wait_exit()
            check(code == 255, f"{key} ended with {code}:\n" + "\n".join(demo.lines()))
        finally:
            demo.kill()
        if env:
            check(any("no sound" in line for line in demo.lines()), "no word of running silent")


def case_beep(args, display, directory):
    """Each transfer's beep reaches the audio device whole: 10 ms of a
    1000 Hz square wave (48 kHz, so 24 samples up, 24 down)."""
    samples_path = os.path.join(directory, "audio.raw")
    demo = Demo(args, display, directory,
                env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": samples_path})
    try:
        demo.press(["Return", "Return", "Right", "Return", "Return", "Return"])
        demo.press(["Escape"])
        check_exit(demo, 0, "Esc")
    finally:
        demo.kill()
    raw = open(samples_path, "rb").read()
    samples = [int.from_bytes(raw[i:i + 2], "little", signed=True)
               for i in range(0, len(raw) - 1, 2)]
    bursts = []
    i = 0
    while i < len(samples):
        if samples[i] == 0:
            i += 1
            continue
        start = i
        end = i
        while i < len(samples) and i - end < 100:  # a burst ends after 100 silent samples
            if samples[i] != 0:
                end = i
            i += 1
        bursts.append(samples[start:end + 1])
    check(len(bursts) == 2, f"{len(bursts)} beeps for 2 transfers (lengths "
          f"{[len(b) for b in bursts]})")
    for burst in bursts:
        peak = max(abs(s) for s in burst)
        # Attack and release aside, the level stays at the peak, and the
        # sign flips every 24 samples: 10 ms is 480 samples, 10 periods.
        full = [k for k, s in enumerate(burst) if abs(s) == peak]
        check(len(burst) >= 480 and len(burst) <= 480 + 60, f"beep of {len(burst)} samples")
        check(full[-1] - full[0] + 1 >= 430, f"full level over {full[-1] - full[0] + 1} samples")
        flips = [k for k in range(1, full[-1] + 1) if (burst[k] > 0) != (burst[k - 1] > 0)]
        gaps = {b - a for a, b in zip(flips, flips[1:])}
        check(gaps == {24}, f"half periods of {sorted(gaps)} samples")
        check(len(flips) + 1 >= 20, f"{len(flips) + 1} half periods")


def case_idle(args, display, directory):
    """Waiting for a key in the graphics mode costs under 1% of a CPU."""
    demo = Demo(args, display, directory,
                env={"SDL_AUDIODRIVER": "disk",
                     "SDL_DISKAUDIOFILE": os.path.join(directory, "audio.raw")})
    try:
        demo.press(["Return", "Right"])
        time.sleep(1)
        hz = os.sysconf("SC_CLK_TCK")
        before = demo.cpu_ticks()
        time.sleep(5)
        used = (demo.cpu_ticks() - before) / hz
        print(f"CPU while waiting in the graphics mode: {used * 1000:.0f} ms in 5 s")
        check(used < 0.05, f"{used:.3f} s of CPU in 5 s of waiting")
        demo.press(["Escape"])
        check_exit(demo, 0, "Esc")
    finally:
        demo.kill()


def write_user_dirs(directory, pictures):
    """Names the desktop's pictures folder in ~/.config/user-dirs.dirs, as
    xdg-user-dirs writes it."""
    config = os.path.join(home_of(directory), ".config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
        f.write('# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR="$HOME/Schreibtisch"\n'
                f'XDG_PICTURES_DIR="{pictures}"\nXDG_MUSIC_DIR="$HOME/Musik"\n')


def case_screenshot(args, display, directory):
    """Ctrl+F5 writes the headless runner's snapshot of the same screen into
    the desktop's pictures folder (here one that user-dirs.dirs names),
    numbered past files that exist (a symlink, even one to nothing, takes
    its name: nothing is written through it), says the whole path in the
    title and on standard error, and the key never reaches the program;
    nothing lands in the current folder."""
    write_user_dirs(directory, "$HOME/Bilder")
    pictures = os.path.join(home_of(directory), "Bilder")
    os.makedirs(pictures)
    taken = os.path.join(pictures, "affine-demo-0001.png")
    with open(taken, "wb") as f:
        f.write(b"not ours")
    outside = os.path.join(directory, "outside.png")
    os.symlink(outside, os.path.join(pictures, "affine-demo-0002.png"))
    before = sorted(os.listdir(directory))
    demo = Demo(args, display, directory)
    try:
        keys = ["Return"] + MOVES + ["Return"] + TARGET[:10] + ["Return"]
        demo.press(keys)
        for name in ["affine-demo-0003.png", "affine-demo-0004.png"]:
            path = os.path.join(pictures, name)
            demo.press(["ctrl+F5"], counted=False)
            demo.wait_until(lambda: any(line == "affine-demo: screenshot saved as " + path
                                        for line in demo.lines()), f"a message about {path}")
        demo.wait_until(lambda: demo.xdotool("getwindowname", demo.window).strip() ==
                        "affine-demo - saved " + path, f"a title naming {path}")
        demo.press(["Escape"])
        check_exit(demo, 0, "Esc")
    finally:
        demo.kill()
    check(open(taken, "rb").read() == b"not ours", "affine-demo-0001.png was overwritten")
    check(not os.path.lexists(outside), "a screenshot was written through a symlink")
    png, _ = headless_snapshot(args, directory, keys)
    for name in ["affine-demo-0003.png", "affine-demo-0004.png"]:
        with open(os.path.join(pictures, name), "rb") as f:
            check(f.read() == png, f"{name} differs from the headless snapshot")
    check(sorted(os.listdir(pictures)) ==
          ["affine-demo-0001.png", "affine-demo-0002.png", "affine-demo-0003.png",
           "affine-demo-0004.png"],
          f"the pictures folder holds {sorted(os.listdir(pictures))}")
    after = sorted(n for n in os.listdir(directory) if n not in ("stderr.txt", "headless"))
    check(after == before, f"the current folder got {sorted(set(after) - set(before))}")


def case_screenshot_fails(args, display, directory):
    """A pictures folder that cannot be made: the title and standard error
    give the reason, and the program runs on."""
    write_user_dirs(directory, "$HOME/notes.txt/shots")
    with open(os.path.join(home_of(directory), "notes.txt"), "w") as f:
        f.write("a file, not a folder\n")
    folder = os.path.join(home_of(directory), "notes.txt", "shots")
    reason = f"cannot make the folder {folder}: Not a directory"
    demo = Demo(args, display, directory)
    try:
        demo.press(["Return"])
        demo.press(["ctrl+F5"], counted=False)
        demo.wait_until(lambda: "affine-demo: screenshot not saved: " + reason in demo.lines(),
                        "a message giving the reason")
        title = demo.xdotool("getwindowname", demo.window).strip()
        check(title == "affine-demo - screenshot not saved: " + reason, f"title '{title}'")
        demo.press(["Right"])
        demo.press(["Escape"])
        check_exit(demo, 0, "Esc")
    finally:
        demo.kill()


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def case_modifiers(args, display, directory):
    """Shift, Ctrl or Alt alone give no character and leave the title
    screen standing; the first key that gives one leaves it. With NumLock
    on, Shift with a keypad arrow resizes."""
    pictures = pictures_of(directory)

    def shot(number):
        # The title screen blinks, so the log never goes quiet: wait for
        # the message instead.
        demo.xdotool("key", "ctrl+F5")
        path = os.path.join(pictures, f"affine-demo-{number:04d}.png")
        demo.wait_until(lambda: any(line.startswith("affine-demo: screenshot saved as " + path)
                                    for line in demo.lines()), f"a message about {path}")
        return png_size(path)

    demo = Demo(args, display, directory)
    try:
        for key in ["Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L", "Alt_R"]:
            demo.xdotool("key", key)
        time.sleep(0.5)
        check(demo.timing("key") == [], "a modifier alone reached the program")
        check(shot(1) == (720, 400), "the title screen went away after modifiers alone")
        # The text screen also at 4:3, for viewers that ignore the aspect.
        four_by_three = os.path.join(pictures, "affine-demo-0001-4x3.png")
        check(os.path.exists(four_by_three) and png_size(four_by_three) == (720, 540),
              "no 720x540 picture of the title screen")
        demo.press(["a"])
        check(shot(2) == (640, 480), "a letter did not leave the title screen")
        check(sorted(os.listdir(pictures)) ==
              ["affine-demo-0001-4x3.png", "affine-demo-0001.png", "affine-demo-0002.png"],
              f"the pictures folder holds {sorted(os.listdir(pictures))}")
        # With NumLock on, Shift with a keypad arrow resizes as Shift with
        # the grey arrow does; without Shift the keypad types its digit.
        demo.xdotool("key", "Num_Lock")
        demo.press(["shift:KP_Right", "shift:KP_Down", "KP_Right"])
        demo.wait_idle()
        _, snapshot = headless_snapshot(args, directory, ["a", "shift:Right", "shift:Down", "6"])
        compare_scaled(demo.screenshot(), snapshot, SCALE, 0, 0)
        demo.press(["Escape"])
        check_exit(demo, 0, "Esc")
    finally:
        demo.kill()

def gesture_tokens(demo):
    """The keys the mouse's gestures gave so far, as key script tokens."""
    pattern = re.compile(r"affine-demo: timing gesture [0-9.]+ (.*)$")
    return [token for m in map(pattern.match, demo.lines()) if m for token in m.group(1).split()]


def counted(tokens):
    """Key script tokens counted out: {"Right": 3, ...}."""
    counts = {}
    for token in tokens:
        name, _, times = token.partition("*")
        counts[name] = counts.get(name, 0) + int(times or 1)
    return counts


def case_gestures(args, display, directory):
    """The mouse moves, resizes and turns the frame and taps Enter, through
    the program's own keys: the window's screenshot equals the headless
    runner's after the keys its gestures gave, with a keyboard key among
    them. A click on the title screen leaves it as any key does."""
    import math
    demo = Demo(args, display, directory)
    keys = []

    def new_tokens():
        tokens = gesture_tokens(demo)[len([k for k in keys if not k.startswith("kbd:")]):]
        keys.extend(tokens)
        return tokens

    def at(x, y):
        """Window coordinates of a screen pixel (the window shows it twice)."""
        return [str(round(x * SCALE)), str(round(y * SCALE))]

    def drag(path):
        demo.xdotool("mousemove", "--window", demo.window, *at(*path[0]))
        demo.xdotool("mousedown", "1")
        for point in path[1:]:
            demo.xdotool("mousemove", "--window", demo.window, *at(*point))
            time.sleep(0.03)
        demo.xdotool("mouseup", "1")
        time.sleep(0.1)
        demo.wait_idle()
        demo.settle()
        return counted(new_tokens())

    def click(x, y):
        demo.xdotool("mousemove", "--window", demo.window, *at(x, y))
        demo.xdotool("click", "1")
        time.sleep(0.1)
        demo.wait_idle()
        demo.settle()
        return new_tokens()

    def line(a, b, steps=8):
        return [(a[0] + (b[0] - a[0]) * k / steps, a[1] + (b[1] - a[1]) * k / steps)
                for k in range(steps + 1)]

    try:
        check(click(320, 240) == ["x"], f"a click on the title screen gave {keys}")
        # Inside the frame (0, 0, 100 x 100): a move by (123, 61).
        moved = drag(line((50, 50), (173, 111)))
        check(moved == {"Right": 25, "Down": 12}, f"the move gave {moved}")
        # The far corner, now at (225, 160): out by (35, 40).
        grown = drag(line((225, 160), (260, 200)))
        check(grown == {"Shift+Right": 7, "Shift+Down": 8}, f"the corner gave {grown}")
        # The left edge (x 125, 135 x 140) out by 30: wider, and P0 with it.
        widened = drag(line((125, 130), (95, 130)))
        check(widened == {"Shift+Right": 6, "Left": 6}, f"the left edge gave {widened}")
        # The turn handle, 20 pixels out of the middle of the right edge:
        # a quarter of a radian about P0 (95, 60), counter-clockwise.
        handle = (95 + 165 + 20, 60 + 70)
        radius = math.hypot(handle[0] - 95, handle[1] - 60)
        start = math.atan2(-(handle[1] - 60), handle[0] - 95)
        arc = [(95 + radius * math.cos(start + 0.03 * k), 60 - radius * math.sin(start + 0.03 * k))
               for k in range(11)]
        turned = drag(arc)
        check(turned == {"PgUp": 5}, f"the turn handle gave {turned}")
        # A tap fixes the source, the keyboard moves the frame, a drag and
        # a tap copy the region.
        check(click(150, 120) == ["Enter"], "a tap on the frame is not Enter")
        demo.press(["Right"])
        keys.append("kbd:Right")
        drag(line((155, 120), (380, 300)))
        check(click(380, 300) == ["Enter"], "a tap on the frame is not Enter")
        check(any("PgUp" in k for k in keys) and sum("Shift+" in k for k in keys) >= 3,
              f"keys {keys}")
        shot = os.path.join(pictures_of(directory), "affine-demo-0001.png")
        demo.press(["ctrl+F5"], counted=False)
        demo.wait_until(lambda: any(line == "affine-demo: screenshot saved as " + shot
                                    for line in demo.lines()), "the screenshot")
        script = [k[4:] if k.startswith("kbd:") else k for k in keys]
        print("keys:", " ".join(script))
        png, _ = headless_snapshot(args, directory, script)
        with open(shot, "rb") as f:
            check(f.read() == png, "the screenshot differs from the headless runner's snapshot "
                  "after the gestures' keys")
        # The session's key log has them as ordinary keys: its saved script
        # plays to the same screen.
        saved = os.path.join(pictures_of(directory), "session0001.keys")
        demo.press(["ctrl+s"], counted=False)
        demo.wait_until(lambda: any(line.startswith("affine-demo: session saved as " + saved)
                                    for line in demo.lines()), "the saved session")
        with open(saved) as f:
            logged = f.read()
        out = os.path.join(directory, "logged")
        result = subprocess.run([args.headless, "-C", directory, "--out", out, "--keys",
                                 logged + " snap"], capture_output=True, text=True, timeout=60)
        check(result.returncode == 2, f"the saved session: {result.returncode} {result.stderr}")
        with open(os.path.join(out, "001.png"), "rb") as f:
            check(f.read() == png, "the saved session plays to another screen:\n" + logged)
        demo.press(["Escape"])
        check_exit(demo, 0, "Esc")
    finally:
        demo.kill()


def case_measure(args, display, directory):
    """Not a test: prints start-up time, key-to-present latency and CPU."""
    demo = Demo(args, display, directory)
    try:
        start = demo.timing("start")[0]
        first = demo.timing("first-present")[0]
        print(f"process start to title shown: {(first - demo.started) * 1000:.1f} ms "
              f"(main to title: {(first - start) * 1000:.1f} ms)")
        hz = os.sysconf("SC_CLK_TCK")
        before = demo.cpu_ticks()
        time.sleep(5)
        print(f"CPU on the title screen: {(demo.cpu_ticks() - before) / hz * 1000:.0f} ms in 5 s")
        demo.press(["Return"])
        latencies = []
        handled = []
        for key in ["Right", "Down", "Prior", "Left", "Up", "Next"] * 5:
            presents = len(demo.timing("present"))
            sent = time.monotonic()
            demo.xdotool("key", key)
            demo.keys_sent += 1
            demo.wait_for_line("present", presents + 1)
            shown = demo.timing("present")[presents]
            latencies.append(shown - sent)
            handled.append(shown - demo.timing("key")[-1])
            time.sleep(0.05)
        latencies.sort()
        handled.sort()
        print(f"xdotool key to present: median {latencies[len(latencies) // 2] * 1000:.1f} ms, "
              f"max {latencies[-1] * 1000:.1f} ms (includes starting xdotool)")
        print(f"key event taken to present: median {handled[len(handled) // 2] * 1000:.2f} ms, "
              f"max {handled[-1] * 1000:.2f} ms")
        time.sleep(1)
        before = demo.cpu_ticks()
        time.sleep(5)
        print(f"CPU in the graphics mode: {(demo.cpu_ticks() - before) / hz * 1000:.0f} ms in 5 s")
        demo.press(["Escape"])
        demo.wait_exit()
    finally:
        demo.kill()


CASES = {
    "session": case_session,
    "modifiers": case_modifiers,
    "close": case_close,
    "min_size": case_min_size,
    "fullscreen": case_fullscreen,
    "break": case_break,
    "beep": case_beep,
    "idle": case_idle,
    "screenshot": case_screenshot,
    "screenshot_fails": case_screenshot_fails,
    "drag_gone": case_drag_gone,
    "gestures": case_gestures,
    "measure": case_measure,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--demo", required=True)
    parser.add_argument("--headless", required=True)
    parser.add_argument("--wm-delete", required=True)
    parser.add_argument("--drag-from-nowhere", required=True)
    args = parser.parse_args()
    for name in ["demo", "headless", "wm_delete", "drag_from_nowhere"]:
        setattr(args, name, os.path.abspath(getattr(args, name)))
    return run_case(CASES[args.case], args)


def run_case(case, args, width=1920, height=1440):
    """Runs case(args, display, directory) on its own virtual display of
    width x height, in a scratch directory with the test picture; returns
    the exit status (77 for a skip)."""
    missing = [tool for tool in ["Xvfb", "xdotool", "import", "convert"] if not shutil.which(tool)]
    if missing:
        print(f"SKIP: {', '.join(missing)} not installed (Debian: xvfb xdotool imagemagick)")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="affine-demo-window-") as directory:
        make_picture.write_pcx(os.path.join(directory, "my.pcx"))
        display = VirtualDisplay(width, height)
        try:
            case(args, display, directory)
        except Failure as failure:
            print(f"FAIL: {failure}")
            return 1
        except Skip as skip:
            print(f"SKIP: {skip}")
            return SKIP
        finally:
            display.close()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
