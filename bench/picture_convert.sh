#!/bin/bash
# The converter as a whole process on photo-like JPEGs of 48 and 200
# megapixels (made by make_photo, baseline, quality 90) and a PNG of 24
# megapixels (the same kind of picture through djpeg and pnmtopng): wall
# time (hyperfine, from the page cache) and peak resident memory (GNU
# time's maximum resident set size), for the default conversion and
# --no-scale.
#
#   bench/picture_convert.sh [BUILD_DIR]      default: build-bench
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
            /usr/bin/time -f "peak memory: %M KiB, %e s ($picture ${options:-default})" $command
        fi
    done
done
