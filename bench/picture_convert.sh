#!/bin/bash
# The converter as a whole process on photo-like JPEGs of 48 and 200
# megapixels (made by make_photo, baseline, quality 90) and a PNG of 24
# megapixels (the same kind of picture through djpeg and pnmtopng): wall
# time (hyperfine, from the page cache) and peak resident memory (GNU
# time's maximum resident set size), for the default conversion and
# --no-scale.
#
# Then the readers' memory budget: small files that claim the largest
# pictures each reader takes, in the shapes that cost each reader the most
# (bench/budget_pictures.py makes them, with Debian's encoders), each
# converted by default and with --no-scale. A table gives per file and
# option what came of it, the peak resident memory and the time; every
# conversion must stay within 256 MB and 3 s, converted or refused, and the
# script ends with exit status 1 when one does not.
#
#   bench/picture_convert.sh [BUILD_DIR]      default: build-bench
#   BUDGET_PICTURES=DIR keeps the budget's pictures in DIR between runs
#   (default: made anew in a temporary folder)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-bench}
case $build in /*) ;; *) build=$root/$build ;; esac
tool=$build/src/tools/pcx/affine-demo-pcx
maker=$build/bench/make_photo
for program in "$tool" "$maker"; do
    if [ ! -x "$program" ]; then
        echo "picture_convert: $program not built (configure with -DAFFINE_BENCH=ON)" >&2
        exit 1
    fi
done

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for picture in 8000x6000.jpg 16320x12240.jpg 6000x4000.png; do
    size=${picture%.*}
    photo=$dir/photo_$picture
    "$maker" "${size%x*}" "${size#*x}" "$dir/photo_$size.jpg"
    if [ "${picture##*.}" = png ]; then
        if ! command -v djpeg >/dev/null || ! command -v pnmtopng >/dev/null; then
            echo "picture_convert: djpeg or pnmtopng not found; the PNG is skipped" >&2
            continue
        fi
        djpeg "$dir/photo_$size.jpg" | pnmtopng >"$photo"
    fi
    cat "$photo" >/dev/null  # into the page cache
    echo "photo $picture: $(($(stat -c %s "$photo") / 1048576)) MiB"
    for options in "" "--no-scale"; do
        command="$tool $options $photo $dir/out.pcx"
        if command -v hyperfine >/dev/null; then
            hyperfine --warmup 1 --runs 5 --style basic -N "$command"
        fi
        if [ -x /usr/bin/time ]; then
            # shellcheck disable=SC2086 # the command line in words, as hyperfine takes it
            /usr/bin/time -f "peak memory: %M KiB, %e s ($picture ${options:-default})" $command
        fi
    done
done

# The budget table.
budget_dir=${BUDGET_PICTURES:-$dir/budget}
if ! command -v python3 >/dev/null || [ ! -x /usr/bin/time ]; then
    echo "picture_convert: python3 or GNU time missing; no budget table" >&2
    exit 1
fi
budget_kib=$((256 * 1024))
budget_s=3.0
over=0
printf '%-36s %9s %-10s %8s %6s  %s\n' picture bytes options "peak MB" s result
while read -r picture; do
    for options in "" "--no-scale"; do
        stats=$dir/stats
        # shellcheck disable=SC2086 # no options, or one
        if /usr/bin/time -o "$stats" -f "%M %e" "$tool" $options "$picture" "$dir/out.pcx" \
            2>"$dir/said"; then
            result=converted
        else
            result=$(sed -n '1s/^affine-demo-pcx: [^:]*: //p' "$dir/said")
            result=${result:-failed}
        fi
        # The last line: before it, GNU time says when the status is not 0.
        read -r kib seconds < <(tail -n 1 "$stats")
        mark=""
        if [ "$kib" -gt "$budget_kib" ] || awk -v s="$seconds" -v b="$budget_s" 'BEGIN { exit !(s > b) }'; then
            mark="  OVER BUDGET"
            over=$((over + 1))
        fi
        printf '%-36s %9d %-10s %8.1f %6.2f  %s%s\n' "$(basename "$picture")" \
            "$(stat -c %s "$picture")" "${options:-default}" "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')" \
            "$seconds" "$result" "$mark"
    done
done < <(python3 "$root/bench/budget_pictures.py" "$budget_dir")
echo "figure: conversions over the budget of 256 MB and 3 s: $over"
[ "$over" -eq 0 ]
