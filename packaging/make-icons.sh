#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws Tintscribe's icon, a small block picture, as an SVG and as PNGs of the usual hicolor sizes
# into packaging/icons/. Run it again after changing the colours below, then commit the results.
# Needs ImageMagick's `convert`.
#
# The icon is laid out as a real 4 x 4 block picture is: the header block at the top left, eight
# data blocks in reading order, then fill blocks that repeat the two rows above them, the first of
# them with its red channel set to 255 as an end marker.
set -euo pipefail
cd "$(dirname "$0")/icons"

header=1d2433
data=(14b1ab f9c74f 4f81c7 e8505b 90be6d 9b5de5 f3722c 43aa8b)
marker="ff${data[0]:2}" # the first fill block: the block two rows up, red 255
grid=(
    "$header" "${data[0]}" "${data[1]}" "${data[2]}"
    "${data[3]}" "${data[4]}" "${data[5]}" "${data[6]}"
    "${data[7]}" "$marker" "${data[1]}" "${data[2]}"
    "${data[3]}" "${data[4]}" "${data[5]}" "${data[6]}"
)

# Each size gets whole-pixel blocks: margin + 4 blocks + margin = size.
declare -A margin=([16]=0 [32]=2 [48]=4 [64]=4 [128]=8 [256]=16)

{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64"'
    echo '     shape-rendering="crispEdges" stroke="none">'
    echo '  <title>Tintscribe</title>'
    for q in "${!grid[@]}"; do
        printf '  <rect x="%d" y="%d" width="14" height="14" fill="#%s"/>\n' \
            $((4 + (q % 4) * 14)) $((4 + (q / 4) * 14)) "${grid[q]}"
    done
    echo '</svg>'
} >tintscribe.svg

for size in 16 32 48 64 128 256; do
    m=${margin[$size]}
    b=$(((size - 2 * m) / 4))
    draw=()
    for q in "${!grid[@]}"; do
        x=$((m + (q % 4) * b))
        y=$((m + (q / 4) * b))
        draw+=(-fill "#${grid[q]}" -draw "rectangle $x,$y $((x + b - 1)),$((y + b - 1))")
    done
    convert -size "${size}x${size}" xc:none +antialias "${draw[@]}" -strip \
        -define png:exclude-chunks=date,time "PNG32:tintscribe-$size.png"
done
