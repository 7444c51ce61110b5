#!/usr/bin/env python3
"""Writes the modelling kit's named-colour table, Kits/MeshModelling/ColorNameTable.h: 1166 rows of
a distinct two-word name and an sRGB triple in hundredths. The names pair the kit's own adjectives
and nouns; the triples are drawn by a fixed xorshift generator, so a rerun writes the same bytes.

The table's shape is fixed here: 1026 distinct triples, 116 of which recur (98 under two names, 13
under three, 4 under four, 1 under five); black first at row 74 and again at row 880; pure blue,
red, white and yellow only at rows 83, 866, 1138 and 1153; rows 0, 1, 2 and 1165 hold four chosen
triples that occur nowhere else.

Rerun from the repository root after changing a word or a fixed row:
    python3 Tools/ColorNames/make_color_name_table.py
and commit the header; --check only compares (exit status 1 when the header differs).
"""

import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Kits", "MeshModelling", "ColorNameTable.h")

ROWS = 1166
DISTINCT = 1026
# How many recurring triples occur under 2, 3, 4 and 5 names (black is one of the twos).
RECURRING = {2: 98, 3: 13, 4: 4, 5: 1}

ADJECTIVES = (
    "Misty Silver Cinder Shadow Brisk Copper Royal Plain Harbour Late Wood Tidal Deep Marsh Old Ember Golden "
    "Foggy Rocky Smoky Lunar Iron Pale Moss Ashen Desert Quiet Winter Velvet Sunny Lake Island Hazy Meadow Ocean "
    "Ivory Timber Frosty Amber Bright Sky Pine Noon Early Hidden Glacier Dawn Burnt Storm Sandy Fern Warm Muted "
    "Light Lichen Cedar Slate Granite Stone Coral Summer Calm Rain Rustic Autumn Field Gentle Twilight Faded River "
    "Silent Forest Crisp Candle Wild Soft Dusty Spring Dusky Clear Cloud Jade Valley Pebble Maple Honey"
).split()
NOUNS = (
    "Clay Bloom Ash Wave Brook Hill Dust Plum Creek Shale Sage Dune Grass Reed Berry Stream Sand Marble Ochre Moor "
    "Flint Pond Willow Heath Ice Flame Canyon Rose Kelp Smoke Frost Rust Spruce Ridge Cove Mist Shore Leaf Grove "
    "Glade Cliff Brick Haze Peak Coast Tide Field Quartz Steel Glow Bay Petal"
).split()

BLACK = (0, 0, 0)
# Row: (name, triple); the name None takes the next generated name.
FIXED = {
    0: (None, (69, 75, 10)),
    1: (None, (49, 73, 91)),
    2: (None, (79, 100, 90)),
    74: ("Black", BLACK),
    83: ("Blue", (0, 0, 100)),
    866: ("Red", (100, 0, 0)),
    880: ("Coal Black", BLACK),
    1138: ("White", (100, 100, 100)),
    1153: ("Yellow", (100, 100, 0)),
    1165: (None, (22, 65, 56)),
}


class XorShift32:
    """Marsaglia's xorshift: the same numbers on every Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x

    def below(self, n):
        return self.next() % n

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = self.below(i + 1)
            items[i], items[j] = items[j], items[i]


def build_rows():
    rng = XorShift32(0x4D4D4B31)
    fixed_triples = {triple for _, triple in FIXED.values()}

    # The drawn triples, distinct from each other and from the fixed ones.
    drawn = []
    seen = set(fixed_triples)
    while len(drawn) < DISTINCT - len(fixed_triples):
        triple = (rng.below(101), rng.below(101), rng.below(101))
        if triple not in seen:
            seen.add(triple)
            drawn.append(triple)

    # Black's second row is fixed; the other recurring triples are drawn ones.
    counts = dict(RECURRING)
    counts[2] -= 1
    extra = []
    at = 0
    for times in sorted(counts):
        for _ in range(counts[times]):
            extra += [drawn[at]] * (times - 1)
            at += 1
    entries = drawn + extra
    rng.shuffle(entries)

    names = [a + " " + n for a in ADJECTIVES for n in NOUNS]
    rng.shuffle(names)
    taken = {name for name, _ in FIXED.values() if name}
    names = [name for name in names if name not in taken]

    rows = []
    free = iter(entries)
    next_name = iter(names)
    for i in range(ROWS):
        name, triple = FIXED.get(i, (None, None))
        rows.append((name or next(next_name), triple or next(free)))
    assert next(free, None) is None
    return rows


def check_shape(rows):
    assert len(rows) == ROWS
    assert len({name for name, _ in rows}) == ROWS, "names repeat"
    occurrences = {}
    for i, (_, triple) in enumerate(rows):
        occurrences.setdefault(triple, []).append(i)
    assert len(occurrences) == DISTINCT
    recurring = {}
    for places in occurrences.values():
        if len(places) > 1:
            recurring[len(places)] = recurring.get(len(places), 0) + 1
    assert recurring == RECURRING, recurring
    for row, (_, triple) in FIXED.items():
        first = occurrences[triple][0]
        assert first == (74 if triple == BLACK else row), (row, triple, occurrences[triple])
    assert occurrences[BLACK] == [74, 880]


def render(rows):
    lines = [
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "// The kit's own named colours: 1166 rows of a distinct name and an sRGB triple in hundredths, in",
        "// the order the colour library enters them. Some triples recur under other names; black comes",
        "// first at row 74. Read only by ColorConversion.cpp. Written by",
        "// Tools/ColorNames/make_color_name_table.py; rerun it rather than editing the rows.",
        "namespace Kits::MeshModelling",
        "{",
        "struct NamedColorRow",
        "{",
        "    const char* name;",
        "    uint8_t r;",
        "    uint8_t g;",
        "    uint8_t b;",
        "};",
        "",
        "inline constexpr NamedColorRow kNamedColorRows[] = {",
    ]
    for name, (r, g, b) in rows:
        lines.append('    {"%s", %d, %d, %d},' % (name, r, g, b))
    lines += [
        "};",
        "static_assert(sizeof(kNamedColorRows) / sizeof(kNamedColorRows[0]) == %d);" % ROWS,
        "} // namespace Kits::MeshModelling",
        "",
    ]
    return "\n".join(lines)


def main():
    rows = build_rows()
    check_shape(rows)
    text = render(rows)
    if "--check" in sys.argv[1:]:
        with open(OUT, encoding="utf-8") as f:
            same = f.read() == text
        print("ColorNameTable.h is " + ("up to date" if same else "out of date: rerun the generator"))
        return 0 if same else 1
    with open(OUT, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
