#!/usr/bin/env bash
# Runs the player and checks its exit status and what it printed.
#   PlayerRun.sh headless <player> <script>  - EGL surfaceless with an input script, on the built data
#   PlayerRun.sh nodata <player> <folder>    - a copy of the player in <folder> beside an empty Data/
#   PlayerRun.sh managersonly <player> <folder> - the same beside a Data/ with only the global managers
#   PlayerRun.sh noscripts <player> <folder> - the same beside a Data/ with everything but Managed/
#   PlayerRun.sh archiveonly <player> <folder> - the same beside a Data/ with only Managed/ and the
#                                                player data archive, 5 frames
#   PlayerRun.sh fifomanagers|fifolevel|fifoprefs|fifoprofile <player> <folder> - the same beside the
#                                                loose data with a FIFO in place of globalgamemanagers,
#                                                level0, the preferences store or the profile: refused
#                                                at once, 5 frames
#   PlayerRun.sh nosavefolder <player> <folder> - the same beside the built data with a file where the
#                                                save folder goes: nothing is saved, one error names it
#   PlayerRun.sh damagedengine|missingengine <player> <folder> - the same beside the built data with
#                                                the engine's script assembly damaged or gone
#   PlayerRun.sh damagedlevel|missinglevel <player> <folder> - the same beside the loose data with
#                                                the first scene damaged or gone
#   PlayerRun.sh capture <player> <folder> <builder> <scene.json> - the same beside the loose data
#                                                with the scene built as the first scene: frame 3
#                                                captured as PNG, headless and in a window under
#                                                xvfb-run, holds the camera's clear colour everywhere;
#                                                a file that cannot be written fails the run
#   PlayerRun.sh windowed <player>           - a window under xvfb-run, 30 frames
#   PlayerRun.sh windowedpace <player>       - the same, timed: the frames run at the display's
#                                                60 a second, not faster
# Exit 77 (skipped) when the machine lacks what the run needs.
set -u
mode="$1"
player="$2"
out="$(mktemp)"
# The game's profile and preferences go to a folder of the run's own, never the user's (the FIFO
# runs name their own below).
userdata="$(mktemp -d)"
export XDG_DATA_HOME="$userdata"
trap 'rm -f "$out"; rm -rf "$userdata"' EXIT

status_expected=0
exact=()
forbidden=()
if [ "$mode" = headless ]; then
    "$player" -batchmode -hostScript "$3" >"$out" 2>&1
    status=$?
    if grep -q "no host graphics" "$out"; then
        echo "SKIPPED: EGL surfaceless is unavailable"; cat "$out"; exit 77
    fi
    expected=("Mirel player: headless" "-> registered mono modules 0x" "-> applicationDidFinishLaunching()"
        "OPENGL LOG: Creating OpenGL ES 3." "Initialize engine version: 5.3.7f1 (" "-> applicationDidBecomeActive()" "-> applicationWillResignActive()"
        "WARNING -> applicationDidReceiveMemoryWarning()" "-> applicationWillTerminate()" "frames run"
        # The first scene's tables load through the game's scripts (the one warning their content
        # holds on purpose), so both script assemblies are there.
        'Language table "en": white space around key " Settings "')
    # The graphics start-up loads the built-in error shader from the built data, and it runs on the
    # device.
    forbidden=("is missing!" "has a different serialization layout"
        "The resource Internal-ErrorShader.shader could not be loaded" "Setting to default shader")
