# The downsample pass in numpy: n × n bilinear taps (clamp to edge) spread over one output
# pixel, averaged, colour limited to alpha. Reads BGRA bytes on standard input.
# downsample.py SRC_W SRC_H W H TAPS FOOTPRINT(0|1)
import sys

import numpy as np

sw, sh, w, h, n, spread = (int(a) for a in sys.argv[1:7])
src = np.frombuffer(sys.stdin.buffer.read(), np.uint8).reshape(sh, sw, 4).astype(np.float64) / 255


def bilinear(u, v):
    x, y = u * sw - 0.5, v * sh - 0.5
    x0, y0 = np.floor(x).astype(int), np.floor(y).astype(int)
    fx, fy = (x - x0)[..., None], (y - y0)[..., None]
    cx = lambda i: np.clip(i, 0, sw - 1)
    cy = lambda j: np.clip(j, 0, sh - 1)
    top = src[cy(y0), cx(x0)] * (1 - fx) + src[cy(y0), cx(x0 + 1)] * fx
    bottom = src[cy(y0 + 1), cx(x0)] * (1 - fx) + src[cy(y0 + 1), cx(x0 + 1)] * fx
    return top * (1 - fy) + bottom * fy


ys, xs = np.mgrid[0:h, 0:w]
u, v = (xs + 0.5) / w, (ys + 0.5) / h
total = np.zeros((h, w, 4))
for j in range(n):
    for i in range(n):
        du = ((i + 0.5) / n - 0.5) / w * spread
        dv = ((j + 0.5) / n - 0.5) / h * spread
        total += bilinear(u + du, v + dv)
c = np.clip(total / (n * n), 0, 1)
c[..., :3] = np.minimum(c[..., :3], c[..., 3:4])
sys.stdout.buffer.write(np.floor(c * 255 + 0.5).astype(np.uint8).tobytes())
