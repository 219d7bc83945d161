#!/bin/bash
# The runner's messages for a command line it cannot run: status 64 each
# time; the usage after the message only when the command line itself is
# wrong, the message alone when a file it names cannot be used. And --help:
# every named key it lists is one the runner takes.
#   errors_test.sh RUNNER
set -uo pipefail
runner=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# usage (yes/no) | the message's line | arguments
while IFS='|' read -r usage message args; do
  eval "set -- $args"
  "$runner" "$@" >"$work/out" 2>"$work/err"
  code=$?
  first=$(head -n 1 "$work/err")
  lines=$(wc -l <"$work/err")
  shown=no
  grep -q '^usage: affine-demo-headless' "$work/err" && shown=yes
  if [ "$code" != 64 ] || [ "$first" != "affine-demo-headless: $message" ] ||
    [ "$shown" != "$usage" ] || { [ "$usage" = no ] && [ "$lines" != 1 ]; } || [ -s "$work/out" ]; then
    echo "FAIL: $args: status $code, usage shown: $shown, standard error:"
    cat "$work/err"
    status=1
  fi
done <<'TABLE'
no|--out: cannot create '/proc/x'|--out /proc/x --keys Esc
no|--trace: cannot write /nonexistent-dir/t: No such file or directory|--trace /nonexistent-dir/t --keys Esc
no|--movie: cannot write /nonexistent-dir/m.gif: No such file or directory|--movie /nonexistent-dir/m.gif --keys Esc
no|cannot read script '/nonexistent-dir/x.keys': No such file or directory|/nonexistent-dir/x.keys
no|cannot read script '/dev/zero': a device, not a key script file (- reads the script from standard input)|/dev/zero
no|cannot read script '/': a directory, not a key script|/
no|--keys: line 1: unknown key 'Rig\x1b[2Jht'|--keys $'x Rig\x1b[2Jht Esc'
no|--keys: line 1: unknown key 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA...'|--keys "$(printf 'A%.0s' {1..100000})"
no|-C: '/nonexistent-dir' is not a directory|-C /nonexistent-dir --keys Esc
yes|--movie needs a file|--keys Esc --movie
yes|unknown option '--verbose'|--verbose --keys Esc
TABLE

# A FIFO is refused without waiting for a writer; a script from standard
# input stops at what the step cap can take.
mkfifo "$work/fifo"
message=$(timeout 10 "$runner" "$work/fifo" 2>&1)
code=$?
if [ "$code" != 64 ] || [ "$message" != "affine-demo-headless: cannot read script '$work/fifo': a FIFO, not a key script file (- reads the script from standard input)" ]; then
  echo "FAIL: a FIFO as the script: status $code: $message"
  status=1
fi
message=$("$runner" - </dev/zero 2>&1)
code=$?
if [ "$code" != 64 ] || [ "$message" != "affine-demo-headless: cannot read script '-': longer than 160000000 bytes, more than 10000000 steps can take" ]; then
  echo "FAIL: endless standard input as the script: status $code: $message"
  status=1
fi

help=$("$runner" --help) || { echo "FAIL: --help exits with $?"; status=1; }
names=$(sed -n '/^Key script:/{n;p;q}' <<<"$help")
[ "$(wc -w <<<"$names")" -ge 15 ] || { echo "FAIL: --help lists no named keys: $names"; status=1; }
for name in $names F1 F12; do
  "$runner" -C "$work" --out "$work/snaps" --keys "$name Shift+$name x Esc" >/dev/null 2>"$work/err" ||
    { [ $? = 64 ] && echo "FAIL: --help lists $name, which the runner rejects: $(cat "$work/err")" && status=1; }
done
grep -q '^Exit status:' <<<"$help" || { echo "FAIL: --help gives no exit statuses"; status=1; }
exit $status
