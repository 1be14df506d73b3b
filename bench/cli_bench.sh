#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tintscribe-cli on a 30 MB text of random lowercase words at resolution 1, in one run beside
# the tools a user would otherwise reach for and the disk's floor:
#   encode -> BMP  beside  convert -size PxP -depth 8 rgb:RAW out.bmp   (the same bytes, padded to
#                          the same square and packed into pixels, without our format's rules)
#   decode BMP     beside  convert pic.bmp -depth 8 rgb:OUT
#   encode -> PNG  beside  our own bitmap, and convert ... out.png
#   decode PNG     beside  our own bitmap, convert pic.png -depth 8 rgb:OUT, and the same
#                          convert reading ImageMagick's own PNG
#   decode of the bitmap stating 96 dpi (3780 px/m, as most other programs write) beside ours
#   the floor:     dd conv=fsync of the bitmap (a durable copy, as we write), and cp
# Every command runs RUNS times, all of them in turn (so a machine that slows down slows all
# alike); each time is the median wall time, each memory the largest peak (/usr/bin/time).
# BEFORE=path/to/another/tintscribe-cli runs that build's encodes and decodes in the same turns
# (each decoding its own pictures), and prints the two side by side.
#
#   [BEFORE=old-cli] bench/cli_bench.sh [path/to/tintscribe-cli] [bytes]
# Needs imagemagick and time (apt-get install -y imagemagick time).
# Targets: encode and decode within 1.5 x the durable copy, peak memory within 2 x the picture's
# pixel bytes (P x P x 3); PNG saved within 2.5 x our bitmap and 0.2 x ImageMagick's PNG, read
# within 1.6 x our bitmap and 0.4 x ImageMagick reading the same PNG; the 96-dpi bitmap within
# 1.05 x our own in time and memory.
# The window's start-up decode is timed by gui_bench (bench/gui).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/src/cli/tintscribe-cli}
bytes=${2:-30000000}
runs=${RUNS:-7}
for tool in convert /usr/bin/time awk dd; do
    command -v "$tool" >/dev/null || { echo "cli_bench.sh: $tool is missing" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "cli_bench.sh: no tintscribe-cli at $cli (build it first)" >&2; exit 2; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
before=${BEFORE:-}
if [ -n "$before" ]; then
    [ -x "$before" ] || { echo "cli_bench.sh: no tintscribe-cli at $before" >&2; exit 2; }
    before=$(cd "$(dirname "$before")" && pwd)/$(basename "$before")
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tintscribe-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# Random lowercase words: letters, spaces and line breaks.
head -c "$bytes" < <(tr -dc 'a-z \n' </dev/urandom) > text.txt
# The picture side at resolution 1: ceil(sqrt(ceil(L / 3) + 1)) blocks of one pixel.
side=$(awk -v l="$bytes" 'BEGIN { b = int((l + 2) / 3) + 1; n = int(sqrt(b));
    while (n * n < b) n++; while ((n - 1) * (n - 1) >= b) n--; print n }')
pixel_bytes=$((side * side * 3))
cp text.txt raw.rgb
truncate -s "$pixel_bytes" raw.rgb

"$cli" encode --output picture.bmp text.txt
"$cli" encode --output picture.png text.txt
pictures=(picture.bmp picture.png)
if [ -n "$before" ]; then
    "$before" encode --output before.bmp text.txt
    "$before" encode --output before.png text.txt
    pictures+=(before.bmp before.png)
fi
for picture in "${pictures[@]}"; do
    decoder=$cli
    [[ $picture == before.* ]] && decoder=$before
    "$decoder" decode --output back.txt "$picture"
    cmp -s text.txt back.txt || { echo "cli_bench.sh: $picture lost bytes" >&2; exit 1; }
done
# The same bitmap, stating 96 dpi: biXPelsPerMeter and biYPelsPerMeter = 3780.
cp picture.bmp picture96.bmp
printf '\xc4\x0e\x00\x00\xc4\x0e\x00\x00' | dd of=picture96.bmp bs=1 seek=38 conv=notrunc status=none
convert -size "${side}x${side}" -depth 8 rgb:raw.rgb magick.png

echo "text: $bytes bytes of random lowercase words; picture: $side x $side pixels," \
    "$pixel_bytes pixel bytes; bitmap $(stat -c %s picture.bmp) bytes, PNG" \
    "$(stat -c %s picture.png) bytes (ImageMagick's $(stat -c %s magick.png)$(
        [ -n "$before" ] && echo ", the other build's $(stat -c %s before.png)"))"
