#!/bin/bash
# affine-demo's command line and its start-up failure, no display needed.
# usage: cli_test.sh AFFINE_DEMO [PCX]
set -u
demo=$1
pcx=${2:-}
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'just some words\n' >"$dir/notes.txt"
expect() {  # expect CODE PATTERN -- COMMAND...
    local code=$1 pattern=$2
    shift 3
    local out
    out=$("$@" 2>&1)
    local got=$?
    if [ "$got" -ne "$code" ] || ! grep -q -- "$pattern" <<<"$out"; then
        echo "FAIL: $* gave $got (want $code) and: $out"
        fail=1
    fi
}
expect 0 "usage: affine-demo" -- "$demo" --help
# The help names the program's keys as well as the window's.
for key in "Left Right Up Down" "Shift+Left" "Shift+Up" "PgUp, PgDn" "Enter  " "Space  " \
    "Esc  " "Alt+Enter, F11" "Ctrl+F6" "Ctrl+F5" "Ctrl+Break"; do
    expect 0 "^  $key" -- "$demo" --help
done
expect 64 "takes one picture at most (got 'b.jpg' too)" -- "$demo" a.jpg b.jpg
expect 64 "unknown option '--verbose'" -- "$demo" --verbose
# A picture that cannot be read stops it before any window: no display needed.
expect 1 "^affine-demo: $dir/missing.jpg: No such file or directory$" -- "$demo" "$dir/missing.jpg"
expect 1 "^affine-demo: $dir/notes.txt: not a picture" -- "$demo" "$dir/notes.txt"
# --default stands in only when no picture is given (the menu entry's demo).
expect 64 "affine-demo: --default needs a picture" -- "$demo" --default
expect 1 "^affine-demo: $dir/missing.jpg: No such file" -- "$demo" --default "$dir/missing.jpg"
expect 1 "^affine-demo: $dir/notes.txt: not a picture" -- "$demo" --default "$dir/missing.jpg" "$dir/notes.txt"
expect 1 "^affine-demo: $dir/notes.txt: not a picture" -- "$demo" "$dir/notes.txt" --default "$dir/missing.jpg"
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)
expect 1 "affine-demo: cannot open a window" -- "${nodisplay[@]}" "$demo"
# The program's line alone: none of the libraries' own that SDL tries
# displays with (without XDG_RUNTIME_DIR libwayland-client has its say).
for runtime in unset not-an-absolute-path; do
    if [ "$runtime" = unset ]; then
        environment=(-u XDG_RUNTIME_DIR)
    else
        environment=(XDG_RUNTIME_DIR="$runtime")
    fi
    out=$("${nodisplay[@]}" "${environment[@]}" "$demo" 2>&1 </dev/null)
    got=$?
    if [ "$got" -ne 1 ] || [ "$(wc -l <<<"$out")" -ne 1 ] ||
        ! grep -q '^affine-demo: cannot open a window' <<<"$out"; then
        echo "FAIL: without a display (XDG_RUNTIME_DIR $runtime) gave $got and: $out"
        fail=1
    fi
done
if [ -n "$pcx" ]; then
    # A PCX is taken as it is: read, then the window is what fails.
    expect 1 "affine-demo: cannot open a window" -- "${nodisplay[@]}" "$demo" "$pcx"
fi
exit $fail
