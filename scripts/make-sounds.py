#!/usr/bin/env python3
"""Synthesises the volume feedback sounds into Audio/sounds/ (mono, 16 bit,
22.05 kHz WAV). The files are committed; run this only to change them."""
import math
import random
import struct
import wave
from pathlib import Path

RATE = 22050
OUT = Path(__file__).resolve().parent.parent / "Audio" / "sounds"


def tone(freqs, seconds, decay=8.0, attack=0.004, noise=0.0, glide=0.0, seed=1):
    rnd = random.Random(seed)
    out = []
    n = int(RATE * seconds)
    phases = [0.0] * len(freqs)
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-decay * t)
        s = 0.0
        for k, f in enumerate(freqs):
            phases[k] += 2 * math.pi * f * (1 + glide * t) / RATE
            s += math.sin(phases[k]) / (k + 1)
        s = s / sum(1 / (k + 1) for k in range(len(freqs)))
        s = (1 - noise) * s + noise * (rnd.random() * 2 - 1)
        out.append(env * s)
    return out


def concat(*parts, gap=0.0):
    out = []
    for p in parts:
        out += p + [0.0] * int(RATE * gap)
    return out


def write(name, samples, level=0.6):
    peak = max(1e-9, max(abs(s) for s in samples))
    frames = b"".join(struct.pack("<h", int(32767 * level * s / peak)) for s in samples)
    with wave.open(str(OUT / (name + ".wav")), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


SOUNDS = {
    "volume": tone([1200, 2400], 0.09, decay=45),
    "Basso": tone([98, 196, 294], 0.45, decay=7),
    "Blow": tone([300], 0.4, decay=6, noise=0.85, attack=0.06),
    "Bottle": tone([440, 880], 0.35, decay=9, attack=0.02),
    "Frog": concat(tone([180, 360, 540], 0.09, decay=20), tone([160, 320, 480], 0.12, decay=18), gap=0.02),
    "Funk": tone([220, 330, 440], 0.3, decay=10, glide=-0.8),
    "Glass": tone([1760, 3520, 5280], 0.5, decay=7),
    "Hero": concat(tone([523], 0.1, decay=10), tone([659], 0.1, decay=10), tone([784], 0.3, decay=6)),
    "Morse": concat(tone([880], 0.06, decay=1), tone([880], 0.06, decay=1), tone([880], 0.16, decay=1), gap=0.05),
    "Ping": tone([1320, 2640], 0.4, decay=9),
    "Pop": tone([600], 0.06, decay=60, glide=-3),
    "Purr": tone([90, 180], 0.4, decay=5, noise=0.4, attack=0.03),
    "Sosumi": concat(tone([740, 1480], 0.08, decay=25), tone([988, 1976], 0.2, decay=12), gap=0.03),
    "Submarine": tone([392, 784], 0.6, decay=4, attack=0.05),
    "Tink": tone([2800, 5600], 0.12, decay=35),
}

if __name__ == "__main__":
    OUT.mkdir(parents=True, exist_ok=True)
    for name, samples in SOUNDS.items():
        write(name, samples)
    print(f"wrote {len(SOUNDS)} sounds to {OUT}")
