#!/bin/bash
# Builds the picture fuzzer with Clang, makes a small seed corpus (netpbm
# pictures when netpbm is there, hand-made headers always) and fuzzes for a
# bounded time. Exit status: libFuzzer's (0 when nothing was found).
#
#   fuzz/run_fuzz.sh [BUILD_DIR [SECONDS]]      defaults: build-fuzz, 60
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-fuzz}
seconds=${2:-60}
case $build in /*) ;; *) build=$root/$build ;; esac

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DAFFINE_FUZZ=ON -DAFFINE_SDL=OFF -DBUILD_TESTING=OFF
fi
ninja -C "$build" fuzz_picture

seeds=$build/fuzz-seeds
corpus=$build/fuzz-corpus
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus"

# A little-endian word, for any value from -32768 to 65535.
word() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }

# header XMIN YMIN XMAX YMAX BYTES_PER_LINE: a 16-colour four-plane header.
header() {
    printf '\x0a\x05\x01\x01'
    word "$1"; word "$2"; word "$3"; word "$4"; word 75; word 75
    for i in $(seq 0 47); do printf "\\x$(printf %02x $(((i * 37 + 11) & 255)))"; done
    printf '\x00\x04'
    word "$5"; word 1
    head -c 58 /dev/zero
}

header 0 0 7 0 1 >"$seeds/origin"; printf '\x80\x00\x00\x00' >>"$seeds/origin"
header 0 0 15 1 2 >"$seeds/runs"; printf '\xc5\xaa\x01\x02\x03\xc6\xbb\x04\x05' >>"$seeds/runs"
header 3 0 20 5 4 >"$seeds/unaligned"; head -c 200 /dev/urandom >>"$seeds/unaligned"
header 0 0 799 3 100 >"$seeds/right_clip"; printf '\xff\x11\xff\x22\xc0\x33\x44' >>"$seeds/right_clip"
header 1 2 6 4 3 >"$seeds/one_byte"; printf '\x7e\x7e\x7e\xc3\x81' >>"$seeds/one_byte"
header 0 10 31 5 4 >"$seeds/ymax_below_ymin"; printf '\x01\x02\x03\x04\x05' >>"$seeds/ymax_below_ymin"
header 615 431 700 1000 5 >"$seeds/corner"; printf '\xff\xff' >>"$seeds/corner"
header -24 -48 615 431 80 >"$seeds/full_screen"; printf '\xff\x55\xff\xaa' >>"$seeds/full_screen"
header 0 0 10 10 254 >"$seeds/widest_lines"; printf '\xfe\x0f' >>"$seeds/widest_lines"
header -25 0 10 10 2 >"$seeds/refused_left"
header 0 0 10 32767 2 >"$seeds/refused_wrap"
header 0 0 10 10 255 >"$seeds/refused_lines"
header 0 0 7 0 1 | head -c 100 >"$seeds/short_header"

if command -v ppmpat >/dev/null && command -v pnmquant >/dev/null &&
   command -v ppmtopcx >/dev/null; then
    ppmpat -quiet -gingham2 64 40 | pnmquant -quiet 16 | ppmtopcx -quiet -planes=4 \
        >"$seeds/netpbm_small"
    ppmpat -quiet -madras 203 77 | pnmquant -quiet 16 | ppmtopcx -quiet -planes=4 -xpos=5 \
        -ypos=-40 >"$seeds/netpbm_unaligned"
    ppmpat -quiet -tartan 640 480 | pnmquant -quiet 16 | ppmtopcx -quiet -planes=4 \
        >"$seeds/netpbm_full"
else
    echo "run_fuzz: netpbm not found; seeding with hand-made headers only" >&2
fi

# -max_len lets inputs grow past the first 50128-byte read into a refill.
"$build/fuzz/fuzz_picture" -max_total_time="$seconds" -max_len=120000 -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/" "$corpus" "$seeds"
