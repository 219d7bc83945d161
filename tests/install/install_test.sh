#!/bin/bash
# Installs the build into a staging prefix and uses what landed there as a
# user would: the menu entry is valid and names the installed picture, the
# icon's PNGs have their sizes, every manual page renders without a warning,
# the installed headless runner shows the installed picture exactly as the
# build's own runner shows the build's picture, and the entry's command
# opens the window on it. The AppStream metadata is valid and names the
# menu entry and this version; the web page is installed when the build
# names one.
#   install_test.sh BUILD_DIR BUILD_HEADLESS BUILD_PICTURE SOURCE_DIR
set -uo pipefail
build=$1
build_runner=$2
build_picture=$3
source_dir=$4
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

# The AppStream metadata: valid (the id is the package's name, which has no
# domain to reverse: that one finding is only told), launched by the menu
# entry, its newest release this version, dated as the changelog's newest.
metainfo=$stage/share/metainfo/affine-demo.metainfo.xml
if [ ! -f "$metainfo" ]; then
  fail "no share/metainfo/affine-demo.metainfo.xml"
else
  appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info "$metainfo" \
    >"$work/appstream.txt" 2>&1 || fail "appstreamcli validate: $(cat "$work/appstream.txt")"
  launched=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
  [ -f "$stage/share/applications/$launched" ] || fail "the metadata launches '$launched', not installed"
  release=$(grep -m1 -o '<release version="[^"]*" date="[^"]*"' "$metainfo")
  version=$("$stage/bin/affine-demo-headless" --version | sed 's/^affine-demo-headless //')
  released=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$source_dir/data/debian/changelog" | head -n 1)" +%F)
  [ "$release" = "<release version=\"$version\" date=\"$released\"" ] ||
    fail "the newest release in the metadata is '$release', not $version of $released"
fi

# The web page: installed as the build names it, else not at all.
named=$(sed -n 's/^AFFINE_WEB_PAGE:FILEPATH=//p' "$build/CMakeCache.txt")
page=$stage/share/affine-demo/affine-demo.html
if [ -n "$named" ]; then
  cmp -s "$named" "$page" || fail "the installed web page is not $named"
else
  [ ! -e "$page" ] || fail "a web page is installed though the build names none"
fi
# A build that names one, its page installed alone (no build needed), and
# one that names a page that is not there, which stops at configuring.
printf '<!doctype html><title>a page</title>\n' >"$work/page.html"
if cmake -S "$source_dir" -B "$work/with-page" -G Ninja -DBUILD_TESTING=OFF \
  -DAFFINE_WEB_PAGE="$work/page.html" >"$work/configure.log" 2>&1; then
  cmake --install "$work/with-page" --component web --prefix "$work/web" >/dev/null ||
    fail "the web component does not install"
  cmp -s "$work/page.html" "$work/web/share/affine-demo/affine-demo.html" ||
    fail "the named page is not installed as share/affine-demo/affine-demo.html"
else
  fail "configuring with a web page failed: $(tail -5 "$work/configure.log")"
fi
if cmake -S "$source_dir" -B "$work/without-page" -G Ninja -DBUILD_TESTING=OFF \
  -DAFFINE_WEB_PAGE="$work/no-such.html" >"$work/configure.log" 2>&1; then
  fail "configuring with a page that is not there went through"
else
  grep -q "AFFINE_WEB_PAGE: no web page at '$work/no-such.html'" "$work/configure.log" ||
    fail "a missing page: $(tail -5 "$work/configure.log")"
fi

# The entry opens the installed picture through the window's argument.
picture=$stage/share/affine-demo/my.pcx
argument=$(sed -n 's/^Exec=affine-demo --default "\(.*\)" %f$/\1/p' "$entry")
[ "$argument" = "$picture" ] || fail "the entry runs '$(sed -n 's/^Exec=//p' "$entry")'"
cmp -s "$picture" "$build_picture" || fail "the installed picture differs from the build's"

keys='x Enter Right*20 PgUp*3 Enter snap Esc'
"$stage/bin/affine-demo-headless" --picture "$picture" --out "$work/installed" \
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

# The entry's command, started in an empty folder as a menu would start it
# in a home folder: its screenshot of the first graphics screen is the
# runner's snapshot of the installed picture.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  # Waits, at most a minute (a loaded machine is slow), end as soon as
  # the thing waited for is there.
  wait_for() {  # wait_for FILE PATTERN
    for _ in $(seq 1200); do grep -q -- "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done
    return 1
  }
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  # Xvfb writes its number in one piece.
  wait_for "$work/display" '^[0-9][0-9]*$' || fail "Xvfb gave no display number"
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
  mkdir -p "$work/home"
  # A home of its own: the screenshot goes to its pictures folder.
  (cd "$work/home" && unset XDG_PICTURES_DIR && HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
    SDL_AUDIODRIVER=dummy AFFINE_DEMO_TIMING=1 \
    exec "$stage/bin/affine-demo" --default "$argument" 2>"$work/window.log") &
  demo=$!
  # Every key so far handled and shown: an "idle" line after the last
  # "key" line.
  idle_after_key() {
    for _ in $(seq 1200); do
      awk '/timing key /{k=NR} /timing idle /{i=NR} END{exit !(k && i > k)}' "$work/window.log" &&
        return 0
      sleep 0.05
    done
    return 1
  }
  if wait_for "$work/window.log" "timing first-present"; then
    xdotool key x
    idle_after_key || fail "the key x was not handled: $(cat "$work/window.log")"
    xdotool key ctrl+F5
    wait_for "$work/window.log" "screenshot saved" || fail "no screenshot: $(cat "$work/window.log")"
    xdotool key Escape
  else
    fail "the entry's command showed no window: $(cat "$work/window.log")"
  fi
  wait "$demo" || fail "the entry's command ended with $?"
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null
  "$stage/bin/affine-demo-headless" --picture "$picture" --out "$work/first" --keys 'x snap Esc'
  cmp -s "$work/home/Pictures/affine-demo-0001.png" "$work/first/001.png" ||
    fail "the entry's window shows another picture than the runner"
else
  echo "the entry's command is not started: no Xvfb or xdotool"
fi

exit $status
