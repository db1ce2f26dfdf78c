"""The keyframe lane's curve of the effect controls panel, from the interpolation rule of the
project model: reads JSON {keys: [[frame, value, hold, easeIn, easeOut]], split, width, length,
height, min, max} on stdin and prints one "x y" line per sample, every 2 px from the split."""
import json
import math
import sys


def value_at(keys, f):
    if f <= keys[0][0]:
        return keys[0][1]
    if f >= keys[-1][0]:
        return keys[-1][1]
    i = max(j for j in range(len(keys)) if keys[j][0] <= f)
    k0, k1 = keys[i], keys[i + 1]
    if k0[2]:
        return k0[1]
    d = k1[0] - k0[0]
    t = (f - k0[0]) / (d if d >= 2 else 1)
    s = {(True, True): t * t * (3 - 2 * t), (True, False): 1 - (1 - t) ** 2,
         (False, True): t * t, (False, False): t}[(k1[3], k0[4])]
    return k0[1] + (k1[1] - k0[1]) * s


def rel_at_x(x, split, width, length):
    lane = width - split
    f = (x - split - 8) / (lane - 16) * length
    return int(math.copysign(math.floor(abs(f) + 0.5), f))


c = json.load(sys.stdin)
for x in range(c["split"], c["width"], 2):
    v = value_at(c["keys"], rel_at_x(x, c["split"], c["width"], c["length"]))
    h = c["height"]
    print(x, (h - 3) - (v - c["min"]) / max(c["max"] - c["min"], 1e-9) * (h - 6))
