#!/bin/sh
# Writes one compressed manual page from its scdoc source, dated so that
# every build of the same sources gives the same bytes: SOURCE_DATE_EPOCH
# when the build sets it, else the date of the newest changelog entry.
#   man_page.sh SCDOC GZIP CHANGELOG SOURCE PAGE
set -eu
scdoc=$1 gzip=$2 changelog=$3 source=$4 page=$5
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  # The newest entry is the first; its trailer ends with the date after
  # two spaces: " -- NAME <MAIL>  Wed, 23 Dec 2026 12:00:00 +0000".
  released=$(sed -n 's/^ -- .*>  //p' "$changelog" | head -n 1)
  if [ -z "$released" ]; then
    echo "man_page.sh: no dated entry in $changelog" >&2
    exit 1
  fi
  SOURCE_DATE_EPOCH=$(date -d "$released" +%s)
fi
export SOURCE_DATE_EPOCH
"$scdoc" <"$source" | "$gzip" -9n >"$page.tmp"
mv "$page.tmp" "$page"
