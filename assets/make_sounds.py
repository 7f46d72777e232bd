#!/usr/bin/env python3
"""Makes the two feedback sounds, atari.wav (correct) and hazure.wav (wrong).

Both are mono 16-bit PCM at 22050 Hz, about half a second long, and come out byte for byte
the same on every run, so the committed files can be checked against this script:
    python3 assets/make_sounds.py assets
"""
import math
import struct
import sys
import wave

RATE = 22050


def chime():
    # Two bell-like notes, the second a fifth above the first: a bright "ding-dong" upwards.
    notes = [(0.00, 1046.50), (0.16, 1567.98)]  # C6, then G6
    length = int(RATE * 0.55)
    out = [0.0] * length
    for start, freq in notes:
        first = int(start * RATE)
        for i in range(first, length):
            t = (i - first) / RATE
            attack = min(1.0, t / 0.004)
            decay = math.exp(-t * 7.0)
            # A little of the octave above gives the bell its shine.
            tone = math.sin(2 * math.pi * freq * t) + 0.35 * math.sin(2 * math.pi * 2 * freq * t)
            out[i] += 0.42 * attack * decay * tone
    return out


def buzz():
    # A low, slightly rough buzz: two detuned sawtooth waves, cut off sharply.
    length = int(RATE * 0.45)
    out = []
    for i in range(length):
        t = i / RATE
        saw = ((t * 110.0) % 1.0) * 2 - 1 + ((t * 113.0) % 1.0) * 2 - 1
        envelope = min(1.0, t / 0.01) * min(1.0, (length - i) / (RATE * 0.03))
        out.append(0.3 * envelope * saw)
    return out


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        peak = 32767
        w.writeframes(b"".join(struct.pack("<h", max(-peak, min(peak, round(s * peak)))) for s in samples))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    write(f"{folder}/atari.wav", chime())
    write(f"{folder}/hazure.wav", buzz())


if __name__ == "__main__":
    main()
