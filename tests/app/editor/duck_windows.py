"""Prints the start (seconds) of every 30 ms window of a 16-bit WAV file whose mid signal
((left + right) / 2) has an RMS level above a threshold, one a line: numpy's view of where
the file is active.

    python3 duck_windows.py FILE [THRESHOLD_DB]
"""
import sys
import wave

import numpy as np

path = sys.argv[1]
threshold = float(sys.argv[2]) if len(sys.argv) > 2 else -40.0
with wave.open(path, "rb") as w:
    rate = w.getframerate()
    channels = w.getnchannels()
    samples = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64) / 32768.0
samples = samples.reshape(-1, channels)
mid = samples.mean(axis=1) if channels > 1 else samples[:, 0]
window = int(round(rate * 0.03))
count = len(mid) // window
levels = 10 * np.log10(np.mean(mid[: count * window].reshape(count, window) ** 2, axis=1) + 1e-12)
for index in np.nonzero(levels > threshold)[0]:
    print(f"{index * window / rate:.6f}")
