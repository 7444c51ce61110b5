#!/usr/bin/env python3
"""Writes the game's generated sound sources, Content/Audio/*.wav: short synthesised tones,
chirps and noise bursts for the effects and a few seconds of simple looping tunes for the music.
Every sample is made here (standard library only, fixed random seed), so a rerun writes the same
bytes. Mono, 16-bit; effects at 22050 Hz, the music at 11025 Hz (plain tones need no more, and it
halves the largest files).

Rerun after changing a sound, from the repository root:
    python3 Tools/SoundSources/make_sound_sources.py
then rebuild the player data (the MirelData target) and commit the changed WAV files.
"""

import math
import os
import random
import struct
import wave

EFFECT_RATE = 22050
MUSIC_RATE = 11025
RATE = EFFECT_RATE
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Content", "Audio")


def envelope(i, n, attack, release):
    """Linear attack and release, in samples, so that no sound starts or stops with a click."""
    a = min(1.0, i / attack) if attack > 0 else 1.0
    r = min(1.0, (n - 1 - i) / release) if release > 0 else 1.0
    return max(0.0, min(a, r))


def tone(seconds, f0, f1=None, shape="sine", decay=0.0, attack=0.005, release=0.02, amp=0.6):
    """A tone gliding from f0 to f1 Hz (a chirp when they differ), with an exponential decay."""
    f1 = f0 if f1 is None else f1
    n = int(seconds * RATE)
    phase = 0.0
    out = []
    for i in range(n):
        t = i / n
        phase += 2.0 * math.pi * (f0 + (f1 - f0) * t) / RATE
        if shape == "square":
            s = 1.0 if math.sin(phase) >= 0 else -1.0
            s *= 0.5
        elif shape == "triangle":
            s = 2.0 / math.pi * math.asin(math.sin(phase))
        else:
            s = math.sin(phase)
        out.append(amp * s * math.exp(-decay * i / RATE) * envelope(i, n, attack * RATE, release * RATE))
    return out


