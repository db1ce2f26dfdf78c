"""The distance between the per-channel histograms of PPM pictures.

Usage: histogram_distance.py REFERENCE A [B ...]
Prints, for each picture after the reference, the sum over red, green and blue of the L1
distance between its normalised 64-bin histogram and the reference's, one a line.
"""
import sys

import numpy as np


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    assert fields[0] == b"P6", path
    width, height, top = int(fields[1]), int(fields[2]), int(fields[3])
    assert top == 255
    pixels = np.frombuffer(fields[4][: width * height * 3], dtype=np.uint8)
    return pixels.reshape(height, width, 3)


def histograms(picture):
    return [np.histogram(picture[:, :, c], bins=64, range=(0, 256))[0] / picture[:, :, c].size for c in range(3)]


def main():
    reference = histograms(read_ppm(sys.argv[1]))
    for path in sys.argv[2:]:
        other = histograms(read_ppm(path))
        print(sum(float(np.abs(a - b).sum()) for a, b in zip(reference, other)))


if __name__ == "__main__":
    main()
