# How far pictures lie from a true Gaussian blur of a source: scipy's separable Gaussian of
# SIGMA, cut at RADIUS samples, edges repeating, on every byte of B, G, R, A in floating point.
# Usage: gaussian.py WIDTH HEIGHT SIGMA RADIUS < source bytes, then each candidate's bytes
# Prints the peak and mean absolute difference in levels, one line per candidate.
import sys

import numpy as np
from scipy.ndimage import gaussian_filter1d

w, h = int(sys.argv[1]), int(sys.argv[2])
sigma, radius = float(sys.argv[3]), int(sys.argv[4])
data = np.frombuffer(sys.stdin.buffer.read(), np.uint8)
pictures = data.reshape(-1, h, w, 4).astype(np.float64)
truth = pictures[0]
for axis in (1, 0):
    truth = gaussian_filter1d(truth, sigma, axis=axis, mode="nearest", truncate=radius / sigma)
for candidate in pictures[1:]:
    d = np.abs(candidate - truth)
    print(f"{d.max():.3f} {d.mean():.3f}")
