# The blur as written: three rounds of a horizontal then a vertical box pass of 2r + 1 samples,
# edges repeating, sums divided with the fraction dropped, on every byte of B, G, R, A.
# Usage: box_blur.py WIDTH HEIGHT RADIUS < bytes > bytes
import sys

import numpy as np

w, h, r = map(int, sys.argv[1:4])
img = np.frombuffer(sys.stdin.buffer.read(), np.uint8).reshape(h, w, 4).astype(np.int64)


def box(a, axis):
    n = a.shape[axis]
    idx = np.clip(np.arange(-r, n + r), 0, n - 1)
    padded = np.take(a, idx, axis=axis)
    c = np.cumsum(padded, axis=axis)
    zero = np.zeros_like(np.take(c, [0], axis=axis))
    c = np.concatenate([zero, c], axis=axis)
    window = np.take(c, np.arange(2 * r + 1, n + 2 * r + 1), axis=axis) - np.take(c, np.arange(0, n), axis=axis)
    return window // (2 * r + 1)


for _ in range(3):
    if w >= 2:
        img = box(img, 1)
    if h >= 2:
        img = box(img, 0)
sys.stdout.buffer.write(img.astype(np.uint8).tobytes())
