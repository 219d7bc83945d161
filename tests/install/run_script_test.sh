#!/bin/bash
# scripts/run hands its arguments to the window: `scripts/run holiday.jpg`
# opens holiday.jpg, named from the folder the script was started in, and
# without arguments the window opens on the demo picture. The script runs
# in a copy of the tree whose cmake, ninja and affine-demo are stand-ins
# that record how they were called, so nothing is built.
#   run_script_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
say() { echo "FAIL: $*"; fail=1; }

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/build/src/host/sdl" "$tree/build/examples" "$work/bin" \
  "$work/photos"
cp "$source_dir/scripts/run" "$tree/scripts/run"
printf 'demo' >"$tree/build/examples/my.pcx"
printf 'photo' >"$work/photos/holiday.jpg"
cat >"$work/bin/cmake" <<'EOF'
#!/bin/sh
exit 0
EOF
cat >"$work/bin/ninja" <<'EOF'
#!/bin/sh
case "$*" in *"-t targets"*) echo "affine_demo_picture: phony" ;; esac
exit 0
EOF
# The window's stand-in: where it runs, then each argument on a line, and
# whether a relative one names a file from there.
cat >"$tree/build/src/host/sdl/affine-demo" <<EOF
#!/bin/bash
{
  echo "cwd \$PWD"
  for arg in "\$@"; do
    if [ -f "\$arg" ]; then echo "file \$arg"; else echo "arg \$arg"; fi
  done
} >"$work/called"
EOF
chmod +x "$work/bin/cmake" "$work/bin/ninja" "$tree/build/src/host/sdl/affine-demo"

run() {  # run DIR ARGS...: scripts/run started in DIR
  local dir=$1
  shift
  rm -f "$work/called"
  (cd "$dir" && PATH=$work/bin:$PATH "$tree/scripts/run" "$@" >"$work/out" 2>&1) ||
    say "scripts/run $* exits with $?: $(cat "$work/out")"
  [ -f "$work/called" ] || say "scripts/run $* did not start the window"
}

# A picture named relative to where the script was started.
run "$work/photos" holiday.jpg
grep -qx "file holiday.jpg" "$work/called" ||
  say "scripts/run holiday.jpg did not open holiday.jpg; the window got: $(cat "$work/called")"
# Options go through as they are.
run "$work/photos" --help
grep -qx "arg --help" "$work/called" || say "scripts/run --help: the window got: $(cat "$work/called")"
# Without arguments: the demo picture.
run "$work/photos"
demo=$(sed -n 's/^file //p' "$work/called")
if [ -z "$demo" ]; then
  grep -qx "cwd $tree/build/examples" "$work/called" ||
    say "scripts/run alone shows no demo picture; the window got: $(cat "$work/called")"
else
  [ "$(cd "$(sed -n 's/^cwd //p' "$work/called")" && cat "$demo")" = demo ] ||
    say "scripts/run alone opens $demo, not the demo picture"
fi
exit "$fail"
