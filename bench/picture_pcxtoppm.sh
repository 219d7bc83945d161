#!/bin/bash
# netpbm's pcxtoppm as a whole process on the very files that bench_picture
# loads (it writes them when AFFINE_BENCH_PICTURE_DIR is set), for a sense
# of scale next to ShowPicture. pcxtoppm decodes every row of a file and
# writes a PPM to /dev/null; ShowPicture decodes the rows that reach the
# screen only.
#
#   bench/picture_pcxtoppm.sh [BUILD_DIR]      default: build-bench
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-bench}
case $build in /*) ;; *) build=$root/$build ;; esac
bench=$build/bench/bench_picture

if ! command -v pcxtoppm >/dev/null; then
    echo "picture_pcxtoppm: pcxtoppm (Debian netpbm) not found; skipped" >&2
    exit 0
fi
if [ ! -x "$bench" ]; then
    echo "picture_pcxtoppm: $bench not built (configure with -DAFFINE_BENCH=ON)" >&2
    exit 1
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
AFFINE_BENCH_PICTURE_DIR=$dir "$bench" --benchmark_min_time=0.01 >/dev/null 2>&1

for file in "$dir"/full_640x480.pcx "$dir"/big_800x600.pcx; do
    cat "$file" >/dev/null  # into the page cache
    if command -v hyperfine >/dev/null; then
        hyperfine --warmup 5 --min-runs 50 --style basic -N "pcxtoppm -quiet $file" \
            2>/dev/null || hyperfine --warmup 5 --min-runs 50 --style basic \
            "pcxtoppm -quiet $file >/dev/null"
    else
        runs=50
        start=$(date +%s%N)
        for _ in $(seq $runs); do pcxtoppm -quiet "$file" >/dev/null; done
        end=$(date +%s%N)
        echo "pcxtoppm $(basename "$file"): $(((end - start) / runs / 1000)) us per run" \
            "(mean of $runs, hyperfine not installed)"
    fi
done