echo "$runs runs of each, in turn; median wall time, largest peak memory"
echo

names=()
commands=()
add() {
    names+=("$1")
    shift
    commands+=("$(printf '%q ' "$@")")
}
add enc_bmp "$cli" encode --output out.bmp text.txt
add im_bmp convert -size "${side}x${side}" -depth 8 rgb:raw.rgb im.bmp
add dd dd if=picture.bmp of=copy.bmp bs=4M conv=fsync status=none
add cp cp picture.bmp copy.bmp
add dec_bmp "$cli" decode --output back.txt picture.bmp
add im_dec_bmp convert picture.bmp -depth 8 rgb:back.rgb
add dec_96 "$cli" decode --output back.txt picture96.bmp
add enc_png "$cli" encode --output out.png text.txt
add im_png convert -size "${side}x${side}" -depth 8 rgb:raw.rgb im.png
add dec_png "$cli" decode --output back.txt picture.png
add im_dec_png convert magick.png -depth 8 rgb:back.rgb
add im_dec_ours convert picture.png -depth 8 rgb:back.rgb
if [ -n "$before" ]; then
    add b_enc_bmp "$before" encode --output out.bmp text.txt
    add b_dec_bmp "$before" decode --output back.txt before.bmp
    add b_enc_png "$before" encode --output out.png text.txt
    add b_dec_png "$before" decode --output back.txt before.png
fi

for ((run = 0; run < runs; run++)); do
    for i in "${!names[@]}"; do
        start=$(date +%s%N)
        eval "/usr/bin/time -f %M -o mem.out ${commands[i]}" >/dev/null
        end=$(date +%s%N)
        echo $(((end - start) / 1000)) >>"time.${names[i]}"
        cat mem.out >>"mem.${names[i]}"
    done
done

# Median microseconds as milliseconds; largest kilobytes as MB.
ms() { sort -n "time.$1" | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1000 }'; }
mb() { sort -n "mem.$1" | tail -1 | awk '{ printf "%.1f", $1 * 1024 / 1e6 }'; }
args=()
for n in "${names[@]}"; do
    args+=(-v "t_$n=$(ms "$n")" -v "m_$n=$(mb "$n")")
