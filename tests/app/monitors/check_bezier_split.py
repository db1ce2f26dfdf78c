#!/usr/bin/python3
# Checks splits of cubic Bezier segments: each row holds t, the original's four control points,
# then both halves' control points. Each half, sampled at 200 points, must lie on the original
# (de Casteljau with numpy) within 1e-4 relative to the curve's size.
import sys

import numpy as np


def casteljau(points, ts):
    out = []
    for t in ts:
        q = np.array(points, dtype=np.float64)
        while len(q) > 1:
            q = q[:-1] + t * (q[1:] - q[:-1])
        out.append(q[0])
    return np.array(out)


worst = 0.0
for line in open(sys.argv[1]):
    v = [float(x) for x in line.split()]
    t = v[0]
    original = np.array(v[1:9]).reshape(4, 2)
    first = np.array(v[9:17]).reshape(4, 2)
    second = np.array(v[17:25]).reshape(4, 2)
    s = np.linspace(0.0, 1.0, 200)
    size = max(1.0, np.abs(original).max())
    d1 = np.abs(casteljau(first, s) - casteljau(original, t * s)).max() / size
    d2 = np.abs(casteljau(second, s) - casteljau(original, t + (1 - t) * s)).max() / size
    worst = max(worst, d1, d2)
print("worst", worst)
sys.exit(0 if worst < 1e-4 else 1)
