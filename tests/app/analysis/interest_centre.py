# Auto reframe's centre of interest computed independently with numpy.
#   interest_centre.py W H PW PH < current (W*H*4 bytes) then previous (PW*PH*4 bytes), BGRA
# prints x and y as fractions of the width and height.
import sys

import numpy as np

w, h, pw, ph = (int(a) for a in sys.argv[1:5])
data = np.frombuffer(sys.stdin.buffer.read(), np.uint8).astype(np.float32)


def grey(pixels, width, height):
    px = pixels.reshape(height, width, 4)
    return (29 * px[..., 0] + 150 * px[..., 1] + 77 * px[..., 2]) / np.float32(65536)


c = grey(data[: w * h * 4], w, h)
inner = (slice(1, h - 1), slice(1, w - 1))
detail = np.abs(c[1:-1, 2:] - c[1:-1, :-2]) + np.abs(c[2:, 1:-1] - c[:-2, 1:-1])
motion = np.zeros_like(detail)
if (pw, ph) == (w, h):
    motion = np.abs(c[inner] - grey(data[w * h * 4 :], pw, ph)[inner])
xs = (np.arange(1, w - 1, dtype=np.float64) + 0.5)[None, :]
ys = (np.arange(1, h - 1, dtype=np.float64) + 0.5)[:, None]
dx = xs.astype(np.float32) / np.float32(w) - np.float32(0.5)
dy = ys.astype(np.float32) / np.float32(h) - np.float32(0.5)
weight = np.maximum(np.float32(1) - np.float32(1.2) * (dx * dx + dy * dy), np.float32(0.2))
s = (weight * (np.float32(4) * motion + detail)).astype(np.float64)
total = s.sum()
if total > 1e-6:
    print((s * xs).sum() / total / w, (s * ys).sum() / total / h)
else:
    print(0.5, 0.5)
