#!/usr/bin/env python3
"""SVG transform lists, one a line on standard input, as 3 x 3 numpy matrices multiplied left
to right (the list's first command applies last to a point). Prints m00 m01 m02 m10 m11 m12 of
each list: x' = m00 x + m01 y + m02, y' = m10 x + m11 y + m12."""
import math
import re
import sys

import numpy as np

NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")


def command(name, n):
    t = np.identity(3)
    if name == "matrix" and len(n) >= 6:
        t[0] = [n[0], n[2], n[4]]
        t[1] = [n[1], n[3], n[5]]
    elif name == "translate" and len(n) >= 1:
        t[0, 2] = n[0]
        t[1, 2] = n[1] if len(n) >= 2 else 0.0
    elif name == "scale" and len(n) >= 1:
        t[0, 0] = n[0]
        t[1, 1] = n[1] if len(n) >= 2 else n[0]
    elif name == "rotate" and len(n) >= 1:
        a = math.radians(n[0])
        r = np.array([[math.cos(a), -math.sin(a), 0], [math.sin(a), math.cos(a), 0], [0, 0, 1]])
        if len(n) >= 3:
            to = np.identity(3)
            to[0, 2], to[1, 2] = n[1], n[2]
            back = np.identity(3)
            back[0, 2], back[1, 2] = -n[1], -n[2]
            r = to @ r @ back
        t = r
    elif name == "skewX" and len(n) >= 1:
        t[0, 1] = math.tan(math.radians(n[0]))
    elif name == "skewY" and len(n) >= 1:
        t[1, 0] = math.tan(math.radians(n[0]))
    return t


def transform(text):
    result = np.identity(3)
    position = 0
    while True:
        opened = text.find("(", position)
        if opened < 0:
            break
        closed = text.find(")", opened)
        if closed < 0:
            break
        name = text[position:opened].lstrip(", \t\r\n").strip()
        numbers = [float(x) for x in NUMBER.findall(text[opened + 1:closed])]
        result = result @ command(name, numbers)
        position = closed + 1
    return result


for line in sys.stdin:
    m = transform(line.rstrip("\n"))
    print(" ".join(repr(float(v)) for v in (m[0, 0], m[0, 1], m[0, 2], m[1, 0], m[1, 1], m[1, 2])))
