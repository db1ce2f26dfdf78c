"""The active regions of a sound file, transcribed in numpy from the rule: 30 ms windows of the
mid signal's mean square in dB; the 95th percentile of the levels above -70 dB; windows at
most 6 + 3 x sensitivity dB below it (6 for a negative sensitivity, never below -60 dB);
merged across gaps of up to 0.4 s; regions shorter than 0.12 s dropped.

    python3 activity_check.py make FILE     writes the burst file with sox (repeatable noise)
    python3 activity_check.py regions FILE SENSITIVITY...
        prints one line per sensitivity: its regions' starts and ends, in seconds
"""
import subprocess
import sys
import wave

import numpy as np


def make(path):
    parts = []

    def part(name, *synth):
        parts.append(f"{path}.{name}.wav")
        subprocess.run(["sox", "-R", "-n", "-r", "48000", "-c", "2", "-b", "16", parts[-1], *synth], check=True)

    part("a", "trim", "0", "0.6")
    part("b", "synth", "0.5", "sine", "440", "vol", "0.5")
    part("c", "trim", "0", "0.3")  # a gap the merge closes
    part("d", "synth", "0.2", "whitenoise", "vol", "0.3")
    part("e", "trim", "0", "1.0")
    part("f", "synth", "0.09", "sine", "1000", "vol", "0.5")  # too short to keep
    part("g", "trim", "0", "0.8")
    part("h", "synth", "0.6", "sine", "300", "vol", "0.05")  # 20 dB down: heard when sensitive
    part("i", "trim", "0", "0.7")
    part("j", "synth", "0.45", "pinknoise", "vol", "0.2")
    part("k", "trim", "0", "0.5")
    joined = f"{path}.joined.wav"
    subprocess.run(["sox", "-R", *parts, joined], check=True)
    # A floor of faint noise under everything, as a real room has.
    length = subprocess.run(["soxi", "-D", joined], check=True, capture_output=True, text=True).stdout.strip()
    floor = f"{path}.floor.wav"
    subprocess.run(["sox", "-R", "-n", "-r", "48000", "-c", "2", "-b", "16", floor, "synth", length, "whitenoise",
                    "vol", "0.0005"], check=True)
    subprocess.run(["sox", "-R", "-m", "-v", "1", joined, "-v", "1", floor, path], check=True)


def regions(path, sensitivity):
    with wave.open(path) as w:
        rate = w.getframerate()
        samples = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, 2) / 32768.0
    mid = (samples[:, 0] + samples[:, 1]) / 2
    window = max(1, int(np.floor(rate * 0.03 + 0.5)))
    count = len(mid) // window
    levels = 10 * np.log10((mid[:count * window].reshape(count, window) ** 2).mean(axis=1) + 1e-12)
    loud = np.sort(levels[levels > -70])
    if len(loud) == 0:
        return []
    p = loud[int(np.floor((len(loud) - 1) * 0.95))]
    threshold = max(p - (6 if sensitivity < 0 else 6 + 3 * min(sensitivity, 10)), -60)
    seconds = window / rate
    merged = []
    for i in np.nonzero(levels >= threshold)[0]:
        start, end = i * seconds, (i + 1) * seconds
        if merged and start <= merged[-1][1] + 0.4:
            merged[-1][1] = max(merged[-1][1], end)
        else:
            merged.append([start, end])
    return [r for r in merged if r[1] - r[0] >= 0.12]


if sys.argv[1] == "make":
    make(sys.argv[2])
else:
    for s in sys.argv[3:]:
        print(" ".join(f"{v:.9f}" for r in regions(sys.argv[2], float(s)) for v in r))
