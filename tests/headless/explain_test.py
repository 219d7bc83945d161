#!/usr/bin/python3
"""The runner's --explain end to end, on the repo's key scripts: one JSON
line per wait, in the shape scripts read, whose numbers agree with each
other and with the run (the map carries the source's corners onto the
frame's, a transfer's frames are the source and the frame before it, the
beeps are the transfers); and the snapshots and the trace stay byte for
byte those of a run without it.

usage: explain_test.py RUNNER PICTURE_DIR REPO
"""

import json
import os
import subprocess
import sys
import tempfile

FRAME_KEYS = ["x", "y", "width", "height", "angle", "sine", "cosine", "corners", "corner_points"]
STATE_KEYS = ["wait", "mode", "frame", "source", "map", "last_transfer"]
MAP_KEYS = ["matrix", "offset", "stretch", "turn_degrees", "area_ratio", "samples"]
TRANSFER_KEYS = ["source", "target", "samples", "pixels_written"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def keys_of(script_path):
    """The keystrokes a script hands over, repeats counted out; snaps are
    no keys."""
    keys = []
    with open(script_path) as f:
        for line in f:
            for token in line.split("#", 1)[0].split():
                name, _, count = token.partition("*")
                if name != "snap":
                    keys += [name] * int(count or 1)
    return keys


def run(runner, pictures, script, out, explain=None):
    command = [runner, "-C", pictures, "--out", out, "--trace", os.path.join(out, "trace.txt")]
    if explain:
        command += ["--explain", explain]
    result = subprocess.run(command + [script], capture_output=True, text=True, timeout=120)
    return result.returncode


def check_frame(where, frame):
    if not check(isinstance(frame, dict) and list(frame) == FRAME_KEYS, f"{where}: {frame}"):
        return
    check(all(isinstance(frame[k], int) for k in ["x", "y", "width", "height"]),
          f"{where}: whole pixels")
    check(all(isinstance(frame[k], float) for k in ["angle", "sine", "cosine"]),
          f"{where}: reals as JSON numbers with a point")
    check(abs(frame["sine"] ** 2 + frame["cosine"] ** 2 - 1) < 1e-9, f"{where}: sine and cosine")
    check(frame["corners"][0] == [float(frame["x"]), float(frame["y"])], f"{where}: P0")
    for exact, drawn in zip(frame["corners"], frame["corner_points"]):
        check(all(isinstance(v, int) for v in drawn), f"{where}: corner points are pixels")
        check(abs(exact[0] - drawn[0]) <= 1 and abs(exact[1] - drawn[1]) <= 1,
              f"{where}: corner {exact} drawn at {drawn}")


def apply(m, point):
    (a, b), (c, d) = m["matrix"]
    return [a * point[0] + b * point[1] + m["offset"][0], c * point[0] + d * point[1] + m["offset"][1]]


def check_lines(name, lines, keys, beeps):
    check(len(lines) == len(keys), f"{name}: {len(lines)} lines for {len(keys)} keys")
    source_seen = None
    before = None
    transfers = 0
    for number, state in enumerate(lines, 1):
        where = f"{name} wait {number}"
        if not check(list(state) == STATE_KEYS, f"{where}: keys {list(state)}"):
            continue
        check(state["wait"] == number, f"{where}: numbered {state['wait']}")
        check(state["mode"] == ("text" if number == 1 else "graphics"), f"{where}: {state['mode']}")
        if number == 1:
            check(state["frame"] is None and state["source"] is None, f"{where}: the title")
        else:
            check_frame(where + " frame", state["frame"])
        check((state["source"] is None) == (state["map"] is None), f"{where}: map with the source")
        if state["source"] is not None:
            check_frame(where + " source", state["source"])
            if source_seen is None:
                # Enter changes no frame: the source is the frame as it stands.
                check(state["source"] == state["frame"], f"{where}: the source fixed")
            else:
                check(state["source"] == source_seen, f"{where}: the source stays")
            source_seen = state["source"]
            m = state["map"]
            check(list(m) == MAP_KEYS, f"{where}: map keys {list(m)}")
            for s_corner, t_corner in zip(state["source"]["corners"], state["frame"]["corners"]):
                mapped = apply(m, s_corner)
                check(abs(mapped[0] - t_corner[0]) < 1e-6 and abs(mapped[1] - t_corner[1]) < 1e-6,
                      f"{where}: {s_corner} maps to {mapped}, not {t_corner}")
            w, h = state["frame"]["width"], state["frame"]["height"]
            check(abs(m["stretch"][0] - w / state["source"]["width"]) < 1e-12, f"{where}: stretch")
            check(abs(m["area_ratio"] - m["stretch"][0] * m["stretch"][1]) < 1e-6,
                  f"{where}: area ratio")
            check(0 < m["samples"] <= 2.1 * w * h, f"{where}: {m['samples']} samples")
        t = state["last_transfer"]
        if before is not None and t != before["last_transfer"]:
            transfers += 1
            check(before["source"] is not None, f"{where}: a transfer with no source fixed")
            if check(t is not None and list(t) == TRANSFER_KEYS, f"{where}: {t}"):
                check(t["source"] == before["source"], f"{where}: the transfer's source")
                check(t["target"] == before["frame"], f"{where}: the transfer's target")
                check(t["samples"] == before["map"]["samples"], f"{where}: the samples")
                check(0 < t["pixels_written"] <= t["samples"], f"{where}: {t['pixels_written']}")
                check(state["source"] is None, f"{where}: the pair is done")
                source_seen = None
        before = state
    check(transfers == beeps, f"{name}: {transfers} transfers, {beeps} beeps")


def main():
    runner, pictures, repo = sys.argv[1:4]
    scripts = [os.path.join(repo, "examples", n + ".keys") for n in ["transfer", "session"]]
    with tempfile.TemporaryDirectory() as work:
        for script in scripts:
            name = os.path.basename(script)
            plain = os.path.join(work, name + ".plain")
            explained = os.path.join(work, name + ".explained")
            lines_path = os.path.join(work, name + ".jsonl")
            check(run(runner, pictures, script, plain) == 0, f"{name}: the plain run")
            check(run(runner, pictures, script, explained, lines_path) == 0,
                  f"{name}: the run with --explain")
            for file in sorted(os.listdir(plain)):
                with open(os.path.join(plain, file), "rb") as a, \
                        open(os.path.join(explained, file), "rb") as b:
                    check(a.read() == b.read(), f"{name}: {file} differs with --explain")
            check(sorted(os.listdir(plain)) == sorted(os.listdir(explained)), f"{name}: files")
            with open(os.path.join(plain, "trace.txt")) as f:
                beeps = sum(1 for line in f if line.startswith("tone 1000 10"))
            with open(lines_path) as f:
                raw = f.read().splitlines()
            try:
                lines = [json.loads(line) for line in raw]
            except ValueError as error:
                check(False, f"{name}: not JSON: {error}")
                continue
            check_lines(name, lines, keys_of(script), beeps)
            check(beeps > 0, f"{name}: no transfer to look at")

        bad = subprocess.run([runner, "--explain", "/nonexistent-dir/x.jsonl", "--keys", "Esc"],
                             capture_output=True, text=True)
        check(bad.returncode == 64 and "--explain: cannot write" in bad.stderr,
              f"an unwritable --explain: {bad.returncode} {bad.stderr}")
        usage = subprocess.run([runner, "--help"], capture_output=True, text=True).stdout
        check("--explain FILE" in usage, "--help names --explain")
    for failure in failures[:20]:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
