#!/usr/bin/env python3
"""The colour selector's rules rebuilt apart from it.

  hex            texts on standard input, one a line: each one's colour as 8 hex digits
                 (AARRGGBB), or "none" when it is no hex colour.
  space HUE PPM  the saturation/brightness picture for that hue; prints the largest channel
                 difference against colorsys.hsv_to_rgb.
  hue PPM        the hue strip; the same."""
import colorsys
import string
import sys


def parse_hex(text):
    s = text.strip(" \t")
    if s.startswith("#"):
        s = s[1:]
    if len(s) not in (3, 6, 8) or any(c not in string.hexdigits for c in s):
        return None
    if len(s) == 3:
        return 0xFF000000 | sum(int(c, 16) * 17 << shift for c, shift in zip(s, (16, 8, 0)))
    value = int(s, 16)
    return 0xFF000000 | value if len(s) == 6 else value


def read_ppm(path):
    data = open(path, "rb").read()
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    pixels = parts[4]
    return width, height, lambda x, y: pixels[3 * (y * width + x):3 * (y * width + x) + 3]


def largest_difference(path, expected):
    width, height, pixel = read_ppm(path)
    worst = 0
    for y in range(height):
        for x in range(width):
            want = [round(c * 255) for c in expected(x, y, width, height)]
            worst = max(worst, max(abs(a - b) for a, b in zip(pixel(x, y), want)))
    return worst


def main():
    mode = sys.argv[1]
    if mode == "hex":
        for line in sys.stdin.read().split("\n")[:-1]:
            value = parse_hex(line)
            print("none" if value is None else "%08X" % value)
    elif mode == "space":
        hue = float(sys.argv[2])
        print(largest_difference(sys.argv[3], lambda x, y, w, h: colorsys.hsv_to_rgb(
            hue, x / max(1, w - 1), 1 - y / max(1, h - 1))))
    elif mode == "hue":
        print(largest_difference(sys.argv[2], lambda x, y, w, h: colorsys.hsv_to_rgb(y / h, 1, 1)))


main()
