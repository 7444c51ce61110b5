#!/usr/bin/env python3
"""Writes the text suites' small fixture faces and a fontconfig file that sees only them.

Every glyph is a filled box, so that its bitmap at 16 pixels (128 units a pixel, no hinting) has a
known size: the packing and layout tests depend on these metrics, not on any real typeface.
Usage: MakeFixtureFonts.py <output folder>
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS_PER_PIXEL = 128  # at 16 pixels an em of 2048 units


def box(left, width, height):
    pen = TTGlyphPen(None)
    u = UNITS_PER_PIXEL
    x0, x1, y1 = left * u, (left + width) * u, height * u
    pen.moveTo((x0, 0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, 0))
    pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


def build(path, family, style, glyphs, bold=False):
    """glyphs: {code point: (left, width, height, advance)} in pixels at 16; width 0 is empty."""
    names = [".notdef"] + ["g%04X" % c for c in sorted(glyphs)]
    fb = FontBuilder(2048, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: "g%04X" % c for c in glyphs})
    outlines = {".notdef": empty()}
    metrics = {".notdef": (1024, 0)}
    for c, (left, width, height, advance) in glyphs.items():
        name = "g%04X" % c
        outlines[name] = box(left, width, height) if width > 0 else empty()
        metrics[name] = (advance * UNITS_PER_PIXEL, left * UNITS_PER_PIXEL if width > 0 else 0)
    fb.setupGlyf(outlines)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=1854, descent=-501, lineGap=0)
    fb.setupNameTable({"familyName": family, "styleName": style})
    fb.setupOS2(sTypoAscender=1854, sTypoDescender=-501, sTypoLineGap=0, usWinAscent=1854, usWinDescent=501,
                fsSelection=0x20 if bold else 0x40, usWeightClass=700 if bold else 400)
    fb.setupPost()
    fb.setupHead(unitsPerEm=2048, macStyle=1 if bold else 0)
    fb.save(path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    glyphs = {
        0x20: (0, 0, 0, 4),
        ord("A"): (1, 9, 9, 10),
        ord("B"): (1, 9, 9, 10),
        ord("W"): (0, 20, 10, 20),
        ord("T"): (0, 10, 20, 10),
        ord("i"): (0, 2, 9, 10),
    }
    # A block of large boxes that overflows a 256-pixel texture at 16 pixels.
    for c in range(0x4E00, 0x4E00 + 64):
        glyphs[c] = (0, 40, 40, 41)
    build(os.path.join(out, "Foo-Regular.ttf"), "Foo", "Regular", glyphs)
    build(os.path.join(out, "Foo-Bold.ttf"), "Foo", "Bold", {ord("A"): (1, 9, 9, 12)}, bold=True)
    build(os.path.join(out, "Bar-Regular.ttf"), "Bar", "Regular", {0xE9: (1, 9, 9, 11), ord("A"): (1, 5, 5, 7)})
    with open(os.path.join(out, "fonts.conf"), "w") as conf:
        conf.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n')
        conf.write("  <dir>%s</dir>\n  <cachedir>%s</cachedir>\n" % (out, os.path.join(out, "cache")))
        conf.write("</fontconfig>\n")


if __name__ == "__main__":
    main()
