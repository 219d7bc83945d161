#!/bin/bash
# The runner's --movie read back by ImageMagick, an independent decoder:
# one frame per wait that changed the screen, each lasting the virtual
# time until the next wait plus 0.1 s per key, the last one 2 s more, the
# title (text mode) at least 3 s; the frames composed show exactly what the
# snapshots show.
#   movie_test.sh RUNNER PICTURE
set -uo pipefail
runner=$1
picture=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

mkdir -p "$work/cwd"
cp "$picture" "$work/cwd/my.pcx"
# Keys: x Right Right Enter Right*3 Enter Esc. The first Enter only fixes
# the source and changes no pixel, so the frame before it lasts longer;
# the second transfers and beeps for 10 ms.
"$runner" -C "$work/cwd" --out "$work/snaps" --movie "$work/movie.gif" \
  --keys 'x snap Right Right Enter Right*3 Enter snap Esc' || fail "the runner exits with $?"
delays=$(identify -format '%T ' "$work/movie.gif" | sed 's/ $//')
[ "$delays" = "300 10 10 20 10 10 11 210" ] || fail "frame delays (1/100 s): '$delays'"
sizes=$(identify -format '%Wx%H\n' "$work/movie.gif" | sort -u)
[ "$sizes" = "640x480" ] || fail "the movie is not 640x480: $sizes"
convert "$work/movie.gif" -coalesce "$work/frame_%d.png"
for pair in "1 001" "7 002"; do
  set -- $pair
  differ=$(compare -metric AE "$work/frame_$1.png" "$work/snaps/$2.png" null: 2>&1)
  [ "$differ" = "0" ] || fail "frame $1 differs from snapshot $2.png in $differ pixels"
done
# The title screen, text mode, in the same 640x480.
colours=$(convert "$work/frame_0.png" -format '%k' info:)
[ "$colours" -ge 4 ] || fail "the title frame shows $colours colours"

# A script that ends on the title: its 3 s, then the last frame's 2 s.
"$runner" -C "$work/cwd" --out "$work/snaps" --movie "$work/title.gif" --keys ''
code=$?
delays=$(identify -format '%T ' "$work/title.gif" | sed 's/ $//')
[ "$code" = 2 ] && [ "$delays" = "500" ] || fail "a movie of the title alone: status $code, delays '$delays'"

"$runner" --movie /nonexistent-dir/m.gif --keys Esc 2>"$work/err"
[ $? = 64 ] && grep -q -- '--movie: cannot write /nonexistent-dir/m.gif' "$work/err" ||
  fail "an unwritable movie: $(cat "$work/err")"
exit $status
