#!/usr/bin/env python3
"""Writes the input field suite's face: every printable ASCII character a box 10 pixels wide at 16
pixels (space included, as an empty glyph of the same advance), so that labels lay out on a known
grid. Built with the text suites' box builder.
Usage: MakeInputFieldFont.py <text fixture script folder> <output file>
"""
import os
import sys

sys.path.insert(0, sys.argv[1])
from MakeFixtureFonts import build  # noqa: E402


def main():
    out = sys.argv[2]
    os.makedirs(os.path.dirname(out), exist_ok=True)
    glyphs = {0x20: (0, 0, 0, 10)}
    for c in range(0x21, 0x7F):
        glyphs[c] = (1, 8, 10, 10)
    build(out, "Grid", "Regular", glyphs)


if __name__ == "__main__":
    main()
