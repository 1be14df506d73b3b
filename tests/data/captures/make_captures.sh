#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the browser captures in this folder; run by hand, never by ./dev test:
#   tests/data/captures/make_captures.sh build/test/src/cli/tintscribe-cli
# Needs Debian's chromium (apt-get install chromium). Each capture is a headless Chromium
# screenshot of a small page that shows a block picture in a chat bubble (a 1-pixel border in a
# neighbouring colour, rounded corners, a caption line below, a gradient bar above, uneven
# margins), at a device scale factor; smoothed, as browsers show pictures, or to the nearest
# pixel (image-rendering: pixelated). captures.tsv says what each must give; tst_captures
# reads them all.
set -euo pipefail
cli=$(realpath "${1:?usage: make_captures.sh TINTSCRIBE-CLI}")
here=$(cd "$(dirname "$0")" && pwd)
browser=$(command -v chromium || true)
[ -n "$browser" ] || { echo "make_captures.sh: chromium is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" encode --resolution 4 --offset 3 --output "$work/r4.png" "$here/words.txt"
"$cli" encode --resolution 1 --offset 0 --output "$work/r1.png" "$here/letters.txt"
"$cli" encode --resolution 3 --offset 5 --output "$work/r3.png" "$here/words.txt"

# capture NAME PICTURE FACTOR RENDERING
capture() {
    local name=$1 picture=$2 factor=$3 rendering=$4
    local side
    side=$("$cli" info "$work/$picture" | sed -n 's/^size: \([0-9]*\) x .*/\1/p')
    # Margins in page pixels, uneven as people cut a capture.
    local left=27 top=34 right=41 bottom=23
    local wide=$((side > 110 ? side : 110))
    local width=$((left + wide + 14 + right)) height=$((top + side + 14 + 22 + bottom))
    cp "$work/$picture" "$work/picture.png"
    cat >"$work/page.html" <<HTML
<!doctype html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; background: #f4f5f7; font: 12px sans-serif; overflow: hidden; }
.bar { position: absolute; left: 0; right: 0; top: 6px; height: 12px;
       background: linear-gradient(90deg, #2a5ac8, #f0783c); }
.bubble { position: absolute; left: ${left}px; top: ${top}px; padding: 6px;
          background: #e1eeff; border: 1px solid #c8d7f0; border-radius: 12px; }
img { display: block; image-rendering: ${rendering}; }
.caption { width: ${wide}px; height: 18px; margin-top: 2px; color: #3c3c46;
           white-space: nowrap; overflow: hidden; }
</style></head><body>
<div class="bar"></div>
<div class="bubble"><img src="picture.png" width="${side}" height="${side}">
<div class="caption">picture.png &middot; 12:04</div></div>
</body></html>
HTML
    "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars \
        --force-device-scale-factor="$factor" --window-size="$width,$height" \
        --screenshot="$work/shot.png" "file://$work/page.html" >/dev/null 2>&1
    mv "$work/shot.png" "$here/$name"
    echo "$name: $(stat -c %s "$here/$name") bytes"
}

capture r4_x1.png r4.png 1 auto
capture r4_x1.5.png r4.png 1.5 auto
capture r4_x2.png r4.png 2 auto
capture r1_x1.png r1.png 1 auto
capture r1_x1.5.png r1.png 1.5 auto
capture r1_x2.png r1.png 2 auto
capture r1_x2_pixelated.png r1.png 2 pixelated
# 33 pixels at 1.5: the edges snap to a picture of 50 x 49 pixels.
capture r3_x1.5.png r3.png 1.5 auto
