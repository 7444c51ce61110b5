#!/usr/bin/env bash
# Writes docs/screenshot.png, the README's picture: the first level being built, taken by the
# player's own -captureFrame. A fresh profile opens W1L1 on its tutorial and its preset bridge; the
# script follows the tutorial by mouse (Continue, a double click that takes the bridge down, two of
# the three links again) and captures the frame in which the third link is being dragged. Builds
# the player if needed; with a path, writes there instead.
set -euo pipefail
source "$(dirname "$0")/common.sh"
mirel_build_env
out="${1:-$MIREL_ROOT/docs/screenshot.png}"
mirel_build_preset default --target MirelPlayer

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# W1L1's joints as its building camera frames them on a 960 x 540 screen: the cars' bank, the
# middle joint, the far bank and the low anchor.
near="642 243" middle="480 216" far="318 189" low="642 351"
mouse() { echo "$1 mouse $2 $3"; }
tap() { mouse "$1" began "$2"; mouse $(($1 + 2)) ended "$2"; }
double() { tap "$1" "$2"; tap $(($1 + 6)) "$2"; }
drag() {
    local tick=$1 ax ay bx by i
    read -r ax ay <<<"$2"
    read -r bx by <<<"$3"
    mouse "$tick" began "$ax $ay"
    for i in $(seq 1 15); do
        mouse $((tick + i)) moved "$((ax + (bx - ax) * i / 15)) $((ay + (by - ay) * i / 15))"
    done
    mouse $((tick + 18)) ended "$bx $by"
}
{
    echo "screen 960 540 1"
    tap 40 "480 210"
    double 52 "$middle"
    drag 72 "$near" "$middle"
    drag 97 "$middle" "$far"
    drag 122 "$low" "$middle"
} >"$work/script.txt"

frame=132
XDG_DATA_HOME="$work/UserData" "$MIREL_ROOT/build/default/MirelPlayer" -batchmode \
    -hostScript "$work/script.txt" -frameLimit $((frame + 1)) -firstScene W1L1 \
    -captureFrame $frame -captureFile "$work/frame.png" >"$work/player.log" 2>&1 ||
    { cat "$work/player.log" >&2; exit 1; }

# The player writes its PNG at the encoder's default level; deflated again at the highest, the
# picture stays the same and the file some tenth smaller.
python3 - "$work/frame.png" "$out" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
chunks, idat, at = [], b"", 8
while at < len(data):
    size, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + size]
    at += 12 + size
    if kind == b"IDAT":
        idat += body
        if not any(k == b"IDAT" for k, _ in chunks):
            chunks.append((b"IDAT", None))
    else:
        chunks.append((kind, body))
packed = zlib.compress(zlib.decompress(idat), 9)
with open(sys.argv[2], "wb") as f:
    f.write(data[:8])
    for kind, body in chunks:
        body = packed if body is None else body
        f.write(struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body)))
PY
echo "wrote $out ($(stat -c %s "$out") bytes)"
