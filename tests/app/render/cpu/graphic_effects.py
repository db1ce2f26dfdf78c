# The graphics styles (Gradient Fill, Outline, Outer Glow, Drop Shadow) on float planes in
# float64, to judge the C++ image pass.
# Usage: graphic_effects.py WIDTH HEIGHT JSON < B,G,R,A bytes > B,G,R,A bytes
# JSON: {"scale": s, "gradient": {"start", "end", "angle", "opacity"},
#        "outline": {"colour", "width", "opacity"}, "glow": {"colour", "opacity", "size", "intensity"},
#        "shadow": {"colour", "opacity", "direction", "distance", "softness"}}, each effect optional.
import json
import math
import sys

import numpy as np

w, h = int(sys.argv[1]), int(sys.argv[2])
p = json.loads(sys.argv[3])
s = p["scale"]
pixels = np.frombuffer(sys.stdin.buffer.read(), np.uint8).reshape(h, w, 4).astype(np.float64) / 255
limit = max(w, h)


def reach(v):
    return min(v, limit) if v > 0 else 0.0


def rgb(argb):  # in the planes' byte order: blue, green, red
    return np.array([argb & 255, (argb >> 8) & 255, (argb >> 16) & 255], np.float64) / 255


def unit(v):
    return min(max(v, 0.0), 1.0)


def box_blur(plane, radius):
    r = int(math.floor(reach(radius / 1.73) + 0.5))
    if r <= 0:
        return plane
    for _ in range(3):
        for axis in (1, 0):
            padded = np.pad(plane, [(r + 1, r) if a == axis else (0, 0) for a in range(2)])
            c = np.cumsum(padded, axis=axis)
            n = plane.shape[axis]
            hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
            lo = np.take(c, np.arange(0, n), axis=axis)
            plane = (hi - lo) / (2 * r + 1)
    return plane


ow = s * p["outline"]["width"] if "outline" in p else 0.0
gs = s * p["glow"]["size"] if "glow" in p else 0.0
dx = dy = ss = 0.0
if "shadow" in p:
    theta = math.radians(p["shadow"]["direction"])
    d = s * p["shadow"]["distance"]
    dx, dy, ss = -math.cos(theta) * d, math.sin(theta) * d, s * p["shadow"]["softness"]

ys, xs = np.nonzero(pixels[..., 3] > 0)
if len(xs):
    min_x, max_x, min_y, max_y = xs.min(), xs.max(), ys.min(), ys.max()
    m = int(min(math.ceil(1.6 * reach(ss) + 1.6 * reach(gs) + reach(ow) + max(reach(abs(dx)), reach(abs(dy)))),
                limit)) + 2
    x0, y0 = max(min_x - m, 0), max(min_y - m, 0)
    x1, y1 = min(max_x + m, w - 1), min(max_y + m, h - 1)
    layer = pixels[y0:y1 + 1, x0:x1 + 1].copy()
    C, A = layer[..., :3], layer[..., 3]
    rh, rw = A.shape

    def under(colour, q):
        global A
        q = np.where(q > 0, q, 0)
        k = 1 - A
        C[...] += rgb(colour)[None, None, :] * (q * k)[..., None]
        A = A + q * k

    if "gradient" in p:
        g = p["gradient"]
        theta = math.radians(g["angle"])
        cw, ch = max_x - min_x + 1, max_y - min_y + 1
        cx, cy = (min_x - x0) + cw / 2, (min_y - y0) + ch / 2
        length = max(abs(math.cos(theta)) * cw + abs(math.sin(theta)) * ch, 1)
        yy, xx = np.mgrid[0:rh, 0:rw] + 0.5
        t = np.clip(((xx - cx) * math.cos(theta) + (yy - cy) * math.sin(theta)) / length + 0.5, 0, 1)
        colour = rgb(g["start"])[None, None, :] + (rgb(g["end"]) - rgb(g["start"]))[None, None, :] * t[..., None]
        o = unit(g["opacity"] / 100)
        C[...] = np.where((A > 0)[..., None], C + (colour * A[..., None] - C) * o, C)
    if "outline" in p and ow > 0.1:
        e = p["outline"]
        t = np.maximum(np.clip((box_blur(A.copy(), ow) - 0.015) / 0.06, 0, 1), A)
        under(e["colour"], (e["colour"] >> 24) / 255 * unit(e["opacity"] / 100) * np.clip(t, 0, 1))
    if "glow" in p and gs > 0.1:
        e = p["glow"]
        t = np.minimum(box_blur(A.copy(), gs) * (e["intensity"] / 100), 1)
        under(e["colour"], (e["colour"] >> 24) / 255 * unit(e["opacity"] / 100) * np.clip(t, 0, 1))
    if "shadow" in p:
        e = p["shadow"]
        ix, iy = (int(math.copysign(math.floor(abs(v) + 0.5), v)) for v in (dx, dy))
        S = np.zeros_like(A)
        S[max(iy, 0):rh + min(iy, 0), max(ix, 0):rw + min(ix, 0)] = \
            A[max(-iy, 0):rh - max(iy, 0), max(-ix, 0):rw - max(ix, 0)]
        S = box_blur(S, ss)
        under(e["colour"], (e["colour"] >> 24) / 255 * unit(e["opacity"] / 100) * np.clip(S, 0, 1))
    a = np.floor(np.clip(A, 0, 1) * 255 + 0.5)
    c = np.minimum(np.floor(np.clip(C, 0, 1) * 255 + 0.5), a[..., None])
    pixels[y0:y1 + 1, x0:x1 + 1] = np.concatenate([c, a[..., None]], axis=2) / 255
sys.stdout.buffer.write(np.floor(pixels * 255 + 0.5).astype(np.uint8).tobytes())
