# A layer's picture-to-output transform composed from its seven steps as 3 x 3 matrices in
# float64, to judge the C++ composition.
# Usage: layer_transform.py < lines "seqW seqH px py scale rotation ax ay iw ih fw s offsetX zoom"
#        > lines "m00 m01 m02 m10 m11 m12"
import math
import sys

import numpy as np


def translate(x, y):
    return np.array([[1, 0, x], [0, 1, y], [0, 0, 1]], np.float64)


def scale(k):
    return np.array([[k, 0, 0], [0, k, 0], [0, 0, 1]], np.float64)


def rotate(radians):
    c, s = math.cos(radians), math.sin(radians)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]], np.float64)


for line in sys.stdin:
    sw, sh, px, py, sc, rot, ax, ay, iw, ih, fw, s, dx, zoom = map(float, line.split())
    steps = [
        translate(-iw / 2, -ih / 2),
        scale(fw * s / max(iw, 1)),
        translate(-ax * s, -ay * s),
        scale(max(sc / 100, 0)),
        rotate(rot * math.pi / 180),
        translate(s * (sw / 2 + px) + dx, s * (sh / 2 + py)),
    ]
    if zoom != 1:
        cx, cy = s * sw / 2, s * sh / 2
        steps.append(translate(cx, cy) @ scale(zoom) @ translate(-cx, -cy))
    m = np.identity(3)
    for step in steps:
        m = step @ m
    print(" ".join(repr(v) for v in (m[0, 0], m[0, 1], m[0, 2], m[1, 0], m[1, 1], m[1, 2])))
