#!/usr/bin/env python3
"""Writes the generated texture sources of Content/: Default-Particle.png, the particles' soft round
sprite (white, its alpha falling off smoothly from the middle to the rim, so that a particle's colour
tints it without a dark fringe); and TestTerrain's splat layers: TerrainGrass.png (green, no alpha
channel), TerrainRock.png (grey-brown, its smoothness in alpha) and TerrainControl.png, the alpha map
that blends them (grass in red, rock in green, in broad soft bands). Deterministic: the same bytes on
every run."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Content")
SIZE = 64


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, channels, texel):
    rows = []
    for y in range(height):
        row = bytearray([0])  # no filter
        for x in range(width):
            row += bytes(texel(x, y))
        rows.append(bytes(row))
    colour_type = 6 if channels == 4 else 2
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
            chunk(b"IEND", b""))


def ripple(x, y, size):
    """A soft tiling pattern in [0, 1]."""
    u = x / size * 2 * math.pi
    v = y / size * 2 * math.pi
    return 0.5 + 0.25 * math.sin(3 * u) * math.cos(2 * v) + 0.25 * math.sin(u + 2 * v)


def grass(x, y):
    lift = int(40 * ripple(x, y, 64))
    return [60 + lift // 2, 125 + lift, 45 + lift // 3]


def rock(x, y):
    lift = int(50 * ripple(y, x, 64))
    return [120 + lift, 105 + lift, 90 + lift, 64 + 3 * lift]


def control(x, y):
    # Rock in bands across the terrain, grass between; the weights sum to 255.
    u = (x + 0.5) / 64
    v = (y + 0.5) / 64
    band = 0.5 + 0.5 * math.sin(2 * math.pi * (4 * u + 1.5 * v)) * math.cos(2 * math.pi * 2.5 * v)
    rock_weight = int(round(min(1.0, max(0.0, (band - 0.35) * 2.5)) * 255))
    return [255 - rock_weight, rock_weight, 0, 0]


def particle():
    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # no filter
        for x in range(SIZE):
            dx = (x + 0.5) / SIZE * 2 - 1
            dy = (y + 0.5) / SIZE * 2 - 1
            r = min(1.0, (dx * dx + dy * dy) ** 0.5)
            # Smooth falloff: full in the middle, 0 at the rim.
            a = (1.0 - r) ** 2 * (1.0 + 2.0 * r)
            row += bytes([255, 255, 255, int(round(a * 255))])
        rows.append(bytes(row))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
            chunk(b"IEND", b""))


def main():
    with open(os.path.join(OUT, "Default-Particle.png"), "wb") as out:
        out.write(particle())
    for name, channels, texel in (("TerrainGrass.png", 3, grass), ("TerrainRock.png", 4, rock),
                                  ("TerrainControl.png", 4, control)):
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(png(64, 64, channels, texel))


if __name__ == "__main__":
    main()