done
png_bytes=$(stat -c %s picture.png)
before_png_bytes=0
[ -n "$before" ] && before_png_bytes=$(stat -c %s before.png)
awk "${args[@]}" -v px="$pixel_bytes" -v png="$png_bytes" -v before_png="$before_png_bytes" \
    -v before="${before:+1}" '
    function verdict(ok) { return ok ? "met" : "MISSED" }
    function row(what, t, m) { printf "%-26s %9.1f ms %8.1f MB\n", what, t, m }
    BEGIN {
        row("tintscribe-cli encode BMP", t_enc_bmp, m_enc_bmp)
        row("tintscribe-cli decode BMP", t_dec_bmp, m_dec_bmp)
        row("  decode, BMP at 96 dpi", t_dec_96, m_dec_96)
        row("tintscribe-cli encode PNG", t_enc_png, m_enc_png)
        row("tintscribe-cli decode PNG", t_dec_png, m_dec_png)
        row("convert to BMP", t_im_bmp, m_im_bmp)
        row("convert from BMP", t_im_dec_bmp, m_im_dec_bmp)
        row("convert to PNG", t_im_png, m_im_png)
        row("convert from PNG", t_im_dec_png, m_im_dec_png)
        row("convert from our PNG", t_im_dec_ours, m_im_dec_ours)
        row("dd conv=fsync (durable)", t_dd, m_dd)
        row("cp", t_cp, m_cp)
        print ""
        printf "%-36s %7s %8s  %s\n", "ratio", "", "target", "verdict"
        r = t_enc_bmp / t_dd; printf "%-36s %7.2f %8s  %s\n", "encode BMP / durable copy", r, "1.5", verdict(r <= 1.5)
        r = t_dec_bmp / t_dd; printf "%-36s %7.2f %8s  %s\n", "decode BMP / durable copy", r, "1.5", verdict(r <= 1.5)
        printf "%-36s %7.2f\n", "encode BMP / ImageMagick", t_enc_bmp / t_im_bmp
        printf "%-36s %7.2f\n", "decode BMP / ImageMagick", t_dec_bmp / t_im_dec_bmp
        printf "%-36s %7.2f\n", "encode BMP / cp", t_enc_bmp / t_cp
        printf "%-36s %7.2f\n", "decode BMP / cp", t_dec_bmp / t_cp
        r = t_enc_png / t_enc_bmp; printf "%-36s %7.2f %8s  %s\n", "encode PNG / encode BMP", r, "2.5", verdict(r <= 2.5)
        r = t_enc_png / t_im_png; printf "%-36s %7.2f %8s  %s\n", "encode PNG / ImageMagick PNG", r, "0.2", verdict(r <= 0.2)
        r = t_dec_png / t_dec_bmp; printf "%-36s %7.2f %8s  %s\n", "decode PNG / decode BMP", r, "1.6", verdict(r <= 1.6)
        r = t_dec_png / t_im_dec_ours; printf "%-36s %7.2f %8s  %s\n", "decode PNG / ImageMagick, same PNG", r, "0.4", verdict(r <= 0.4)
        printf "%-36s %7.2f\n", "decode PNG / ImageMagick, its PNG", t_dec_png / t_im_dec_png
        r = t_dec_96 / t_dec_bmp; printf "%-36s %7.2f %8s  %s\n", "decode 96 dpi / ours, time", r, "1.05", verdict(r <= 1.05)
        r = m_dec_96 / m_dec_bmp; printf "%-36s %7.2f %8s  %s\n", "decode 96 dpi / ours, memory", r, "1.05", verdict(r <= 1.05)
        r = m_enc_bmp * 1e6 / px; printf "%-36s %7.2f %8s  %s\n", "encode BMP peak / pixel bytes", r, "2", verdict(r <= 2)
        r = m_dec_bmp * 1e6 / px; printf "%-36s %7.2f %8s  %s\n", "decode BMP peak / pixel bytes", r, "2", verdict(r <= 2)
        r = m_enc_png * 1e6 / px; printf "%-36s %7.2f %8s  %s\n", "encode PNG peak / pixel bytes", r, "2", verdict(r <= 2)
        r = m_dec_png * 1e6 / px; printf "%-36s %7.2f %8s  %s\n", "decode PNG peak / pixel bytes", r, "2", verdict(r <= 2)
        printf "%-36s %7.3f\n", "PNG bytes / pixel bytes", png / px
        if (before) {
            print ""
            printf "%-26s %12s %12s %8s\n", "the other build beside", "other", "this", "ratio"
            printf "%-26s %9.1f ms %9.1f ms %8.2f\n", "encode BMP", t_b_enc_bmp, t_enc_bmp, t_enc_bmp / t_b_enc_bmp
            printf "%-26s %9.1f ms %9.1f ms %8.2f\n", "decode BMP", t_b_dec_bmp, t_dec_bmp, t_dec_bmp / t_b_dec_bmp
            printf "%-26s %9.1f ms %9.1f ms %8.2f\n", "encode PNG", t_b_enc_png, t_enc_png, t_enc_png / t_b_enc_png
            printf "%-26s %9.1f ms %9.1f ms %8.2f\n", "decode PNG", t_b_dec_png, t_dec_png, t_dec_png / t_b_dec_png
            printf "%-26s %9.1f MB %9.1f MB %8.2f\n", "encode PNG peak", m_b_enc_png, m_enc_png, m_enc_png / m_b_enc_png
            printf "%-26s %9.1f MB %9.1f MB %8.2f\n", "decode PNG peak", m_b_dec_png, m_dec_png, m_dec_png / m_b_dec_png
            printf "%-26s %12d %12d %8.3f\n", "PNG bytes", before_png, png, png / before_png
            printf "%-26s %9.2f    %9.2f    %8s\n", "encode PNG / encode BMP", t_b_enc_png / t_b_enc_bmp, t_enc_png / t_enc_bmp, "2.5"
            printf "%-26s %9.2f    %9.2f    %8s\n", "decode PNG / decode BMP", t_b_dec_png / t_b_dec_bmp, t_dec_png / t_dec_bmp, "1.6"
            printf "%-26s %9.2f    %9.2f    %8s\n", "decode BMP / durable copy", t_b_dec_bmp / t_dd, t_dec_bmp / t_dd, "1.5"
            printf "%-26s %9.2f    %9.2f    %8s\n", "encode PNG / ImageMagick", t_b_enc_png / t_im_png, t_enc_png / t_im_png, "0.2"
        }
    }'
