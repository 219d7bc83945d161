#!/bin/bash
# The manual pages' date: the newest changelog entry's, whatever the day
# of the build or the time zone, SOURCE_DATE_EPOCH's when set; the same
# bytes from every build.
#   man_date_test.sh SOURCE_DIR
set -uo pipefail
script=$1/data/man/man_page.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
cat >"$work/changelog" <<'LOG'
x (1.0) unstable; urgency=low

  * The newest, late in the evening.

 -- Someone <someone@example.org>  Fri, 31 Dec 1999 23:30:00 +0000

x (0.9) unstable; urgency=low

  * An older one.

 -- Someone <someone@example.org>  Mon, 01 Feb 1999 10:00:00 +0000
LOG
printf 'x(1)\n\n# NAME\n\nx - a command\n' >"$work/x.1.scd"

# expected date | environment
while IFS='|' read -r want environment; do
  env -u SOURCE_DATE_EPOCH $environment "$script" scdoc gzip "$work/changelog" "$work/x.1.scd" \
    "$work/x.1.gz" || { echo "FAIL: $environment: status $?"; fail=1; continue; }
  got=$(zcat "$work/x.1.gz" | sed -n 's/^\.TH "x" "1" "\(.*\)"$/\1/p')
  [ "$got" = "$want" ] || { echo "FAIL: $environment: dated '$got', not $want"; fail=1; }
done <<'TABLE'
1999-12-31|TZ=UTC
1999-12-31|TZ=Pacific/Kiritimati
1970-01-02|SOURCE_DATE_EPOCH=86400
TABLE

cp "$work/x.1.gz" "$work/first.gz"
sleep 1
env SOURCE_DATE_EPOCH=86400 "$script" scdoc gzip "$work/changelog" "$work/x.1.scd" "$work/x.1.gz"
cmp -s "$work/first.gz" "$work/x.1.gz" || { echo "FAIL: two builds differ"; fail=1; }

printf 'x (1.0) unstable; urgency=low\n' >"$work/undated"
if env -u SOURCE_DATE_EPOCH "$script" scdoc gzip "$work/undated" "$work/x.1.scd" "$work/y.1.gz" 2>/dev/null; then
  echo "FAIL: a changelog without a dated entry is taken"
  fail=1
fi
exit $fail
