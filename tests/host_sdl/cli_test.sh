#!/bin/bash
# affine-demo's command line and its start-up failure, no display needed.
# usage: cli_test.sh AFFINE_DEMO
set -u
demo=$1
fail=0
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
expect 64 "takes no arguments (got 'my.pcx')" -- "$demo" my.pcx
expect 64 "takes no arguments" -- "$demo" --help extra
expect 1 "affine-demo: cannot open a window" -- env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$demo"
exit $fail
