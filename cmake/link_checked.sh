#!/bin/sh
# Runs the web page's link (the command line after this script's name) and
# fails it when wasm-opt says that an entry of an ASYNCIFY list names no
# function: a function renamed would otherwise be instrumented again
# without a word, and the page slowed.
log=$(mktemp) || exit 1
"$@" 2>"$log"
status=$?
cat "$log" >&2
if grep -q 'list contained a non-existing function name' "$log"; then
  echo "error: an entry of an ASYNCIFY list names no function (see above)" >&2
  status=1
fi
rm -f "$log"
exit "$status"
