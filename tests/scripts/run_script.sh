#!/bin/bash
# Runs one key script through the headless runner and checks what its
# header asks for:
#   # expect-exit: N        the exit status
#   # expect-trace: LINE    a line the trace must hold (repeatable, in order)
#   # expect-stderr: TEXT   text the runner's standard error must contain
#   # expect-snaps: N       how many snapshots were written
#   # directory: DIR        the program's current directory, relative to the
#                           script's folder (default, or "empty": an empty one)
set -uo pipefail
runner=$1
script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

want_exit=$(sed -n 's/^# expect-exit: *//p' "$script")
want_snaps=$(sed -n 's/^# expect-snaps: *//p' "$script")
directory=$(sed -n 's/^# directory: *//p' "$script" | tail -1)
if [ -z "$directory" ] || [ "$directory" = empty ]; then
  directory=$work/cwd
  mkdir -p "$directory"
else
  directory=$(dirname "$script")/$directory
  if [ ! -d "$directory" ]; then
    echo "no directory '$directory' for the script"; exit 1
  fi
fi
"$runner" --out "$work/out" --trace "$work/trace" -C "$directory" "$script" \
  >"$work/stdout" 2>"$work/stderr"
got_exit=$?
status=0
if [ "$got_exit" != "$want_exit" ]; then
  echo "exit status $got_exit, expected $want_exit"; cat "$work/stderr"; status=1
fi
# Trace lines must appear in this order.
grep '^# expect-trace: ' "$script" | sed 's/^# expect-trace: //' >"$work/want-trace"
if [ -s "$work/want-trace" ]; then
  line=0
  while IFS= read -r want; do
    found=$(tail -n +$((line + 1)) "$work/trace" | grep -n -x -F -- "$want" | head -1 | cut -d: -f1)
    if [ -z "$found" ]; then
      echo "trace lacks '$want' (after line $line):"; cat "$work/trace"; status=1; break
    fi
    line=$((line + found))
  done <"$work/want-trace"
fi
while IFS= read -r want; do
  if ! grep -q -F -- "$want" "$work/stderr"; then
    echo "standard error lacks '$want':"; cat "$work/stderr"; status=1
  fi
done < <(sed -n 's/^# expect-stderr: //p' "$script")
if [ -n "$want_snaps" ]; then
  got_snaps=$(find "$work/out" -name '[0-9][0-9][0-9].png' 2>/dev/null | wc -l)
  if [ "$got_snaps" != "$want_snaps" ]; then
    echo "$got_snaps snapshots, expected $want_snaps"; status=1
  fi
fi
exit $status
