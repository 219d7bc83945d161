#!/usr/bin/env python3
"""Checks that every #include under src/ keeps to the module table of
src/README.md, and that SDL is included only where the table keeps it.

A file belongs to the deepest folder of the table that holds it (a folder
without a row of its own, like machine/font_gen/, belongs to its parent).
It may include the files of its own folder and what the "may include"
column names: a `folder/` stands for the files of that folder (not of its
subfolders with rows of their own), a `path.hpp` for that one header.
"""
import pathlib
import re
import sys

# Words of the column that are no names; "all program folders" is spelled
# out here.
PROGRAM_FOLDERS = ["real/", "shared/", "display/", "frame/", "transfer/", "picture/", "control/"]
PROSE = re.compile(
    r"^(only|\(run-time errors\)|its own files|nothing of the project|all program folders|and|,|\s)*$"
)


def read_table(readme):
    rules = {}
    for line in readme.read_text().splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 3 or not cells[0].startswith("`"):
            continue
        folder = cells[0].strip("`")
        allowed = re.findall(r"`([^`]+)`", cells[2])
        rest = re.sub(r"`[^`]+`", "", cells[2])
        if not PROSE.match(rest):
            sys.exit(f"check_includes: cannot read the rule for {folder}: {cells[2]!r}")
        if "all program folders" in cells[2]:
            allowed += PROGRAM_FOLDERS
        rules[folder] = allowed
    if not rules:
        sys.exit("check_includes: no module table in " + str(readme))
    return rules


def owner(rules, path):
    """The folder of the table that path (relative to src/) belongs to."""
    folders = [f for f in rules if path.startswith(f)]
    return max(folders, key=len) if folders else None


def permitted(rules, folder, header):
    if owner(rules, header) == folder:
        return True
    for name in rules[folder]:
        if name.endswith("/"):
            if owner(rules, header) == name:
                return True
        elif header == name:
            return True
    return False


def main():
    src = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "src"
    rules = read_table(src / "README.md")
    include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
    faults = []
    files = sorted(p for p in src.rglob("*") if p.suffix in (".cpp", ".hpp"))
    for path in files:
        relative = path.relative_to(src).as_posix()
        folder = owner(rules, relative)
        if folder is None:
            faults.append(f"{relative}: in no folder of the table")
            continue
        for number, line in enumerate(path.read_text().splitlines(), 1):
            m = include.match(line)
            if not m:
                continue
            kind, header = m.groups()
            if kind == "<":
                if header.startswith("SDL") and folder != "host/sdl/":
                    faults.append(f"{relative}:{number}: SDL outside host/sdl/: <{header}>")
                continue
            if not permitted(rules, folder, header):
                faults.append(f"{relative}:{number}: {folder} may not include \"{header}\"")
    for fault in faults:
        print(fault)
    print(f"check_includes: {len(files)} files, {len(faults)} includes outside the table")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
