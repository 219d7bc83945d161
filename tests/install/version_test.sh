#!/bin/bash
# Every command says its version, the project's from CMake, on standard
# output with status 0, and nothing else.
#   version_test.sh VERSION COMMAND...
set -u
version=$1
shift
fail=0
for command in "$@"; do
  name=$(basename "$command")
  out=$("$command" --version 2>"${TMPDIR:-/tmp}/version-err.$$")
  code=$?
  err=$(cat "${TMPDIR:-/tmp}/version-err.$$")
  rm -f "${TMPDIR:-/tmp}/version-err.$$"
  if [ "$code" -ne 0 ] || [ "$out" != "$name $version" ] || [ -n "$err" ]; then
    echo "FAIL: $name --version: status $code, output '$out', standard error '$err'"
    fail=1
  fi
done
exit "$fail"
