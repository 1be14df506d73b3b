#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tintscribe-cli decode of a 30 MB text's picture as made (resolution 1) and enlarged 150 %
# (nearest neighbour), against another build of tintscribe-cli (the one before pictures were
# looked at for alterations), the two run in turn so that both see the same load. Prints the
# median wall-clock time of each and the ratio. Targets: at most 1.1 x the other build for the
# picture as made, 3 x for the enlarged one (which the other build reads as other bytes).
#
#   bench/altered_bench.sh NEW_CLI OLD_CLI [RESCALE_PICTURE] [bytes] [runs]
# RESCALE_PICTURE is bench/rescale_picture, built beside bench_reading.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
new=${1:?usage: altered_bench.sh NEW_CLI OLD_CLI [RESCALE_PICTURE] [bytes] [runs]}
old=${2:?usage: altered_bench.sh NEW_CLI OLD_CLI [RESCALE_PICTURE] [bytes] [runs]}
rescale=${3:-$here/../build/bench/rescale_picture}
bytes=${4:-30000000}
runs=${5:-15}
for tool in "$new" "$old" "$rescale"; do
    [ -x "$tool" ] || { echo "altered_bench.sh: $tool is not a program (build it first)" >&2; exit 2; }
done
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
new=$(absolute "$new")
old=$(absolute "$old")
rescale=$(absolute "$rescale")

work=$(mktemp -d "${TMPDIR:-/tmp}/tintscribe-altered.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# A text without the byte 255: base64 of random bytes, in lines.
head -c $((bytes * 3 / 4 + 4096)) /dev/urandom | base64 -w 76 > text.b64
head -c "$bytes" text.b64 > text.txt
rm text.b64
"$new" encode --output made.bmp text.txt
QT_QPA_PLATFORM=offscreen "$rescale" made.bmp enlarged.bmp 1.5 2>/dev/null
"$new" decode --output back.txt enlarged.bmp
cmp -s text.txt back.txt || { echo "altered_bench.sh: the enlarged picture lost bytes" >&2; exit 1; }

milliseconds() { # the wall-clock milliseconds of a command
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for picture in made enlarged; do
    : > "$picture.new"
    : > "$picture.old"
    for ((i = 0; i < runs; i++)); do
        milliseconds "$new" decode --output n.txt "$picture.bmp" >> "$picture.new"
        milliseconds "$old" decode --output o.txt "$picture.bmp" >> "$picture.old"
    done
    n=$(median < "$picture.new")
    o=$(median < "$picture.old")
    awk -v p="$picture" -v n="$n" -v o="$o" \
        'BEGIN { printf "%-9s new %8.1f ms   old %8.1f ms   new/old %.2f\n", p, n, o, n / o }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
