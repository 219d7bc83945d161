#!/bin/bash
# --picture from the outside: a JPEG (made here with ImageMagick) is shown
# as the converter's file of it would be from disk; a PCX is served as it
# is; a picture that cannot be read stops the runner with status 1 and a
# one-line message before anything is written.
#   picture_option.sh HEADLESS CONVERTER DEMO_PCX
set -euo pipefail
headless=$1
converter=$2
demo=$3
if ! command -v convert >/dev/null; then
    echo "picture_option: ImageMagick's convert not found; skipped"
    exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() {
    echo "picture_option: $*" >&2
    exit 1
}

# Four areas: red, blue / white, green (the screen's own colours).
convert -size 400x300 xc:'#ff0000' -fill '#0000ff' -draw 'rectangle 200,0 399,149' \
    -fill '#ffffff' -draw 'rectangle 0,150 199,299' -fill '#00aa00' \
    -draw 'rectangle 200,150 399,299' -quality 95 holiday.jpg
keys='x snap Esc'
"$headless" --picture holiday.jpg --out served --keys "$keys"
mkdir disk
"$converter" holiday.jpg disk/my.pcx
"$headless" -C disk --out from_disk --keys "$keys"
cmp served/001.png from_disk/001.png || fail "the served JPEG shows other than its file on disk"
# The areas where they belong: the picture fills 576x432 from (24, 48).
# The colour of most pixels of 21x21 around each area's middle, within a
# level (error diffusion mixes in the neighbouring colours).
for probe in "160+140 #FF0000" "460+140 #0000FF" "160+370 #FFFFFF" "460+370 #00AA00"; do
    at=${probe% *}
    want=${probe#* }
    got=$(convert served/001.png -crop "21x21+$at" +repage -depth 8 -format %c histogram:info: |
        sort -rn | head -1 | grep -o '#[0-9A-F]\{6\}')
    for c in 1 3 5; do
        diff=$((16#${got:$c:2} - 16#${want:$c:2}))
        [ "${diff#-}" -le $((16#55)) ] || fail "around $at: $got, not $want"
    done
done

# A served PCX is the file as it is, and stands in for any my.pcx on disk.
mkdir with_other
cp disk/my.pcx with_other/MY.PCX
"$headless" -C with_other --picture "$demo" --out demo_served --keys "$keys"
mkdir demo_dir
cp "$demo" demo_dir/my.pcx
"$headless" -C demo_dir --out demo_disk --keys "$keys"
cmp demo_served/001.png demo_disk/001.png || fail "a served PCX shows other than on disk"
cmp -s demo_served/001.png served/001.png && fail "the served PCX did not replace MY.PCX"

# Unreadable pictures.
printf 'not a picture' >notes.txt
for bad in notes.txt missing.jpg; do
    status=0
    "$headless" --picture "$bad" --out "out_$bad" --trace "trace_$bad" --keys "$keys" \
        2>err.txt || status=$?
    [ "$status" -eq 1 ] || fail "--picture $bad: status $status, not 1"
    [ "$(wc -l <err.txt)" -eq 1 ] && grep -q "^affine-demo-headless: $bad: " err.txt ||
        fail "--picture $bad: message '$(cat err.txt)'"
    [ ! -e "out_$bad" ] && [ ! -e "trace_$bad" ] || fail "--picture $bad: wrote output"
done
echo "picture_option: OK"
