#!/bin/bash
# Installs the build into a staging prefix and uses what landed there as a
# user would: the menu entry is valid and names the installed picture, the
# icon's PNGs have their sizes, every manual page renders without a warning,
# and the installed headless runner shows the installed picture exactly as
# the build's own runner shows the build's picture.
#   install_test.sh BUILD_DIR BUILD_HEADLESS BUILD_PICTURE
set -uo pipefail
build=$1
build_runner=$2
build_picture=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/prefix
status=0
fail() { echo "FAIL: $*"; status=1; }

cmake --install "$build" --prefix "$stage" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

for command in affine-demo affine-demo-headless affine-demo-pcx; do
  [ -x "$stage/bin/$command" ] || fail "bin/$command not installed"
  page=$stage/share/man/man1/$command.1.gz
  if [ ! -f "$page" ]; then
    fail "no manual page for $command"
    continue
  fi
  MANWIDTH=80 man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err"
  [ -s "$work/man.err" ] && fail "man -l $command.1.gz warns: $(cat "$work/man.err")"
  grep -q "^NAME" "$work/man.txt" && grep -q "^       $command - " "$work/man.txt" ||
    fail "$command.1.gz does not render its NAME section"
done

entry=$stage/share/applications/affine-demo.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the menu entry"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$stage/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon '$icon'"
for size in 16 22 24 32 48 64 128 256; do
  png=$stage/share/icons/hicolor/${size}x${size}/apps/$icon.png
  got=$(identify -format '%wx%h' "$png" 2>/dev/null)
  [ "$got" = "${size}x${size}" ] || fail "icon ${size}x${size}: '$got'"
done

# The entry's picture: the installed one, under the staging prefix.
directory=$(sed -n 's/^Path=//p' "$entry")
[ "$directory" = "$stage/share/affine-demo" ] || fail "the entry runs in '$directory'"
picture=$stage/share/affine-demo/my.pcx
cmp -s "$picture" "$build_picture" || fail "the installed picture differs from the build's"

keys='x Enter Right*20 PgUp*3 Enter snap Esc'
"$stage/bin/affine-demo-headless" -C "$stage/share/affine-demo" --out "$work/installed" \
  --keys "$keys" || fail "the installed runner exits with $?"
mkdir -p "$work/empty" "$work/build-picture"
cp "$build_picture" "$work/build-picture/my.pcx"
"$build_runner" -C "$work/build-picture" --out "$work/built" --keys "$keys"
"$build_runner" -C "$work/empty" --out "$work/none" --keys "$keys"
cmp -s "$work/installed/001.png" "$work/built/001.png" ||
  fail "the installed runner's snapshot differs from the build's"
cmp -s "$work/installed/001.png" "$work/none/001.png" &&
  fail "the installed runner showed no picture"
"$stage/bin/affine-demo-pcx" --help >/dev/null || fail "the installed converter does not start"

exit $status
