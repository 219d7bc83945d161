#!/bin/bash
# The runner's outputs when they cannot be written: snapshots, the trace and
# the movie on a full disk (a small tmpfs in a mount namespace of its own),
# in a folder it may not write, and a device as the trace. Each time: exit
# status 74 and a message naming the output (or 64, before the run, for a
# name that is no file to write), every file left complete, no temporary
# file left. A run whose outputs fit leaves exactly them.
#
#   outputs_test.sh RUNNER PICTURE_DIR
set -uo pipefail
runner=$1
pictures=$2
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL $*"
    status=1
}

# Every file in $1 complete: a PNG ends with its end chunk, a GIF with its
# trailer, a trace with its exit line; nothing else there.
complete() {
    local file
    for file in "$1"/* "$1"/.[!.]*; do
        [ -e "$file" ] || continue
        case $file in
            *.png) [ "$(tail -c 8 "$file" | od -An -tx1 | tr -d ' \n')" = 49454e44ae426082 ] ;;
            *.gif) [ "$(tail -c 1 "$file" | od -An -tx1 | tr -d ' \n')" = 3b ] ;;
            *.txt) tail -n 1 "$file" | grep -q '^exit ' ;;
            *) false ;;
        esac || { echo "incomplete or stray: $file"; return 1; }
    done
}

# Runs the runner with a disk of SIZE mounted at $work/disk; stderr in $work/err.
on_small_disk() {
    local size=$1
    shift
    mkdir -p "$work/disk"
    # shellcheck disable=SC2016 # the inner shell expands them
    unshare -rm sh -c 'mount -t tmpfs -o "size=$1" tmpfs "$2" && shift 2 && "$@"; code=$?
        cp -a "'"$work"'/disk/." "'"$work"'/kept/" 2>/dev/null; exit $code' \
        sh "$size" "$work/disk" "$runner" -C "$pictures" "$@" >/dev/null 2>"$work/err"
}

# name | disk size | what the message says | arguments (on the small disk at $work/disk)
if unshare -rm true 2>/dev/null; then
    while IFS='|' read -r name size message args; do
        rm -rf "$work/kept" && mkdir "$work/kept"
        eval "set -- $args"
        on_small_disk "$size" "$@"
        code=$?
        if [ "$code" != 74 ]; then
            fail "$name: status $code, not 74: $(cat "$work/err")"
        elif ! grep -q -- "$message" "$work/err"; then
            fail "$name: the message does not say '$message': $(cat "$work/err")"
        elif ! complete "$work/kept"; then
            fail "$name: $(ls -A "$work/kept")"
        else
            echo "ok   $name: $(cat "$work/err")"
        fi
    done <<'TABLE'
snapshots on a full disk|40k|snapshot .*/004.png: No space left on device|--out "$work/disk" --keys 'x snap Right snap Down snap Left snap Up snap Esc'
the trace on a full disk|8k|--trace: .*/t.txt: No space left on device|--trace "$work/disk/t.txt" --keys "x $(printf 'Enter Right Enter %.0s' {1..2000}) Esc"
the movie on a full disk|16k|--movie: .*/m.gif: .*could not be written|--movie "$work/disk/m.gif" --keys 'x Right*50 Enter Down*20 Enter Esc'
everything on a full disk|24k|/disk/|--out "$work/disk" --trace "$work/disk/t.txt" --movie "$work/disk/m.gif" --keys 'x snap Right snap Down snap Esc'
TABLE
else
    echo "skip full disks: no mount namespace here"
fi

# A folder it may not write (root writes anywhere: then it runs as nobody).
mkdir "$work/locked" && chmod 555 "$work/locked"
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
"${as_user[@]}" "$runner" -C "$pictures" --out "$work/locked" --keys 'x snap Esc' 2>"$work/err"
code=$?
if [ "$code" != 74 ] || ! grep -q "snapshot .*001.png: Permission denied" "$work/err" ||
    [ -n "$(ls -A "$work/locked")" ]; then
    fail "a snapshot folder it may not write: status $code: $(cat "$work/err")"
else
    echo "ok   a snapshot folder it may not write: $(cat "$work/err")"
fi

# A device is no file to write the trace to: refused before the run.
"$runner" -C "$pictures" --trace /dev/full --keys 'x Esc' 2>"$work/err"
code=$?
if [ "$code" != 64 ] || ! grep -q -- "--trace: cannot write /dev/full: a device" "$work/err"; then
    fail "/dev/full as the trace: status $code: $(cat "$work/err")"
else
    echo "ok   /dev/full as the trace: $(cat "$work/err")"
fi

# Outputs that fit: exactly them, complete, nothing beside.
mkdir "$work/fits"
"$runner" -C "$pictures" --out "$work/fits" --trace "$work/fits/t.txt" --movie "$work/fits/m.gif" \
    --keys 'x snap Enter Right*20 Enter snap Esc' 2>"$work/err"
code=$?
if [ "$code" != 0 ] || [ "$(find "$work/fits" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ')" != "001.png 002.png m.gif t.txt " ] ||
    ! complete "$work/fits"; then
    fail "outputs that fit: status $code: $(ls -A "$work/fits") $(cat "$work/err")"
else
    echo "ok   outputs that fit"
fi
exit $status
