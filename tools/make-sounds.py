#!/usr/bin/env python3
"""Makes Pailtap's sounds from scratch: the farm music loop, the button click, the cow's moo and the milk stream.

Plain Python 3 (wave, math, struct, random) and a fixed seed, so every run writes the same files:
  assets/audio/music/farm_loop.wav  cheerful hoedown loop, banjo-like plucks over boom-chick bass
  assets/audio/fx/click.wav         short wooden UI tick
  assets/audio/fx/cow.wav           a low, friendly moo
  assets/audio/fx/milk.wav          milk squirting into a pail, one second that loops
All 22050 Hz, mono, 16-bit. Run from anywhere: python3 tools/make-sounds.py [OUTPUT_ROOT]
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050
TAU = 2 * math.pi


def write_wav(path, samples, peak=0.85):
    """Scales to the given peak and writes 16-bit mono."""
    top = max(1e-9, max(abs(s) for s in samples))
    gain = peak / top
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s * gain)) * 32767))) for s in samples))
    print(f"{path}: {len(samples) / RATE:.2f} s, {os.path.getsize(path)} bytes")


def midi_hz(note):
    return 440.0 * 2 ** ((note - 69) / 12.0)


class Biquad:
    """RBJ band-pass / low-pass / high-pass; coefficients can be retuned while running."""

    def __init__(self, kind, freq, q):
        self.kind = kind
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0
        self.tune(freq, q)

    def tune(self, freq, q):
        w = TAU * freq / RATE
        alpha = math.sin(w) / (2 * q)
        c = math.cos(w)
        if self.kind == "band":
            b0, b1, b2 = alpha, 0.0, -alpha
        elif self.kind == "low":
            b0, b1, b2 = (1 - c) / 2, 1 - c, (1 - c) / 2
        else:
            b0, b1, b2 = (1 + c) / 2, -(1 + c), (1 + c) / 2
        a0 = 1 + alpha
        self.b0, self.b1, self.b2 = b0 / a0, b1 / a0, b2 / a0
        self.a1, self.a2 = -2 * c / a0, (1 - alpha) / a0

    def __call__(self, x):
        y = self.b0 * x + self.b1 * self.x1 + self.b2 * self.x2 - self.a1 * self.y1 - self.a2 * self.y2
        self.x2, self.x1, self.y2, self.y1 = self.x1, x, self.y1, y
        return y


# ---------------------------------------------------------------------------------------------
# Music: 8 bars of 4/4, every note mixed into a ring buffer so tails wrap round and the loop is seamless.

BEAT = 7500                     # samples per beat: 176.4 bpm, 32 beats = 10.88 s
BARS = 8
EIGHTH = BEAT // 2

CHORDS = ["G", "G", "C", "G", "C", "G", "D", "D"]
CHORD_NOTES = {"G": (55, 59, 62), "C": (55, 60, 64), "D": (54, 57, 62)}
BASS = {"G": (43, 38), "C": (48, 43), "D": (38, 45)}
HOLD = "-"
MELODY = [
    [74, None, 71, 74, 79, HOLD, 74, 71],
    [72, 71, 69, 67, 71, HOLD, 74, HOLD],
    [76, HOLD, 72, 76, 79, HOLD, 76, 72],
    [74, HOLD, 71, 67, 71, 74, 72, 71],
    [72, 74, 76, 72, 79, HOLD, 76, HOLD],
    [74, 71, 67, 71, 74, HOLD, 79, HOLD],
    [78, HOLD, 76, 74, 72, 71, 69, HOLD],
    [66, 69, 72, 69, 78, HOLD, 74, 71],
]


def add_ring(ring, start, samples, gain=1.0):
    n = len(ring)
    for i, s in enumerate(samples):
        ring[(start + i) % n] += s * gain


def pluck(rng, freq, seconds, brightness=0.5, decay=0.996):
    """Karplus-Strong string: a burst of noise circulating through an averaging delay line."""
    # The loop delays by the line, half a sample for the averaging and a fraction for an all-pass;
    # without the fraction, whole-sample lines put the high notes up to a quarter tone out of tune.
    delay = RATE / freq - 0.5
    period = max(2, int(delay - 0.1))
    frac = delay - period
    coef = (1 - frac) / (1 + frac)
    line = [rng.uniform(-1, 1) for _ in range(period)]
    # soften the excitation a little so the attack is round rather than scratchy
    for i in range(1, period):
        line[i] = line[i] * brightness + line[i - 1] * (1 - brightness)
    out = []
    idx = 0
    last = ap_in = ap_out = 0.0
    total = int(seconds * RATE)
    for _ in range(total):
        a = line[idx]
        avg = (a + last) * 0.5
        last = a
        ap_out = coef * avg + ap_in - coef * ap_out
        ap_in = avg
        line[idx] = ap_out * decay
        out.append(a)
        idx = (idx + 1) % period
    fade = min(400, total)
    for i in range(fade):
        out[total - fade + i] *= 1 - i / fade
    return out


def bass_note(freq, seconds):
    total = int(seconds * RATE)
    out = []
    for i in range(total):
        t = i / RATE
        env = min(1.0, t / 0.006) * math.exp(-t * 3.2)
        out.append(env * (math.sin(TAU * freq * t) + 0.35 * math.sin(2 * TAU * freq * t) + 0.12 * math.sin(3 * TAU * freq * t)))
    return out


def kick(seconds=0.18):
    out = []
    phase = 0.0
    for i in range(int(seconds * RATE)):
        t = i / RATE
        f = 48 + 90 * math.exp(-t * 40)
        phase += TAU * f / RATE
        out.append(math.sin(phase) * math.exp(-t * 22))
    return out


def snare(rng, seconds=0.14):
    hp = Biquad("band", 2200, 0.7)
    out = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        out.append(hp(rng.uniform(-1, 1)) * math.exp(-t * 30) + 0.3 * math.sin(TAU * 190 * t) * math.exp(-t * 40))
    return out


def shaker(rng, seconds=0.05):
    hp = Biquad("high", 6000, 0.7)
    return [hp(rng.uniform(-1, 1)) * math.exp(-(i / RATE) * 70) for i in range(int(seconds * RATE))]


def make_music(rng):
    ring = [0.0] * (BEAT * 4 * BARS)
    for bar, chord in enumerate(CHORDS):
        bar_start = bar * 4 * BEAT
        # boom-chick: bass on 1 and 3, a short strummed chord on 2 and 4
        root, fifth = BASS[chord]
        add_ring(ring, bar_start, bass_note(midi_hz(root), 0.66), 0.36)
        add_ring(ring, bar_start + 2 * BEAT, bass_note(midi_hz(fifth), 0.66), 0.32)
        for beat in (1, 3):
            for k, note in enumerate(CHORD_NOTES[chord]):
                add_ring(ring, bar_start + beat * BEAT + k * 90, pluck(rng, midi_hz(note), 0.22, 0.6, 0.985), 0.2)
        # melody in eighths; a held slot lengthens the note before it
        notes = MELODY[bar]
        for slot, note in enumerate(notes):
            if note is None or note == HOLD:
                continue
            length = 1
            while slot + length < len(notes) and notes[slot + length] == HOLD:
                length += 1
            add_ring(ring, bar_start + slot * EIGHTH, pluck(rng, midi_hz(note), 0.12 + 0.2 * length, 0.55, 0.997), 0.55)
            # a quiet octave-down double gives the banjo line some body
            add_ring(ring, bar_start + slot * EIGHTH + 40, pluck(rng, midi_hz(note - 12), 0.1 + 0.2 * length, 0.4, 0.995), 0.12)
        # light percussion
        for beat in range(4):
            if beat in (0, 2):
                add_ring(ring, bar_start + beat * BEAT, kick(), 0.3)
            else:
                add_ring(ring, bar_start + beat * BEAT, snare(rng), 0.18)
        for e in range(8):
            add_ring(ring, bar_start + e * EIGHTH, shaker(rng), 0.10 if e % 2 else 0.05)
    # gentle soft clip keeps the peaks round
    return [math.tanh(1.4 * s) for s in ring]


# ---------------------------------------------------------------------------------------------


def make_click(rng):
    out = []
    phase = 0.0
    for i in range(int(0.05 * RATE)):
        t = i / RATE
        f = 900 + 1300 * math.exp(-t * 120)
        phase += TAU * f / RATE
        tone = math.sin(phase) * math.exp(-t * 110)
        tick = rng.uniform(-1, 1) * math.exp(-t * 900) * 0.4
        out.append(tone + tick)
    return out


def saw_blep(phase, dt):
    """Band-limited sawtooth sample (polyBLEP) for phase in [0, 1)."""
    value = 2 * phase - 1
    if phase < dt:
        x = phase / dt
        value -= x + x - x * x - 1
    elif phase > 1 - dt:
        x = (phase - 1) / dt
        value -= x * x + x + x + 1
    return value


def make_moo(rng):
    seconds = 1.25
    total = int(seconds * RATE)
    # formant filters: the mouth opens from a closed "mm" to a round "oo" and closes again
    f1 = Biquad("band", 300, 4)
    f2 = Biquad("band", 700, 5)
    body = Biquad("low", 500, 0.7)
    out = []
    phase = 0.0
    for i in range(total):
        t = i / RATE
        x = t / seconds
        # pitch: a quick lift into a long "oo" that sags at the end, with a little wobble
        pitch = 86 + 38 * (1 - math.exp(-t / 0.08)) - 32 * max(0.0, (x - 0.5) / 0.5) ** 1.5
        pitch *= 1 + 0.015 * math.sin(TAU * 5.5 * t)
        dt = pitch / RATE
        phase = (phase + dt) % 1.0
        src = saw_blep(phase, dt) + 0.03 * rng.uniform(-1, 1)
        opening = math.sin(math.pi * min(1.0, max(0.0, (x - 0.08) / 0.8)))
        if i % 64 == 0:
            f1.tune(280 + 260 * opening, 3.5)
            f2.tune(650 + 350 * opening, 5)
            body.tune(350 + 900 * opening, 0.7)
        voice = 1.2 * f1(src) + 0.7 * opening * f2(src) + 0.5 * body(src)
        env = min(1.0, t / 0.09) * min(1.0, (seconds - t) / 0.35)
        out.append(voice * env)
    return out


def make_milk(rng):
    total = RATE  # exactly one second, looped by the game while the milk flows
    noise = [rng.uniform(-1, 1) for _ in range(total)]
    hiss = Biquad("band", 3200, 0.9)
    slosh = Biquad("band", 900, 2.0)
    out = [0.0] * total
    # filter the ring twice and keep the second pass, so the filters' state at the seam is continuous
    for sweep in range(2):
        for i in range(total):
            t = i / total
            # four squirts a second, never fully silent: a stream with pulses in it
            pulse = 0.45 + 0.55 * (0.5 + 0.5 * math.cos(TAU * 4 * t)) ** 3
            v = hiss(noise[i]) * pulse * 0.9 + slosh(noise[i]) * (0.35 + 0.25 * pulse)
            if sweep == 1:
                out[i] = v
    # little splashes: rising sine chirps wrapped round the ring
    for _ in range(9):
        start = rng.randrange(total)
        f0 = rng.uniform(350, 600)
        length = int(rng.uniform(0.02, 0.04) * RATE)
        phase = 0.0
        for k in range(length):
            tt = k / RATE
            phase += TAU * f0 * (1 + 6 * tt / (length / RATE) * 0.3) / RATE
            out[(start + k) % total] += 0.5 * math.sin(phase) * math.exp(-tt * 90)
    return out


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
    root = os.path.normpath(root)
    rng = random.Random(20240611)
    write_wav(os.path.join(root, "audio", "music", "farm_loop.wav"), make_music(rng), 0.8)
    write_wav(os.path.join(root, "audio", "fx", "click.wav"), make_click(rng), 0.8)
    write_wav(os.path.join(root, "audio", "fx", "cow.wav"), make_moo(rng), 0.85)
    write_wav(os.path.join(root, "audio", "fx", "milk.wav"), make_milk(rng), 0.6)


if __name__ == "__main__":
    main()
