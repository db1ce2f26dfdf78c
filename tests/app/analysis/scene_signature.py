# A picture's scene signature computed independently with numpy.
#   scene_signature.py W H < W*H*4 bytes (blue, green, red, alpha)
# prints the 48 histogram bins (blue, green, red; 16 each, as fractions of the pixel count)
# and then the 144 grid cells (9 bands x 16 columns of mean brightness), one number a line.
import sys

import numpy as np

w, h = int(sys.argv[1]), int(sys.argv[2])
px = np.frombuffer(sys.stdin.buffer.read(), np.uint8).reshape(h, w, 4).astype(np.int64)
for channel in range(3):
    counts = np.bincount((px[..., channel] // 16).ravel(), minlength=16)
    for c in counts:
        print(repr(float(c) / (w * h)))
bright = (29 * px[..., 0] + 150 * px[..., 1] + 77 * px[..., 2]) // 256
column = np.minimum(16 * np.arange(w) // w, 15)
band = np.minimum(9 * np.arange(h) // h, 8)
for b in range(9):
    for c in range(16):
        cell = bright[np.ix_(band == b, column == c)]
        print(int(cell.sum() // cell.size) if cell.size else 0)
