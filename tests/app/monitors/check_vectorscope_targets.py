#!/usr/bin/python3
# Reads a 512 x 512 vectorscope (binary PPM) of the 75 % colour bars and checks that each of
# the six colours' trace lies inside its 11 x 11 target box, the target placed with the
# documented formula: Rec.709 Cb and Cr of the colour at 75 %, (0.5 + Cb / 1.12, 0.5 - Cr / 1.12)
# of the square, y downwards.
import sys

import numpy as np


def read_ppm(path):
    data = open(path, "rb").read()
    # The header is four tokens, each followed by one whitespace byte; the pixels may start
    # with bytes that read as whitespace.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:at + 1 + width * height * 3]
    return np.frombuffer(pixels, dtype=np.uint8).reshape(height, width, 3)


image = read_ppm(sys.argv[1]).astype(np.int32)
size = image.shape[0]
background = np.array([0x0B, 0x0B, 0x0D])
lit = np.abs(image - background).sum(axis=2) > 24
failures = []
for name, rgb in {"R": (1, 0, 0), "Mg": (1, 0, 1), "B": (0, 0, 1), "Cy": (0, 1, 1), "G": (0, 1, 0),
                  "Yl": (1, 1, 0)}.items():
    r, g, b = (0.75 * c for c in rgb)
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    cb = (b - y) / 1.8556
    cr = (r - y) / 1.5748
    px, py = (0.5 + cb / 1.12) * size, (0.5 - cr / 1.12) * size
    x0, y0 = int(round(px - 5.5)), int(round(py - 5.5))
    inside = lit[max(y0, 0):y0 + 11, max(x0, 0):x0 + 11].sum()
    # The blob must be there, and nearly all of the colour's trace near it inside the box.
    near = lit[max(y0 - 20, 0):y0 + 31, max(x0 - 20, 0):x0 + 31].sum()
    if inside == 0 or inside < 0.9 * near:
        failures.append(f"{name}: {inside} lit pixels in the box at ({px:.1f}, {py:.1f}), {near} around it")
print("\n".join(failures) or "all six targets hold their bars")
sys.exit(1 if failures else 0)
