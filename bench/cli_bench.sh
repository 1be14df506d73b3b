#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tintscribe-cli on a 30 MB text against the tools a user would otherwise reach for:
#   encode   beside  convert -size PxP -depth 8 rgb:RAW out.bmp   (the same bytes, padded to the
#            same square, packed into pixels and written as a bitmap, without our format's rules)
#   decode   beside  convert pic.bmp -depth 8 rgb:OUT
#   both     beside  cp of a file of the bitmap's size (the floor)
# timed with hyperfine, and the peak memory of each with /usr/bin/time -v.
#
#   bench/cli_bench.sh [path/to/tintscribe-cli] [bytes]
# Needs hyperfine, imagemagick and time (apt-get install -y hyperfine imagemagick time).
# Targets: encode and decode each at most 0.5 x ImageMagick's time and within 4 x cp; peak
# memory at most 2.5 x the picture's pixel bytes (P x P x 3).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/src/cli/tintscribe-cli}
bytes=${2:-30000000}
runs=${RUNS:-10}
for tool in hyperfine convert /usr/bin/time awk; do
    command -v "$tool" >/dev/null || { echo "cli_bench.sh: $tool is missing" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "cli_bench.sh: no tintscribe-cli at $cli (build it first)" >&2; exit 2; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")

work=$(mktemp -d "${TMPDIR:-/tmp}/tintscribe-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# A text without the byte 255: base64 of random bytes, in lines.
head -c $((bytes * 3 / 4 + 4096)) /dev/urandom | base64 -w 76 > text.b64
head -c "$bytes" text.b64 > text.txt
rm text.b64
# The picture side at resolution 1: ceil(sqrt(ceil(L / 3) + 1)) blocks of one pixel.
side=$(awk -v l="$bytes" 'BEGIN { b = int((l + 2) / 3) + 1; n = int(sqrt(b));
    while (n * n < b) n++; while ((n - 1) * (n - 1) >= b) n--; print n }')
pixel_bytes=$((side * side * 3))
cp text.txt raw.rgb
truncate -s "$pixel_bytes" raw.rgb

"$cli" encode --output picture.bmp text.txt
"$cli" decode --output back.txt picture.bmp
cmp -s text.txt back.txt || { echo "cli_bench.sh: the round trip lost bytes" >&2; exit 1; }
convert -size "${side}x${side}" -depth 8 rgb:raw.rgb magick.bmp

echo "text: $bytes bytes; picture: $side x $side pixels, $pixel_bytes pixel bytes," \
    "$(stat -c %s picture.bmp) bytes of bitmap"
echo

hyperfine --warmup 2 --runs "$runs" -N --export-csv encode.csv \
    -n encode "$cli encode --output picture.bmp text.txt" \
    -n imagemagick "convert -size ${side}x${side} -depth 8 rgb:raw.rgb magick.bmp" \
    -n cp "cp picture.bmp copy.bmp"
hyperfine --warmup 2 --runs "$runs" -N --export-csv decode.csv \
    -n decode "$cli decode --output back.txt picture.bmp" \
    -n imagemagick "convert picture.bmp -depth 8 rgb:back.rgb" \
    -n cp "cp picture.bmp copy.bmp"

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; } # kilobytes
mean() { awk -F, -v n="$2" '$1 == n { print $2 * 1000 }' "$1"; } # milliseconds

enc=$(mean encode.csv encode); enc_im=$(mean encode.csv imagemagick); enc_cp=$(mean encode.csv cp)
dec=$(mean decode.csv decode); dec_im=$(mean decode.csv imagemagick); dec_cp=$(mean decode.csv cp)
mem_enc=$(peak "$cli" encode --output picture.bmp text.txt)
mem_dec=$(peak "$cli" decode --output back.txt picture.bmp)
mem_enc_im=$(peak convert -size "${side}x${side}" -depth 8 rgb:raw.rgb magick.bmp)
mem_dec_im=$(peak convert picture.bmp -depth 8 rgb:back.rgb)
mem_cp=$(peak cp picture.bmp copy.bmp)

echo
awk -v enc="$enc" -v enc_im="$enc_im" -v enc_cp="$enc_cp" \
    -v dec="$dec" -v dec_im="$dec_im" -v dec_cp="$dec_cp" \
    -v me="$mem_enc" -v md="$mem_dec" -v mei="$mem_enc_im" -v mdi="$mem_dec_im" -v mc="$mem_cp" \
    -v px="$pixel_bytes" 'function verdict(ok) { return ok ? "met" : "MISSED" }
    BEGIN {
        printf "%-8s %9s %12s %9s %10s %10s\n", "", "ms", "imagemagick", "cp", "x magick", "x cp"
        printf "%-8s %9.1f %12.1f %9.1f %10.2f %10.2f   (0.5 x magick: %s, 4 x cp: %s)\n", "encode",
            enc, enc_im, enc_cp, enc / enc_im, enc / enc_cp, verdict(enc <= 0.5 * enc_im),
            verdict(enc <= 4 * enc_cp)
        printf "%-8s %9.1f %12.1f %9.1f %10.2f %10.2f   (0.5 x magick: %s, 4 x cp: %s)\n", "decode",
            dec, dec_im, dec_cp, dec / dec_im, dec / dec_cp, verdict(dec <= 0.5 * dec_im),
            verdict(dec <= 4 * dec_cp)
        printf "\npeak memory, MB (pixel bytes %.1f MB, target 2.5 x = %.1f MB)\n", px / 1e6, 2.5 * px / 1e6
        printf "  encode %.1f (%.2f x), decode %.1f (%.2f x): %s\n", me * 1024 / 1e6,
            me * 1024 / px, md * 1024 / 1e6, md * 1024 / px,
            verdict(me * 1024 <= 2.5 * px && md * 1024 <= 2.5 * px)
        printf "  imagemagick: encode %.1f, decode %.1f; cp %.1f\n", mei * 1024 / 1e6,
            mdi * 1024 / 1e6, mc * 1024 / 1e6
    }'
