#!/usr/bin/python3
"""The window host when the desktop lets it down, under a virtual X display:
the sound device going away during a beep, the window closed and SIGTERM
sent while transfers run and while a picture comes slowly from its disk,
the display going away, and floods of keys with auto-repeat while
transfers run.

usage: fault_test.py CASE --demo BIN --wm-delete BIN --slow-read LIB
Exit status 77 (a skip) when Xvfb, xdotool or ImageMagick is missing.
"""

import argparse
import os
import signal
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_test import Demo, Failure, check, run_case  # noqa: E402

# The largest frame the keys allow (Width + Height <= 1000): its transfer
# takes long enough for things to happen during it.
BIG_FRAME = ["shift:Right"] * 60 + ["shift:Down"] * 58


def grow(demo):
    """Leaves the title screen and makes the frame big, fast: Shift held
    once around all the resizes."""
    demo.press(["Return"])
    demo.xdotool("keydown", "Shift_L")
    time.sleep(0.05)
    for key in BIG_FRAME:
        demo.xdotool("key", key[6:])
    demo.keys_sent += len(BIG_FRAME)
    demo.wait_for_line("key", demo.keys_sent, timeout=60)
    demo.wait_idle(timeout=60)
    demo.xdotool("keyup", "Shift_L")


def transfer_seconds(demo):
    """How long one transfer of the frame takes here: an Enter pair."""
    start = time.monotonic()
    demo.press(["Return", "Return"])
    return time.monotonic() - start


