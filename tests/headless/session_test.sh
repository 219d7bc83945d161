#!/bin/bash
# Sessions for the runner: picture NAME serves the file NAME (beside the
# script; for --keys and standard input in the current directory) and
# presses Space, as the --picture of the same file and a key do; a zip of
# a script and its pictures plays as the script beside them; bad sessions
# stop it with a message that says why, before anything is written.
#   session_test.sh HEADLESS DEMO_PCX
set -euo pipefail
headless=$1
demo=$2
if ! command -v convert >/dev/null || ! command -v python3 >/dev/null; then
    echo "session_test: ImageMagick's convert or python3 not found; skipped"
    exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() {
    echo "session_test: $*" >&2
    exit 1
}
# zip.py ZIP FILE=NAME_IN_ZIP...
zip_of() {
    python3 - "$@" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for pair in sys.argv[2:]:
        source, name = pair.split("=", 1)
        z.write(source, name)
PY
}

# Runs the runner; a script that runs out (status 2) is what these are.
run() {
    local status=0
    "$headless" "$@" || status=$?
    [ "$status" -eq 2 ] || fail "$*: status $status"
}

convert -size 300x200 gradient:orange-navy -fill white -draw 'circle 150,100 150,150' photo.jpg
mkdir empty scripts
cp photo.jpg scripts/
moves='Enter Right*20 Down*10 Enter Shift+Right*8 PgUp*3 Enter'
printf '# a session\npicture photo.jpg %s snap\n' "$moves" > scripts/s.keys

# The reference: --picture and a key for the title screen.
run -C empty --picture photo.jpg --out want --keys "x $moves snap"
# From the script's folder, whatever the current one.
run -C empty --out from_file scripts/s.keys
cmp want/001.png from_file/001.png || fail "picture NAME shows other than --picture"
# --keys and standard input: from the current directory.
(cd scripts && run -C ../empty --out ../inline --keys "picture photo.jpg $moves snap")
cmp want/001.png inline/001.png || fail "--keys: picture NAME not from the current directory"
(cd scripts && run -C ../empty --out ../stdin - < s.keys)
cmp want/001.png stdin/001.png || fail "standard input: picture NAME not from the current directory"
# A picture later in a session: served, then Space shows it.
run -C empty --picture photo.jpg --out later_want --keys "x Enter Right*9 Enter snap"
run -C empty --picture photo.jpg --out later --keys "x Enter Right*9 Enter picture $demo snap"
run -C empty --picture "$demo" --out later_space --keys "x Enter Right*9 Enter Space snap"
cmp later_space/001.png later/001.png || fail "picture NAME is not a served picture and Space"
cmp -s later_want/001.png later/001.png && fail "the later picture changed nothing"

# A zip: the script in a folder of it, its pictures beside it there.
zip_of session.zip scripts/s.keys=saved/s.keys photo.jpg=saved/photo.jpg
run -C empty --out from_zip session.zip
cmp want/001.png from_zip/001.png || fail "the zip shows other than the script beside its picture"

# Bad sessions: the message names the file and says why; nothing is written.
expect() {  # STATUS MESSAGE ARGS...
    local status=$1 message=$2
    shift 2
    set +e
    "$headless" -C empty --out bad "$@" 2> err.txt
    local got=$?
    set -e
    [ "$got" -eq "$status" ] || fail "$*: status $got, not $status ($(cat err.txt))"
    grep -qF -- "$message" err.txt || fail "$*: said '$(cat err.txt)', not '$message'"
    [ "$(wc -l < err.txt)" -eq 1 ] || fail "$*: more than one line: $(cat err.txt)"
    [ ! -e bad ] || fail "$*: wrote snapshots"
}
zip_of no_picture.zip scripts/s.keys=s.keys
expect 1 "no_picture.zip: picture photo.jpg: not in the zip (as photo.jpg)" no_picture.zip
zip_of no_script.zip photo.jpg=photo.jpg
expect 64 "no_script.zip: the zip holds no key script (.keys)" no_script.zip
zip_of two.zip scripts/s.keys=a.keys scripts/s.keys=b.keys
expect 64 "the zip holds 2 key scripts, not one: a.keys b.keys" two.zip
head -c 100 session.zip > cut.zip
expect 64 "cut.zip: not a zip that can be read" cut.zip
printf 'x Right\nEnter Rigth*3\n' > corrupt.keys
expect 64 "corrupt.keys: line 2: unknown key 'Rigth*3'" corrupt.keys
# Bytes of no text, as a file damaged or of another kind would hold.
printf 'x Right\n\001\376\377\200 Enter\n' > noise.keys
# The bytes shown escaped: none reaches the terminal as it is.
expect 64 "noise.keys: line 2: unknown key '\\x01\\xfe\\xff\\x80'" noise.keys
printf 'picture\n' > unnamed.keys
expect 64 "unnamed.keys: line 1: 'picture' needs the name of a file on its line" unnamed.keys
printf 'picture not-here.png\n' > missing.keys
expect 1 "missing.keys: picture not-here.png: " missing.keys
printf 'picture s.keys\n' > scripts/self.keys
expect 1 "picture s.keys: not a picture" scripts/self.keys
# Ten million steps, then one more.
{
    for _ in 1 2 3 4 5 6 7 8 9 10; do echo 'Right*999999'; done
    echo 'x*10 picture photo.jpg'
} > long.keys
expect 64 "long.keys: line 11: 'picture photo.jpg' makes the script longer than 10000000 steps" \
    long.keys
zip_of long.zip long.keys=long.keys photo.jpg=photo.jpg
expect 64 "long.zip: long.keys: line 11: 'picture photo.jpg' makes the script longer" long.zip
echo "session_test: ok"
