# Test signals for the loudness meter, written as interleaved stereo float32 (little-endian,
# no header) to the named file:  loudness_signals.py NAME RATE OUT
#   sine997      a full-scale 997 Hz sine on both channels, 6 s
#   sine997left  the same on the left channel only
#   tone23       a 1 kHz sine at -23 dBFS on both channels, 8 s
#   steps        1 kHz at -20, then -30, then -40 dBFS, 4 s each (the gates' work)
#   silenceTone  6 s of digital silence, then 6 s of 1 kHz at -23 dBFS
#   bandNoise    white noise low-passed at a fifth of the rate, peaks near full scale, 6 s
# and the signals whose true peaks lie between their samples, 6 s each:
#   quarter45    a full-scale sine at a quarter of the rate, phased 45° (its samples at ±0.707)
#   noise16k     white noise low-passed at 16 kHz, its largest sample at full scale
#   clicks       three-sample clicks (+0.9, -1, +0.9) of either sign four times a second
#   music        a mix of plucked chords with harmonics to 16 kHz, a kick and a snare
#   clipped      the music 4 dB louder, hard-clipped at full scale (a loud master)
# Pink noise comes from sox (see the test).
import sys
import numpy as np
from scipy import signal

name, rate, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]


def tone(freq, dbfs, seconds):
    t = np.arange(int(round(seconds * rate))) / rate
    return 10 ** (dbfs / 20) * np.sin(2 * np.pi * freq * t)


if name == "sine997":
    left = right = tone(997, 0, 6)
elif name == "sine997left":
    left = tone(997, 0, 6)
    right = np.zeros_like(left)
elif name == "tone23":
    left = right = tone(1000, -23, 8)
elif name == "steps":
    left = right = np.concatenate([tone(1000, -20, 4), tone(1000, -30, 4), tone(1000, -40, 4)])
elif name == "silenceTone":
    left = right = np.concatenate([np.zeros(6 * rate), tone(1000, -23, 6)])
elif name == "bandNoise":
    rng = np.random.default_rng(3)
    sos = signal.butter(8, rate / 5, fs=rate, output="sos")
    left, right = (signal.sosfilt(sos, rng.standard_normal(6 * rate)) for _ in range(2))
    scale = 0.95 / max(np.abs(left).max(), np.abs(right).max())
    left, right = left * scale, right * scale
elif name == "quarter45":
    left = right = np.sin(2 * np.pi * np.arange(6 * rate) / 4 + np.pi / 4)
elif name == "noise16k":
    rng = np.random.default_rng(5)
    sos = signal.butter(10, 16000, fs=rate, output="sos")
    left, right = (signal.sosfilt(sos, rng.standard_normal(6 * rate)) for _ in range(2))
    scale = 1 / max(np.abs(left).max(), np.abs(right).max())
    left, right = left * scale, right * scale
elif name == "clicks":
    rng = np.random.default_rng(7)
    left = 0.001 * rng.standard_normal(6 * rate)
    for at in range(rate // 10, 6 * rate - 3, rate // 4):
        left[at : at + 3] += rng.choice([-1, 1]) * np.array([0.9, -1.0, 0.9])
    right = left[::-1].copy()
elif name in ("music", "clipped"):
    rng = np.random.default_rng(9)
    n = 6 * rate
    mix = np.zeros(n)
    for start in range(0, n, rate // 2):
        t = np.arange(min(rate // 2, n - start)) / rate
        for f0 in (110.0, 138.6, 164.8, 220.0):
            k = np.arange(1, int(16000 / f0) + 1)
            phases = rng.uniform(0, 2 * np.pi, len(k))
            mix[start : start + len(t)] += (0.2 / k) @ np.sin(2 * np.pi * f0 * np.outer(k, t) + phases[:, None]) * np.exp(-2.5 * t)
    t = np.arange(int(0.2 * rate)) / rate
    kick = np.sin(2 * np.pi * 55 * t) * np.exp(-20 * t)
    t = np.arange(int(0.15 * rate)) / rate
    snare = signal.sosfilt(signal.butter(4, [200, 12000], "band", fs=rate, output="sos"), rng.standard_normal(len(t)))
    snare *= np.exp(-30 * t)
    for at in range(0, n - rate // 2, rate // 2):
        mix[at : at + len(kick)] += 0.8 * kick
        mix[at + rate // 4 : at + rate // 4 + len(snare)] += 0.3 * snare
    mix /= np.abs(mix).max()
    left = mix * 0.9 if name == "music" else np.clip(mix * 10 ** (4 / 20), -1, 1)
    right = np.roll(left, rate // 8)
else:
    sys.exit("unknown signal " + name)
np.column_stack([left, right]).astype("<f4").tofile(out)
