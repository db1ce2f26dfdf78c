"""The Color Wheels row's hue and amount of points around a wheel's centre: the hue is
atan2(dx, -dy) in degrees, 0 up and growing clockwise, plus 360 when negative; the amount is the
distance over the puck's reach (radius - 6), at most 1, times 100. Reads "radius" and then
"dx dy" lines on stdin; prints "hue amount" per point."""
import sys

import numpy as np

lines = sys.stdin.read().split("\n")
radius = float(lines[0])
points = np.array([[float(v) for v in line.split()] for line in lines[1:] if line.strip()])
hue = np.degrees(np.arctan2(points[:, 0], -points[:, 1]))
hue = np.where(hue < 0, hue + 360, hue)
amount = np.minimum(np.hypot(points[:, 0], points[:, 1]) / (radius - 6), 1) * 100
for h, a in zip(hue, amount):
    print(f"{h:.9f} {a:.9f}")
