"""The RGB Curves row's stored data against where the clicks and drags left its points: decodes
the curve set's layout (master, red, green, blue: each a count, then x, y pairs) and compares
every channel with its two end points plus the points placed there, mapped from the graph's
pixels (x from the left, y up from the bottom, in units of the side) and clamped to 0 .. 1.
Reads JSON {data, left, top, side, placed: [[channel, x, y]]} on stdin; prints "ok" or what
differs."""
import json
import sys

import numpy as np

c = json.load(sys.stdin)
data = np.asarray(c["data"], dtype=np.float64)
channels, i = [], 0
for _ in range(4):
    n = int(data[i])
    channels.append(data[i + 1:i + 1 + 2 * n].reshape(n, 2))
    i += 1 + 2 * n
problems = [] if i == len(data) else [f"{len(data) - i} values after the blue curve"]
placed = np.asarray(c["placed"], dtype=np.float64).reshape(-1, 3)
for channel, got in enumerate(channels):
    here = placed[placed[:, 0] == channel]
    mapped = np.column_stack([(here[:, 1] - c["left"]) / c["side"], 1 - (here[:, 2] - c["top"]) / c["side"]])
    expected = np.vstack([[0, 0], np.clip(mapped, 0, 1), [1, 1]])
    expected = expected[np.argsort(expected[:, 0], kind="stable")]
    if got.shape != expected.shape or not np.allclose(got, expected, rtol=0, atol=1e-5):
        problems.append(f"channel {channel}: {got.tolist()} instead of {expected.tolist()}")
print("\n".join(problems) if problems else "ok")
