#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window on Wayland: weston's headless compositor with Qt's Wayland platform, at scale 1 and
# at scale 2. Runs tests/x11's tst_desktop there (start-up decoding, Generate!, Save!, Load!; the
# window never ends a run minimized). Wayland lets no program place its windows, minimize and
# restore itself or take the focus: those checks are the compositor's and are left out there.
#   check_wayland.sh TST_DESKTOP
# Exits 77 (skipped) when weston or Qt's Wayland platform is not installed.
set -u
test_program=$1

command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 \
    || { echo "SKIP: Qt's Wayland platform (qt6-wayland) is not installed"; exit 77; }

work=$(mktemp -d)
chmod 700 "$work"
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$work"
socket="tintscribe-$$"
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$work/weston.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
    [ -S "$work/$socket" ] && break
    sleep 0.1
done
[ -S "$work/$socket" ] || { echo "weston did not start:"; cat "$work/weston.log"; exit 1; }

export WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland TINTSCRIBE_WM=wayland
# The headless compositor has no seat: no keyboard, no pointer. Qt 6.4's input context for the
# compositor's text-input protocol then reads through a null input device whenever an empty line
# edit draws its cursor (the file dialog's name box), and the test dies in Qt. A real desktop
# always has a seat; here the client-side compose context, Qt's own fallback, stands in.
export QT_IM_MODULE=compose
failed=0
echo "== Wayland, scale 1"
"$test_program" || failed=1
echo "== Wayland, scale 2"
QT_SCALE_FACTOR=2 TINTSCRIBE_EXPECT_DPI=192 "$test_program" || failed=1
[ $failed -eq 0 ] || { echo "== weston log"; cat "$work/weston.log"; }
exit $failed