elif [ "$mode" = nodata ] || [ "$mode" = managersonly ] || [ "$mode" = noscripts ] || [ "$mode" = archiveonly ] ||
    [ "${mode#fifo}" != "$mode" ] || [ "${mode%engine}" != "$mode" ] || [ "${mode%level}" != "$mode" ] ||
    [ "$mode" = nosavefolder ]; then
    # The player finds its data beside itself: a copy of it next to a Data/ folder with the managed
    # folder and nothing else, with the global managers too, with the player data archive too (which
    # holds every file the start needs), or with everything but the managed folder.
    bundle="$3"
    data="$(dirname "$player")/Data"
    rm -rf "$bundle"
    mkdir -p "$bundle/Data"
    cp "$player" "$bundle/MirelPlayer"
    if [ "$mode" = noscripts ]; then
        cp -R "$data/." "$bundle/Data/"
        rm -rf "$bundle/Data/Managed"
    elif [ "${mode%engine}" != "$mode" ] || [ "$mode" = nosavefolder ]; then
        cp -R "$data/." "$bundle/Data/"
    elif [ "${mode#fifo}" != "$mode" ] || [ "${mode%level}" != "$mode" ]; then
        # The loose files alone, so that the FIFO is what the start-up reads.
        cp -R "$data/." "$bundle/Data/"
        rm -f "$bundle/Data/data.mirel3d"
    else
        cp -R "$data/Managed" "$bundle/Data/"
    fi
    if [ "$mode" = managersonly ]; then
        cp "$data/globalgamemanagers" "$bundle/Data/"
    fi
    if [ "$mode" = archiveonly ]; then
        cp "$data/data.mirel3d" "$bundle/Data/"
    fi
    export XDG_DATA_HOME="$bundle/UserData"
    case "$mode" in
        fifomanagers) rm "$bundle/Data/globalgamemanagers"; mkfifo "$bundle/Data/globalgamemanagers" ;;
        fifolevel) rm "$bundle/Data/level0"; mkfifo "$bundle/Data/level0" ;;
        fifoprefs) mkdir -p "$XDG_DATA_HOME/Mirel/Library/Preferences"
            mkfifo "$XDG_DATA_HOME/Mirel/Library/Preferences/PlayerPrefs.dat" ;;
        fifoprofile) mkdir -p "$XDG_DATA_HOME/Mirel/Documents"; mkfifo "$XDG_DATA_HOME/Mirel/Documents/profile.dat" ;;
        nosavefolder) mkdir -p "$XDG_DATA_HOME/Mirel"; : >"$XDG_DATA_HOME/Mirel/Documents" ;;
        # A marker cut short; the first scene cut inside its header.
        damagedengine) head -c 8 "$data/Managed/MirelEngine.dll" >"$bundle/Data/Managed/MirelEngine.dll" ;;
        missingengine) rm "$bundle/Data/Managed/MirelEngine.dll" ;;
        damagedlevel) head -c 20 "$data/level0" >"$bundle/Data/level0" ;;
        missinglevel) rm "$bundle/Data/level0" ;;
    esac
    # A blocking open of a FIFO would never return: the time limit turns that into a failure, and a
    # player that ignores the end signal is killed.
    timeout -k 5 60 "$bundle/MirelPlayer" -batchmode -frameLimit 5 >"$out" 2>&1
    status=$?
    rm -rf "$bundle"
    if grep -q "no host graphics" "$out"; then
        echo "SKIPPED: EGL surfaceless is unavailable"; cat "$out"; exit 77
    fi
    status_expected=1
    expected=("-> applicationDidFinishLaunching()")
    if [ "$mode" = archiveonly ]; then
        status_expected=0
        expected+=("Initialize engine version: 5.3.7f1 (" "-> applicationWillTerminate()")
        exact=("Mirel player: 5 frames run")
    elif [ "$mode" = fifomanagers ]; then
        exact=("Unknown error occurred while loading 'globalgamemanagers'." "   engine intialization failed")
    elif [ "$mode" = fifolevel ] || [ "$mode" = damagedlevel ]; then
        # Without its first scene the player has nothing to run: the start-up stops.
        exact=("Unknown error occurred while loading 'level0'." "   first scene loading failed")
        forbidden=("frames run")
    elif [ "$mode" = missinglevel ]; then
        exact=("The first scene 'level0' was not found in the player data." "   first scene loading failed")
        forbidden=("frames run")
    elif [ "${mode%engine}" != "$mode" ]; then
        # The game's scripts have nothing to build on: the start-up stops before any frame.
        exact=("The engine's script assembly 'MirelEngine.dll' could not be opened, quitting player!"
            "   gfx intialization failed")
        # The exit status is the start-up's own, so a leak shows only in what the leak check prints.
        forbidden=("frames run" "detected memory leaks")
    elif [ "$mode" = fifoprefs ]; then
        status_expected=0
        expected+=("Cannot read the preferences file")
        exact=("Mirel player: 5 frames run")
    elif [ "$mode" = fifoprofile ]; then
        # Set aside as an unreadable profile; a new one is made and the frames run.
        status_expected=0
        expected+=("The profile file could not be read: The file '$XDG_DATA_HOME/Mirel/Documents/profile.dat' is not a regular file."
            "The profile file is unreadable; a new profile is made.")
        exact=("Mirel player: 5 frames run")
    elif [ "$mode" = nosavefolder ]; then
        status_expected=0
        expected+=("The save folder '$XDG_DATA_HOME/Mirel/Documents' could not be made")
        exact=("Mirel player: 5 frames run")
        forbidden=("Reading the profile from" "The profile could not be saved")
    elif [ "$mode" = nodata ]; then
        exact=("No GlobalGameManagers file was found, quitting player!" "   engine intialization failed")
    elif [ "$mode" = noscripts ]; then
        exact=("   QUADREL intialization failed")
    else
        # The first managers load; the rest, which need the assets file, do not.
        exact=("PlayerInitEngineGraphics: PreloadData is missing. It should always be there." "   gfx intialization failed")
    fi