def noise(seconds, rng, decay=8.0, smooth=0.0, attack=0.002, release=0.02, amp=0.6):
    """A noise burst; smooth (0..1) low-passes it, so that a thud sounds duller than a crack."""
    n = int(seconds * RATE)
    last = 0.0
    out = []
    for i in range(n):
        last = smooth * last + (1.0 - smooth) * rng.uniform(-1.0, 1.0)
        out.append(amp * last * math.exp(-decay * i / RATE) * envelope(i, n, attack * RATE, release * RATE))
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def then(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def note(name):
    """Frequency of a note such as "A4" or "C#5"."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = steps[name[0]] + (1 if "#" in name else 0)
    octave = int(name[-1])
    return 440.0 * 2.0 ** ((semis + 12 * (octave - 4)) / 12.0)


def tune(bpm, melody, bass, lead_shape="triangle"):
    """A loop: one melody note and one bass note per beat, each decaying inside its beat, so that the
    loop's end meets its start without a jump."""
    beat = 60.0 / bpm
    lead = then(*[tone(beat, note(m), shape=lead_shape, decay=3.0, release=0.03, amp=0.3) if m else silence(beat)
                  for m in melody])
    low = then(*[tone(beat, note(b), shape="sine", decay=1.5, release=0.03, amp=0.25) for b in bass])
    return mix(lead, low)


def write(name, samples, rate=EFFECT_RATE):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.9 / peak if peak > 0.9 else 1.0
    frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s * scale)) * 32767)) for s in samples)
    with wave.open(os.path.join(OUT, name + ".wav"), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(frames)


def main():
    rng = random.Random(20240611)
    os.makedirs(OUT, exist_ok=True)
    effects = {
        # Building: a short rising blip to place, a falling buzz to refuse, a soft pop to remove.
        "BuildLink": tone(0.12, 660, 990, decay=12.0),
        "BuildError": tone(0.25, 220, 160, shape="square", decay=6.0, amp=0.4),
        "DeletePart": mix(tone(0.15, 520, 260, decay=14.0), noise(0.08, rng, decay=40.0, smooth=0.6, amp=0.2)),
        # The interface: a short tick for a control's click.
        "UIClick": tone(0.06, 1400, 1000, shape="triangle", decay=45.0, attack=0.001, release=0.01, amp=0.5),
        # The bridge under load: dull knocks for impacts, a crack and a falling twang for a break.
        "BridgeJointImpact": mix(noise(0.2, rng, decay=25.0, smooth=0.85), tone(0.2, 110, 80, decay=20.0, amp=0.4)),
        "BridgeLinkImpact": mix(noise(0.18, rng, decay=28.0, smooth=0.75), tone(0.18, 180, 140, decay=22.0, amp=0.3)),
        "BridgeLinkBreak": mix(noise(0.35, rng, decay=12.0, smooth=0.2, amp=0.7),
                               tone(0.35, 900, 300, shape="triangle", decay=8.0, amp=0.35)),
        # Vehicles: the engine starting (a sputter rising into a hum), its steady hum as a loop, a
        # bump when landing, a crunch when crashing, a blast for an explosion.
        "VehicleEngineStart": mix(tone(0.8, 40, 95, shape="square", release=0.1, amp=0.35),
                                  noise(0.8, rng, decay=3.0, smooth=0.9, amp=0.25)),
        "VehicleEngineLoop": tone(1.0, 95, shape="square", attack=0.0, release=0.0, amp=1.6),
        "VehicleLanding": mix(noise(0.25, rng, decay=18.0, smooth=0.9), tone(0.25, 70, 50, decay=15.0, amp=0.5)),
        "VehicleCrash": then(noise(0.15, rng, decay=10.0, smooth=0.4), noise(0.3, rng, decay=10.0, smooth=0.6)),
        "VehicleExplosion": noise(1.0, rng, decay=4.0, smooth=0.92, amp=0.9),
        # Results: an arpeggio up for a win, down for a fail; ticks while the figures count up.
        "LevelWon": then(*[tone(0.14, note(n), shape="triangle", decay=4.0) for n in ("C5", "E5", "G5")],
                         tone(0.5, note("C6"), shape="triangle", decay=3.0)),
        "LevelFailed": then(*[tone(0.2, note(n), shape="triangle", decay=3.0) for n in ("G4", "E4", "C4")],
                            tone(0.5, note("C3"), shape="square", decay=4.0, amp=0.3)),
        "ResultCounting": tone(0.04, 1760, decay=30.0, release=0.005, amp=0.4),
        "ResultFigureDone": tone(0.2, 1320, decay=10.0),
        "ResultNewBest": then(tone(0.1, note("E6"), decay=6.0), tone(0.3, note("A6"), decay=5.0)),
        # The level's extra effect (the speed gauge's): a bright upward sweep.
        "LevelEffect": tone(0.4, 400, 1600, shape="triangle", decay=3.0, amp=0.4),
        # Something falling into the water: a deep plunge under a spray of hiss.
        "WaterSplash": mix(noise(0.6, rng, decay=6.0, smooth=0.5, amp=0.7), tone(0.3, 180, 60, decay=10.0, amp=0.4)),
    }
    for name, samples in effects.items():
        write(name, samples)
    # The synthesis functions read the module's rate.
    global RATE
    RATE = MUSIC_RATE
    music = {
        "MusicBuilding1": tune(96, ["C4", "E4", "G4", "E4", "A4", "G4", "E4", None],
                               ["C3", "C3", "G2", "G2", "A2", "A2", "G2", "G2"]),
        "MusicBuilding2": tune(88, ["D4", "F4", "A4", "F4", "G4", "E4", "C4", None],
                               ["D3", "D3", "A2", "A2", "G2", "G2", "C3", "C3"]),
        "MusicDriving1": tune(132, ["G4", "G4", "B4", "D5", "C5", "B4", "A4", "B4"] * 2,
                              ["G2", "G2", "G2", "G2", "C3", "C3", "D3", "D3"] * 2, lead_shape="square"),
        "MusicDriving2": tune(140, ["A4", "C5", "E5", "C5", "D5", "B4", "G4", "B4"] * 2,
                              ["A2", "A2", "E2", "E2", "D3", "D3", "G2", "G2"] * 2, lead_shape="square"),
    }
    for name, samples in music.items():
        write(name, samples, MUSIC_RATE)


if __name__ == "__main__":
    main()
