#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test executable on a real X server (Xvfb) under a window manager:
#   run_under_x11.sh openbox|late|none [--late-wm PATH] [--dpi N] [--screen WxH] -- TEST [ARGS...]
# Extra environment (QT_SCALE_FACTOR, ...) passes through to the test.
# "late" is tests/x11/late_wm, which carries out minimize requests late. Exits 77 (skipped) when
# Xvfb or the window manager is not installed.
set -u
wm=$1
shift
late_wm="" dpi=96 screen=1600x1200
while [ "$1" != "--" ]; do
    case $1 in
    --late-wm) late_wm=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
shift

command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
command -v xprop >/dev/null || { echo "SKIP: xprop (x11-utils) is not installed"; exit 77; }
case $wm in
openbox) command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; } ;;
late) [ -x "$late_wm" ] || { echo "SKIP: late_wm was not built"; exit 77; } ;;
none) ;;
*) echo "unknown window manager $wm" >&2; exit 2 ;;
esac

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts connections. It keeps running
# as it is when its last client leaves (-noreset): the probes below come and go.
exec 3<> "$work/displayfd"
Xvfb -displayfd 3 -noreset -screen 0 "${screen}x24" -dpi "$dpi" -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=""
for _ in $(seq 100); do
    display=$(head -n1 "$work/displayfd" 2>/dev/null)
    [ -n "$display" ] && break
    sleep 0.1
done
[ -n "$display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"
# Qt takes a screen's resolution from QT_FONT_DPI where the desktop would set Xft.dpi.
[ "$dpi" = 96 ] || export QT_FONT_DPI="$dpi"

# The server answers requests before anything else connects to it.
for _ in $(seq 100); do
    xprop -root -len 0 _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && break
    sleep 0.1
done

wm_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

case $wm in
openbox)
    # openbox has taken the screen when it names itself on the root window. A window manager
    # that gave up at start (it has, once, failed to open a display that was up) is started
    # again, and a test never runs without the window manager it asked for.
    for attempt in 1 2 3; do
        openbox --sm-disable >>"$work/wm.log" 2>&1 &
        wm_pid=$!
        pids+=($wm_pid)
        for _ in $(seq 100); do
            wm_running && break
            kill -0 "$wm_pid" 2>/dev/null || break
            sleep 0.1
        done
        wm_running && break
        echo "openbox did not take the screen (attempt $attempt)" >>"$work/wm.log"
        kill "$wm_pid" 2>/dev/null
    done
    wm_running || {
        echo "openbox did not start on :$display:"
        cat "$work/wm.log" "$work/xvfb.log"
        exit 1
    }
    ;;
late)
    "$late_wm" 300 "$work/wm.ready" >"$work/wm.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [ -e "$work/wm.ready" ] && break
        sleep 0.1
    done
    ;;
esac

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work"
"$@"
status=$?
[ $status -eq 0 ] || { echo "== window manager log"; cat "$work/wm.log" 2>/dev/null; }
exit $status