elif [ "$mode" = capture ]; then
    bundle="$3"
    data="$(dirname "$player")/Data"
    rm -rf "$bundle"
    mkdir -p "$bundle/Data" "$bundle/Scene"
    cp "$player" "$bundle/MirelPlayer"
    cp -R "$data/." "$bundle/Data/"
    rm -f "$bundle/Data/data.mirel3d"
    if ! "$4" --output "$bundle/Scene" "$5" >"$out" 2>&1; then
        cat "$out"; echo "FAILED: the capture scene was not built"; exit 1
    fi
    cp "$bundle/Scene/level0" "$bundle/Data/level0"
    export XDG_DATA_HOME="$bundle/UserData"
    timeout -k 5 60 "$bundle/MirelPlayer" -batchmode -frameLimit 5 -captureFrame 3 -captureFile "$bundle/frame 3.png" >"$out" 2>&1
    status=$?
    if grep -q "no host graphics" "$out"; then
        echo "SKIPPED: EGL surfaceless is unavailable"; cat "$out"; rm -rf "$bundle"; exit 77
    fi
    cat "$out"
    if [ "$status" -ne 0 ]; then
        echo "FAILED: the capture run's exit status $status"; rm -rf "$bundle"; exit 1
    fi
    # Every pixel is the clear colour (1, 0.4, 0.2) as 8-bit values, within one step.
    checker="$bundle/check.py"
    cat >"$checker" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
