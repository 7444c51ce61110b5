#!/usr/bin/env bash
# Runs the player and checks its exit status and what it printed.
#   PlayerRun.sh headless <player> <script>  - EGL surfaceless with an input script
#   PlayerRun.sh windowed <player>           - a window under xvfb-run, 30 frames
# Exit 77 (skipped) when the machine lacks what the run needs.
set -u
mode="$1"
player="$2"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT

if [ "$mode" = headless ]; then
    "$player" -batchmode -hostScript "$3" >"$out" 2>&1
    status=$?
    if grep -q "no host graphics" "$out"; then
        echo "SKIPPED: EGL surfaceless is unavailable"; cat "$out"; exit 77
    fi
    expected=("Mirel player: headless" "-> applicationDidFinishLaunching()" "-> applicationWillResignActive()"
        "WARNING -> applicationDidReceiveMemoryWarning()" "-> applicationWillTerminate()" "frames run")
else
    if ! command -v xvfb-run >/dev/null 2>&1; then
        echo "SKIPPED: xvfb-run is not installed"; exit 77
    fi
    env -u WAYLAND_DISPLAY xvfb-run -a "$player" -frameLimit 30 >"$out" 2>&1
    status=$?
    if grep -q "gfx device intialization failed" "$out"; then
        echo "SKIPPED: no OpenGL ES driver for the window"; cat "$out"; exit 77
    fi
    if grep -q "Mirel player: headless" "$out"; then
        echo "SKIPPED: the virtual X server gave no usable window"; cat "$out"; exit 77
    fi
    expected=("Mirel player: windowed" "-> applicationDidBecomeActive()" "-> applicationWillTerminate()"
        "Mirel player: 31 frames run")
fi

cat "$out"
if [ "$status" -ne 0 ]; then
    echo "FAILED: exit status $status"; exit 1
fi
for line in "${expected[@]}"; do
    if ! grep -qF -- "$line" "$out"; then
        echo "FAILED: missing \"$line\""; exit 1
    fi
done
echo "OK"
