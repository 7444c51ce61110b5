#!/usr/bin/env python3
"""Writes the generated texture sources of Content/: Default-Particle.png, the particles' soft round
sprite (white, its alpha falling off smoothly from the middle to the rim, so that a particle's colour
tints it without a dark fringe). Deterministic: the same bytes on every run."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Content")
SIZE = 64


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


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


if __name__ == "__main__":
    main()