pos, idat, header = 8, b"", None
while pos + 8 <= len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        header = struct.unpack(">IIBBBBB", body)
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
width, height, depth, colour = header[:4]
assert depth == 8 and colour in (2, 6), "unexpected PNG layout %r" % (header,)
step = 4 if colour == 6 else 3
raw = zlib.decompress(idat)
stride = width * step
previous = bytearray(stride)
pixels = 0
for y in range(height):
    kind = raw[y * (stride + 1)]
    row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        left = row[i - step] if i >= step else 0
        up = previous[i]
        corner = previous[i - step] if i >= step else 0
        if kind == 1: row[i] = (row[i] + left) & 255
        elif kind == 2: row[i] = (row[i] + up) & 255
        elif kind == 3: row[i] = (row[i] + (left + up) // 2) & 255
        elif kind == 4:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
    for x in range(width):
        r, g, b = row[x * step:x * step + 3]
        if abs(r - 255) > 1 or abs(g - 102) > 1 or abs(b - 51) > 1:
            sys.exit("pixel (%d, %d) is (%d, %d, %d), not the clear colour" % (x, y, r, g, b))
        pixels += 1
    previous = row
print("captured %d x %d, %d pixels of the clear colour" % (width, height, pixels))
PY
    if ! python3 "$checker" "$bundle/frame 3.png"; then
        echo "FAILED: the captured frame"; rm -rf "$bundle"; exit 1
    fi
    # The same in a window under a virtual X server, when there is one that gives a window.
    if command -v xvfb-run >/dev/null 2>&1; then
        timeout -k 5 60 env -u WAYLAND_DISPLAY xvfb-run -a "$bundle/MirelPlayer" -frameLimit 5 -captureFrame 3 -captureFile "$bundle/window 3.png" >"$out" 2>&1
        status=$?
        if grep -q "Mirel player: windowed" "$out"; then
            cat "$out"
            if [ "$status" -ne 0 ] || ! python3 "$checker" "$bundle/window 3.png"; then
                echo "FAILED: the frame captured in the window"; rm -rf "$bundle"; exit 1
            fi
        else
            echo "the virtual X server gave no usable window: the windowed capture is not checked"
        fi
    fi
    # A file that cannot be written: the run fails and says so.
    timeout -k 5 60 "$bundle/MirelPlayer" -batchmode -frameLimit 5 -captureFrame 3 -captureFile "$bundle/missing/frame.png" >"$out" 2>&1
    status=$?
    status_expected=1
    expected=("The captured frame 3 could not be written to '$bundle/missing/frame.png'" "Mirel player: 5 frames run")
    # Frame 9 of a 5-frame run never comes: that fails too.
    timeout -k 5 60 "$bundle/MirelPlayer" -batchmode -frameLimit 5 -captureFrame 9 -captureFile "$bundle/frame 9.png" >>"$out" 2>&1
    if [ $? -ne 1 ] || [ -e "$bundle/frame 9.png" ]; then
        cat "$out"; echo "FAILED: a capture past the run's end was not refused"; rm -rf "$bundle"; exit 1
    fi
    expected+=("the run ended before frame 9 was captured")
    # Options that do not make a request: refused before the run starts.
    for refused in "-captureFrame 3|-captureFrame needs -captureFile <file>" \
        "-captureFrame 0 -captureFile x.png|-captureFrame needs a positive frame number" \
        "-captureFile x.png|-captureFrame needs a positive frame number" \
        "-firstScene|-firstScene needs a scene name"; do
        # shellcheck disable=SC2086
        timeout -k 5 60 "$bundle/MirelPlayer" -batchmode -frameLimit 5 ${refused%%|*} >"$bundle/refused.txt" 2>&1
        if [ $? -ne 1 ] || ! grep -qF -- "${refused#*|}" "$bundle/refused.txt" || grep -q "frames run" "$bundle/refused.txt"; then
            cat "$bundle/refused.txt"; echo "FAILED: \"${refused%%|*}\" was not refused"; rm -rf "$bundle"; exit 1
        fi
    done
    rm -rf "$bundle"
elif [ "$mode" = windowedpace ]; then
    if ! command -v xvfb-run >/dev/null 2>&1; then
        echo "SKIPPED: xvfb-run is not installed"; exit 77
    fi
    # The virtual server's GL does not wait in its swaps. Two short runs time the start-up, two
    # longer ones add 90 frames; the quicker of each pair has the least noise in it. A start-up
    # that varies from run to run moves the rate either way by some frames a second, so the bounds
    # are wide: an unpaced window runs well above 100 here.
    times="$(mktemp)"
    trap 'rm -f "$out" "$times"; rm -rf "$userdata"' EXIT
    env -u WAYLAND_DISPLAY xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
        for frames in 10 10 100 100; do
            start=$(date +%s%N)
            "$0" -frameLimit $frames || exit
            echo "$frames $(( $(date +%s%N) - start ))" >>"$1"
        done' "$player" "$times" >"$out" 2>&1
    status=$?
    if grep -q "gfx device intialization failed" "$out"; then
        echo "SKIPPED: no OpenGL ES driver for the window"; cat "$out"; exit 77
    fi
    if grep -q "Mirel player: headless" "$out"; then
        echo "SKIPPED: the virtual X server gave no usable window"; cat "$out"; exit 77
    fi
    expected=("Mirel player: windowed" "Mirel player: 10 frames run" "Mirel player: 100 frames run")
    if [ "$status" -eq 0 ]; then
        rate="$(awk '$1 == 10 && (a == "" || $2 < a) { a = $2 } $1 == 100 && (b == "" || $2 < b) { b = $2 }
            END { if (a != "" && b > a) printf "%.1f", 90 / ((b - a) / 1e9) }' "$times")"
        echo "frames a second: ${rate:-none}"
        if [ -z "$rate" ] || ! awk -v r="$rate" 'BEGIN { exit !(r >= 40 && r <= 80) }'; then
            cat "$out"; echo "FAILED: the window ran ${rate:-no} frames a second, not about 60"; exit 1
        fi
    fi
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
    expected=("Mirel player: windowed" "Initialize engine version: 5.3.7f1 (" "-> applicationDidBecomeActive()"
        "-> applicationWillTerminate()" "Mirel player: 30 frames run")
fi

cat "$out"
if [ "$status" -ne "$status_expected" ]; then
    echo "FAILED: exit status $status, expected $status_expected"; exit 1
fi
for line in "${expected[@]}"; do
    if ! grep -qF -- "$line" "$out"; then
        echo "FAILED: missing \"$line\""; exit 1
    fi
done
for line in "${exact[@]}"; do
    if ! grep -qxF -- "$line" "$out"; then
        echo "FAILED: missing the line \"$line\""; exit 1
    fi
done
for line in "${forbidden[@]}"; do
    if grep -qF -- "$line" "$out"; then
        echo "FAILED: unexpected \"$line\""; exit 1
    fi
done
echo "OK"
