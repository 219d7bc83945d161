#!/bin/bash
# The converter when the system gets in its way: an output folder it may
# not write, a full disk, a file-size limit, inputs that are a directory, a
# FIFO or a device, and an input that changes while it is read. Each time:
# exit status 1, a message that says what went wrong, no hang, and no file
# left behind, whole or half written.
#
#   faults_test.sh AFFINE_DEMO_PCX
set -uo pipefail
tool=$1
dir=$(mktemp -d)
chmod 755 "$dir"
trap 'umount "$dir/full" 2>/dev/null; rm -rf "$dir"' EXIT
failures=0

# A picture to convert as it is (--no-scale, so that even a sanitizer build
# is quick), 256x192 in many colours: its PCX is larger than the small disk
# and the file-size limit below.
python3 - "$dir/in.ppm" <<'EOF'
import sys
w, h = 256, 192
rows = bytearray()
for y in range(h):
    for x in range(w):
        rows += bytes(((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255))
open(sys.argv[1], "wb").write(b"P6 %d %d 255\n" % (w, h) + rows)
EOF
chmod 644 "$dir/in.ppm"

# expect NAME WANT_MESSAGE FOLDER -- COMMAND...: status 1 within 60 s, the
# message on standard error, and FOLDER holding nothing new.
expect() {
    local name=$1 want=$2 folder=$3
    shift 4
    local before after status
    before=$(ls -A "$folder" | sort)
    timeout 60 "$@" >"$dir/out.txt" 2>"$dir/err.txt"
    status=$?
    after=$(ls -A "$folder" | sort)
    if [ "$status" -ne 1 ]; then
        echo "FAIL $name: exit status $status, not 1 (124: it hung)"; cat "$dir/err.txt"
        failures=$((failures + 1))
    elif ! grep -q -- "$want" "$dir/err.txt"; then
        echo "FAIL $name: the message does not say '$want':"; cat "$dir/err.txt"
        failures=$((failures + 1))
    elif [ "$before" != "$after" ]; then
        echo "FAIL $name: files left behind: $(comm -13 <(echo "$before") <(echo "$after"))"
        failures=$((failures + 1))
    else
        echo "ok   $name: $(head -1 "$dir/err.txt")"
    fi
}

# The output folder is not writable. Root writes anywhere, so then the
# command runs as nobody.
mkdir "$dir/locked"
chmod 555 "$dir/locked"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
expect "folder not writable" "Permission denied" "$dir/locked" -- \
    "${as_user[@]}" "$tool" --no-scale "$dir/in.ppm" "$dir/locked/my.pcx"

# A full disk: a 16 KiB tmpfs in a mount namespace of our own, where one is
# allowed (root, or unprivileged user namespaces).
mkdir "$dir/full"
if unshare -rm true 2>/dev/null; then
    expect "full disk" "No space left on device" "$dir/full" -- \
        unshare -rm sh -c 'mount -t tmpfs -o size=16k tmpfs "$1" && exec "$2" "$3" "$4" "$1/my.pcx"' \
        sh "$dir/full" "$tool" --no-scale "$dir/in.ppm"
else
    echo "skip full disk: no mount namespace here"
fi

# A file-size limit (ulimit -f, in KiB): the write fails and the command
# removes its temporary file rather than being ended by SIGXFSZ.
mkdir "$dir/limited"
expect "file-size limit" "File too large" "$dir/limited" -- \
    bash -c 'ulimit -f 8 && exec "$@"' bash "$tool" --no-scale "$dir/in.ppm" "$dir/limited/my.pcx"

# Inputs that are no regular file.
mkdir "$dir/out" "$dir/a_folder"
mkfifo "$dir/fifo"
expect "input a directory" "Is a directory" "$dir/out" -- "$tool" "$dir/a_folder" "$dir/out/my.pcx"
expect "input a FIFO" "a FIFO" "$dir/out" -- "$tool" "$dir/fifo" "$dir/out/my.pcx"
expect "input a device" "a device" "$dir/out" -- "$tool" /dev/zero "$dir/out/my.pcx"
cp "$dir/in.ppm" "$dir/secret.ppm"
chmod 000 "$dir/secret.ppm"
chmod 777 "$dir/out"
expect "input unreadable" "Permission denied" "$dir/out" -- \
    "${as_user[@]}" "$tool" "$dir/secret.ppm" "$dir/out/my.pcx"
expect "input missing" "No such file" "$dir/out" -- "$tool" "$dir/none.ppm" "$dir/out/my.pcx"

# An input that changes while it is read: a large picture (a netpbm
# header, so that it is read to its end) whose length a second process
# keeps changing.
printf 'P6 8000 5592 255\n' >"$dir/growing.ppm"
truncate -s 128M "$dir/growing.ppm"
python3 - "$dir/growing.ppm" <<'EOF' &
import os, sys, time
path = sys.argv[1]
end = time.time() + 20
n = 0
while time.time() < end:
    os.truncate(path, (128 << 20) + (n % 2))
    if n == 0:
        open(path + ".started", "w").close()
    n += 1
EOF
changer=$!
for _ in $(seq 100); do [ -e "$dir/growing.ppm.started" ] && break; sleep 0.1; done
expect "input changing while read" "changed while it was read" "$dir/out" -- \
    "$tool" "$dir/growing.ppm" "$dir/out/my.pcx"
kill "$changer" 2>/dev/null
wait "$changer" 2>/dev/null

# Outputs that are no regular file are refused, not replaced: a device, a
# FIFO, a symlink to a device, a symlink to nothing (which would create a
# file wherever it points).
mkdir "$dir/special"
mkfifo "$dir/special/fifo"
ln -s /dev/null "$dir/special/to_device"
ln -s "$dir/nowhere/x.pcx" "$dir/special/dangling"
if [ "$(id -u)" -eq 0 ]; then
    mknod "$dir/special/device" c 1 3
    expect "output a device" "a device, not a file to replace" "$dir/special" -- \
        "$tool" --no-scale "$dir/in.ppm" "$dir/special/device"
fi
expect "output a FIFO" "a FIFO, not a file to replace" "$dir/special" -- \
    "$tool" --no-scale "$dir/in.ppm" "$dir/special/fifo"
expect "output a symlink to a device" "a device, not a file to replace" "$dir/special" -- \
    "$tool" --no-scale "$dir/in.ppm" "$dir/special/to_device"
expect "output a dangling symlink" "a symlink to nothing" "$dir/special" -- \
    "$tool" --no-scale "$dir/in.ppm" "$dir/special/dangling"
if [ ! -c /dev/null ] || [ "$(readlink "$dir/special/to_device")" != /dev/null ] ||
    [ -e "$dir/nowhere" ]; then
    echo "FAIL a special output was replaced or created"
    failures=$((failures + 1))
fi

# A symlink to a file is written through, and the file it names keeps its
# mode; the photo itself (under any of its names) is never the output.
mkdir "$dir/kept"
printf 'old' >"$dir/kept/private.pcx"
chmod 600 "$dir/kept/private.pcx"
ln -s private.pcx "$dir/kept/link.pcx"
"$tool" --no-scale "$dir/in.ppm" "$dir/plain.pcx"
if "$tool" --no-scale "$dir/in.ppm" "$dir/kept/link.pcx" && [ -L "$dir/kept/link.pcx" ] &&
    [ "$(stat -c %a "$dir/kept/private.pcx")" = 600 ] &&
    cmp -s "$dir/kept/private.pcx" "$dir/plain.pcx"; then
    echo "ok   a symlink written through, the mode kept"
else
    echo "FAIL a symlink to a file: $(ls -l "$dir/kept")"
    failures=$((failures + 1))
fi
cp "$dir/in.ppm" "$dir/kept/photo.ppm"
ln "$dir/kept/photo.ppm" "$dir/kept/same.ppm"
for output in photo.ppm same.ppm; do
    if "$tool" "$dir/kept/photo.ppm" "$dir/kept/$output" 2>"$dir/err.txt"; then status=0; else status=$?; fi
    if [ "$status" -ne 64 ] || ! grep -q "is the input picture itself" "$dir/err.txt" ||
        ! cmp -s "$dir/in.ppm" "$dir/kept/photo.ppm"; then
        echo "FAIL the input as the output ($output): status $status: $(cat "$dir/err.txt")"
        failures=$((failures + 1))
    else
        echo "ok   the input as the output ($output): $(cat "$dir/err.txt")"
    fi
done

# The longest name a folder takes still has room for the temporary file.
mkdir "$dir/long"
long=$(printf 'n%.0s' $(seq 251)).pcx
if "$tool" --no-scale "$dir/in.ppm" "$dir/long/$long" && [ "$(ls -A "$dir/long")" = "$long" ]; then
    echo "ok   a name of 255 characters"
else
    echo "FAIL a name of 255 characters: $(ls -A "$dir/long")"
    failures=$((failures + 1))
fi

# An interrupt during the conversion removes the temporary file: a picture
# large enough that the conversion is under way when it comes.
mkdir "$dir/interrupted"
printf 'P6 6000 4000 255\n' >"$dir/large.ppm"
head -c 72000000 /dev/urandom >>"$dir/large.ppm"
for signal in INT TERM; do
    rm -f "$dir/interrupted/"* "$dir/interrupted/".[!.]*
    # Started with both signals at their defaults: a shell without job
    # control starts its background commands with SIGINT ignored.
    python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$tool" "$dir/large.ppm" "$dir/interrupted/my.pcx" 2>/dev/null &
    converter=$!
    for _ in $(seq 100); do
        [ -n "$(ls -A "$dir/interrupted")" ] && break
        sleep 0.02
    done
    kill -s "$signal" "$converter"
    wait "$converter"
    status=$?
    if [ -n "$(ls -A "$dir/interrupted")" ] || [ "$status" -eq 0 ]; then
        echo "FAIL SIG$signal during the conversion: status $status, left: $(ls -A "$dir/interrupted")"
        failures=$((failures + 1))
    else
        echo "ok   SIG$signal during the conversion: status $status, nothing left"
    fi
done

# After all this the command still converts, and only my.pcx appears.
if timeout 60 "$tool" --no-scale "$dir/in.ppm" "$dir/out/my.pcx" && [ "$(ls -A "$dir/out")" = my.pcx ]; then
    echo "ok   a plain conversion afterwards"
else
    echo "FAIL a plain conversion afterwards"
    failures=$((failures + 1))
fi
exit $((failures > 0))
