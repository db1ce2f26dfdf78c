# The blend modes in double precision from the W3C general formula, to judge the C++ blend.
# Usage: blend_modes.py MODE WIDTH HEIGHT < canvas B,G,R,A bytes + layer B,G,R,A bytes > bytes
import sys

import numpy as np

mode, w, h = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
raw = np.frombuffer(sys.stdin.buffer.read(), np.uint8)
canvas = raw[: w * h * 4].reshape(h, w, 4).astype(np.float64)
layer = raw[w * h * 4:].reshape(h, w, 4).astype(np.float64)
a_s = layer[..., 3:4] / 255
a_b = canvas[..., 3:4] / 255
with np.errstate(divide="ignore", invalid="ignore"):
    cs = np.where(a_s > 0, layer[..., :3] / 255 / a_s, 0)
    cb = np.where(a_b > 0, canvas[..., :3] / 255 / a_b, 0)
pb = canvas[..., :3] / 255

if mode == 1:
    b = cs * cb
elif mode == 2:
    b = cs + cb - cs * cb
elif mode == 3:
    b = np.where(cb < 0.5, 2 * cs * cb, 1 - 2 * (1 - cs) * (1 - cb))
elif mode == 4:
    b = np.minimum(cs + cb, 1)
elif mode == 5:
    b = np.minimum(cs, cb)
elif mode == 6:
    b = np.maximum(cs, cb)
elif mode == 7:
    b = np.abs(cs - cb)
elif mode == 8:
    d = np.where(cb < 0.25, ((16 * cb - 12) * cb + 4) * cb, np.sqrt(cb))
    b = np.where(cs < 0.5, cb - (1 - 2 * cs) * cb * (1 - cb), cb + (2 * cs - 1) * (d - cb))
elif mode == 9:
    g = ((1 - a_s) * np.maximum(cb, 0) ** 2.2 + a_s * np.maximum(cs, 0) ** 2.2) ** (1 / 2.2)
    with np.errstate(divide="ignore", invalid="ignore"):
        b = np.where(a_s > 0, (g - (1 - a_s) * cb) / a_s, 0)
else:
    b = cs
res = (1 - a_s) * pb + a_s * (1 - a_b) * cs + a_s * a_b * b
alpha = a_b * (1 - a_s) + a_s
out = np.concatenate([res, alpha], -1) * 255
t = np.floor(np.clip(out, 0, 255) + 0.5)
out = np.where(layer[..., 3:4] > 0, t, canvas).astype(np.uint8)
sys.stdout.buffer.write(out.tobytes())
