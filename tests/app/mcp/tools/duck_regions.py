"""Prints, one "from to" line each, the sequence frames where a dialogue WAV file is active by
the ducking rule: 30 ms windows of the mid signal's mean square in dB; the loud level is the
95th percentile (the lower one) of the windows above -70 dB; a window is active at or above
that level less 6 + 3 x sensitivity dB, never below -60 dB; active windows closer than 0.4 s
join and ranges shorter than 0.12 s go. The clip starts at frame 0 and shows the file from
its start.

    python3 duck_regions.py FILE SENSITIVITY CLIP_FRAMES FPS
"""
import math
import sys
import wave

import numpy as np

path, sensitivity, frames, fps = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
with wave.open(path, "rb") as w:
    rate = w.getframerate()
    channels = w.getnchannels()
    samples = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64) / 32768.0
samples = samples.reshape(-1, channels)
mid = samples.mean(axis=1)
window = int(round(rate * 0.03))
count = int(math.floor(frames / fps / 0.03))
levels = np.full(count, -120.0)
for i in range(count):
    piece = mid[i * window:(i + 1) * window]
    if len(piece):
        levels[i] = 10 * math.log10(float(np.mean(piece ** 2)) + 1e-12)
loud = np.sort(levels[levels > -70.0])
regions = []
if len(loud):
    threshold = max(loud[int((len(loud) - 1) * 0.95)] - (6 + 3 * min(sensitivity, 10)), -60.0)
    for i in np.nonzero(levels >= threshold)[0]:
        start, end = i * 0.03, (i + 1) * 0.03
        if regions and start <= regions[-1][1] + 0.4:
            regions[-1][1] = end
        else:
            regions.append([start, end])
for start, end in regions:
    if end - start >= 0.12:
        print(int(math.floor(start * fps + 0.5)), int(math.floor(end * fps + 0.5)))