def case_sound_removed(args, display, directory):
    """The sound device goes away during a beep (the disk driver's file is a
    FIFO whose reader closes): the program runs on, silent, and ends with 0."""
    fifo = os.path.join(directory, "audio.fifo")
    os.mkfifo(fifo)
    received = []
    reader_open = threading.Event()
    stop = threading.Event()

    def read_audio():
        with open(fifo, "rb") as f:
            reader_open.set()
            while not stop.is_set():
                data = f.read(4096)
                if not data:
                    return
                received.append(data)

    reader = threading.Thread(target=read_audio, daemon=True)
    reader.start()
    demo = Demo(args, display, directory,
                env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": fifo})
    try:
        check(reader_open.wait(10), "the audio device was never opened")
        demo.press(["Return", "Return", "Right"])
        demo.xdotool("key", "Return")  # the transfer and its beep
        demo.keys_sent += 1
        time.sleep(0.005)
        stop.set()  # the reader closes: the next write fails
        reader.join(5)
        demo.wait_for_line("key", demo.keys_sent)
        demo.wait_idle()
        # Several more transfers, each with a beep into the lost device.
        for _ in range(3):
            demo.press(["Return", "Down", "Return"])
        check(demo.process.poll() is None, "the program ended when its sound went away")
        demo.press(["Escape"])
        code = demo.wait_exit()
        check(code == 0, f"Esc after the sound went away ended with {code}")
    finally:
        demo.kill()
    check(received, "no sound reached the device before it went away")


def end_during_transfers(args, display, directory, end):
    demo = Demo(args, display, directory)
    try:
        grow(demo)
        seconds = transfer_seconds(demo)
        # Five transfers queued; the end comes while the first runs.
        demo.xdotool("key", "--delay", "1", *(["Return", "Return"] * 5))
        time.sleep(min(seconds / 4, 0.05))
        started = time.monotonic()
        end(demo)
        code = demo.wait_exit(timeout=20)
        took = time.monotonic() - started
        check(code == 0, f"ended with {code}, not 0")
        print(f"a transfer takes {seconds:.3f} s; the program ended {took:.3f} s after the request")
    finally:
        demo.kill()


def case_close_transfer(args, display, directory):
    """Closing the window while transfers run ends the program with 0."""
    end_during_transfers(args, display, directory, lambda demo: subprocess.run(
        [args.wm_delete, demo.window], env=dict(os.environ, DISPLAY=display.name),
        check=True, timeout=10))


def case_sigterm_transfer(args, display, directory):
    """SIGTERM while transfers run ends the program with 0."""
    end_during_transfers(args, display, directory,
                         lambda demo: demo.process.send_signal(signal.SIGTERM))


def end_during_slow_load(args, display, directory, end):
    """The picture comes slowly (each read of it waits 0.3 s) and the
    program is still reading it when the end is asked for: the run ends
    within a second all the same, with 0. The picture is 60 KB of runs of
    count 0 across a window of 254 bytes a plane row, which takes about
    twenty reads before decoding gives up on it."""
    path = os.path.join(directory, "my.pcx")
    header = bytearray(128)
    header[0:4] = bytes([10, 5, 1, 1])
    header[8:12] = struct.pack("<hh", 607, 431)  # Xmax, Ymax
    header[65] = 4
    header[66:68] = struct.pack("<H", 254)
    with open(path, "wb") as f:
        f.write(bytes(header) + b"\xc0\x00" * 30000)
    demo = Demo(args, display, directory,
                env={"LD_PRELOAD": args.slow_read, "AFFINE_SLOW_READ_MS": "300"})
    try:
        idle = len(demo.timing("idle"))
        demo.xdotool("key", "Return")  # leaves the title screen: the load starts
        demo.wait_for_line("key", 1)
        time.sleep(1.0)
        check(demo.process.poll() is None and len(demo.timing("idle")) == idle,
              "the load was over before the end was asked for")
        started = time.monotonic()
        end(demo)
        code = demo.wait_exit(timeout=20)
        took = time.monotonic() - started
        check(code == 0, f"ended with {code}, not 0")
        check(took < 1.0, f"the program ended {took:.3f} s after the request, during a slow load")
        print(f"the program ended {took:.3f} s after the request, during a slow load")
    finally:
        demo.kill()


def case_close_slow_load(args, display, directory):
    """Closing the window while the picture comes slowly ends the program."""
    end_during_slow_load(args, display, directory, lambda demo: subprocess.run(
        [args.wm_delete, demo.window], env=dict(os.environ, DISPLAY=display.name),
        check=True, timeout=10))


def case_sigterm_slow_load(args, display, directory):
    """SIGTERM while the picture comes slowly ends the program."""
    end_during_slow_load(args, display, directory,
                         lambda demo: demo.process.send_signal(signal.SIGTERM))


def case_display_gone(args, display, directory):
    """The X server goes away under the program: it says so and ends; it
    does not hang."""
    demo = Demo(args, display, directory)
    try:
        demo.press(["Return", "Right"])
        display.process.kill()
        display.process.wait(timeout=10)
        try:
            code = demo.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("affine-demo hung after the display went away")
        # Xlib's own words: "X connection to :N broken (explicit kill or
        # server shutdown)."
        said = [line for line in demo.lines() if "timing" not in line and
                ("display" in line.lower() or "X connection" in line)]
        check(code != 0, "ended with 0 although the display went away")
        check(said, "no message about the display")
        print(f"exit status {code}: {said[0]}")
    finally:
        demo.kill()


def case_key_flood(args, display, directory):
    """Keys typed during transfers are all handled, in order; Enter held
    down with auto-repeat during transfers leaves no backlog that runs on
    after it is let go."""
    demo = Demo(args, display, directory)
    try:
        grow(demo)
        seconds = transfer_seconds(demo)
        # Distinct presses while transfers run: each one counts.
        flood = ["Return", "Return"] + ["Right"] * 20 + ["Return", "Return"] + ["Down"] * 20
        demo.xdotool("key", "--delay", "2", *flood)
        demo.keys_sent += len(flood)
        demo.wait_for_line("key", demo.keys_sent, timeout=60)
        demo.wait_idle(timeout=60)
        handled = len(demo.timing("key"))
        check(handled == demo.keys_sent, f"{handled} keys handled of {demo.keys_sent} typed")
        # Enter held for two seconds: X repeats it 25 times a second or so.
        demo.xdotool("keydown", "Return")
        time.sleep(2)
        demo.xdotool("keyup", "Return")
        released = time.monotonic()
        demo.wait_idle(timeout=60)
        backlog = time.monotonic() - released
        repeats = len(demo.timing("key")) - handled
        print(f"a transfer takes {seconds:.3f} s; Enter held 2 s gave {repeats} keys, "
              f"idle {backlog:.3f} s after it was let go")
        check(repeats >= 1, "the held Enter did nothing")
        # A backlog of queued repeats would run on for their transfers.
        check(backlog < 3 * seconds + 1, f"transfers ran on {backlog:.3f} s after the key was let go")
        check(demo.process.poll() is None, "the program ended")
        demo.press(["Escape"])
        check(demo.wait_exit() == 0, "Esc")
    finally:
        demo.kill()


CASES = {
    "sound_removed": case_sound_removed,
    "close_transfer": case_close_transfer,
    "sigterm_transfer": case_sigterm_transfer,
    "display_gone": case_display_gone,
    "key_flood": case_key_flood,
    "close_slow_load": case_close_slow_load,
    "sigterm_slow_load": case_sigterm_slow_load,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--demo", required=True)
    parser.add_argument("--wm-delete", required=True)
    parser.add_argument("--slow-read", required=True)
    args = parser.parse_args()
    for name in ["demo", "wm_delete", "slow_read"]:
        setattr(args, name, os.path.abspath(getattr(args, name)))
    return run_case(CASES[args.case], args)


if __name__ == "__main__":
    sys.exit(main())
