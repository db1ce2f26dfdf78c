"""Reads what the file-routed ALSA device played (raw interleaved stereo float32) and prints
the tone's span in frames from its first to its last sounding sample, its peak, the strongest
1 Hz bin of its first second, its RMS over the middle of that second, and whether both
channels carry the same samples.

    python3 playback_check.py OUT.raw RATE
"""
import sys

import numpy as np

samples = np.fromfile(sys.argv[1], dtype="<f4").reshape(-1, 2).astype(np.float64)
rate = int(sys.argv[2])
sounding = np.nonzero(samples[:, 0])[0]
first, last = sounding[0], sounding[-1]
one = samples[first:first + rate, 0]
spectrum = np.abs(np.fft.rfft(one * np.hanning(len(one))))
print(last - first + 1, np.max(np.abs(one)), np.argmax(spectrum) * rate // len(one),
      np.sqrt(np.mean(one[rate // 10:rate - rate // 10] ** 2)), int(np.array_equal(samples[:, 0], samples[:, 1])))
