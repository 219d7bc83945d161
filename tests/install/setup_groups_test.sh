#!/bin/bash
# scripts/setup's groups: the window's is small (no WebAssembly compiler, no
# browser, no package checker), each group is part of all, and the test
# command's group holds what the page's and the package's commands need,
# since scripts/test runs both.
#   setup_groups_test.sh SOURCE_DIR
set -euo pipefail
setup=$1/scripts/setup
fail=0
list() { "$setup" --list "$1" | sort -u; }

list all >"${TMPDIR:-/tmp}/setup-all.$$"
trap 'rm -f "${TMPDIR:-/tmp}/setup-all.$$"' EXIT
for group in window test web package bench; do
  extra=$(list "$group" | comm -23 - "${TMPDIR:-/tmp}/setup-all.$$")
  if [ -n "$extra" ]; then
    echo "FAIL: $group has packages that all leaves out: $extra"
    fail=1
  fi
done
for heavy in emscripten chromium nodejs lintian hyperfine imagemagick xvfb libbenchmark-dev; do
  if list window | grep -qx "$heavy"; then
    echo "FAIL: the window's group installs $heavy"
    fail=1
  fi
done
for needed in web package; do
  missing=$(list "$needed" | comm -23 - <(list test))
  if [ -n "$missing" ]; then
    echo "FAIL: test leaves out what $needed needs: $missing"
    fail=1
  fi
done
status=0
"$setup" --list nonsense >/dev/null 2>&1 || status=$?
if [ "$status" -ne 64 ]; then
  echo "FAIL: an unknown group gives status $status, not 64"
  fail=1
fi
exit "$fail"
