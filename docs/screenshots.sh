#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the screenshots of the real window: Tintscribe started on a picture, under Xvfb and
# openbox, the whole screen captured once the preview has been placed.
#   docs/screenshots.sh BUILD_DIR OUT_DIR [WIDTHxHEIGHT] [SCALE]
# BUILD_DIR holds the built program (src/app/tintscribe, src/cli/tintscribe-cli). Writes into
# OUT_DIR: main-window.png and preview-beside.png (for docs/, from docs/example.png), and
# screen-example.png, screen-tiny.png and screen-huge.png (the whole screen with the preview of
# docs/example.png, of a one-block picture and of a 4000 x 4000 picture). Needs Xvfb, openbox,
# xwininfo and ImageMagick's import and convert.
set -u
build=$1
out=$2
size=${3:-1280x800}
scale=${4:-1}
here=$(cd "$(dirname "$0")" && pwd)
app=$build/src/app/tintscribe
cli=$build/src/cli/tintscribe-cli
for tool in Xvfb openbox xwininfo import convert; do
    command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
done
[ -x "$app" ] && [ -x "$cli" ] || { echo "build tintscribe and tintscribe-cli first" >&2; exit 2; }
mkdir -p "$out"

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

exec 3<> "$work/displayfd"
Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=""
for _ in $(seq 100); do
    display=$(head -n1 "$work/displayfd" 2>/dev/null)
    [ -n "$display" ] && break
    sleep 0.1
done
[ -n "$display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"
openbox --sm-disable >"$work/wm.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale XDG_RUNTIME_DIR=$work
export XDG_CONFIG_HOME=$work/config # the program's remembered folders stay out of the user's

# The client area of the window named $1: "x y width height", or nothing.
client_area() {
    xwininfo -name "$1" 2>/dev/null | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { if (w) print x, y, w, h }'
}

# Starts the program on picture $1, waits until its preview is placed and captures the screen
# into $2. Leaves the program running (its pid in $app_pid).
shoot() {
    "$app" "$1" >"${APPLOG:-$work/app.log}" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    for _ in $(seq 200); do
        [ -n "$(client_area 'Encoded Image Preview')" ] && break
        sleep 0.1
    done
    sleep 3 # placed again for 2 s while the window manager settles
    import -window root "$2"
}

stop_app() {
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
}

# The example, and the docs' two pictures cut from its screen: each window with its frame.
shoot "$here/example.png" "$out/screen-example.png"
read -r mx my mw mh <<<"$(client_area 'Tintscribe 1.1')"
read -r px py pw ph <<<"$(client_area 'Encoded Image Preview')"
frame_top=24 frame_side=4 # openbox's title bar and border, a little generously
crop() { # x1 y1 x2 y2 of client areas -> the screen cut with their frames
    local x1=$(($1 - frame_side)) y1=$(($2 - frame_top))
    local x2=$(($3 + frame_side)) y2=$(($4 + frame_side))
    ((x1 < 0)) && x1=0
    ((y1 < 0)) && y1=0
    convert "$out/screen-example.png" -crop "$((x2 - x1))x$((y2 - y1))+$x1+$y1" +repage "$5"
}
crop "$mx" "$my" $((mx + mw)) $((my + mh)) "$out/main-window.png"
right=$((px + pw > mx + mw ? px + pw : mx + mw))
bottom=$((py + ph > my + mh ? py + ph : my + mh))
left=$((px < mx ? px : mx))
crop "$left" "$my" "$right" "$bottom" "$out/preview-beside.png"
stop_app

# A one-block picture, and one of 4000 x 4000 pixels.
printf 'Hi' | "$cli" encode --resolution 1 --output "$work/tiny.png" - || exit 1
head -c 29000 /dev/urandom | base64 -w 0 | head -c 30000 >"$work/huge.txt"
"$cli" encode --resolution 40 --output "$work/huge.png" "$work/huge.txt" || exit 1
shoot "$work/tiny.png" "$out/screen-tiny.png"
stop_app
shoot "$work/huge.png" "$out/screen-huge.png"
stop_app
echo "screenshots in $out"
