#!/usr/bin/env python3
"""Seeded random UTF-8 for the text editor's positions: letters of 1 to 4 bytes and invalid bytes.

Usage: text_positions.py SEED COUNT. One JSON object a line: the input bytes (hex), the text
they become once every malformed byte is U+FFFD (hex), its length in code points, byte offsets
of some indices, and the UTF-8 of some ranges. Python's own decoder judges; only its
replacement is made per byte (its default replaces a maximal malformed run once).
"""
import codecs
import json
import random
import sys


def per_byte(error):
    return ("\ufffd" * (error.end - error.start), error.end)


codecs.register_error("per_byte", per_byte)

LETTERS = [chr(c) for c in list(range(0x61, 0x7B)) + [0x20] * 6 + list(range(0xE0, 0x100)) +
           list(range(0x3B1, 0x3CA)) + list(range(0x4E00, 0x4E20)) + list(range(0x1F600, 0x1F610))]
INVALID = [b"\x80", b"\xbf", b"\xc0\x80", b"\xe2\x82", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\xff", b"\xf0\x9f"]


def case(rng):
    data = bytearray()
    for _ in range(rng.randint(0, 40)):
        if rng.random() < 0.1:
            data += rng.choice(INVALID)
        else:
            data += rng.choice(LETTERS).encode()
    text = bytes(data).decode("utf-8", "per_byte")
    n = len(text)
    indices = sorted({0, n, *(rng.randint(-2, n + 2) for _ in range(6))})
    offsets = [[k, len(text[:max(k, 0)].encode())] for k in indices]
    ranges = []
    for _ in range(4):
        a, b = rng.randint(0, n), rng.randint(0, n)
        ranges.append([a, b, text[min(a, b):max(a, b)].encode().hex()])
    return {"input": bytes(data).hex(), "text": text.encode().hex(), "length": n, "offsets": offsets,
            "ranges": ranges}


def main():
    rng = random.Random(int(sys.argv[1]))
    for _ in range(int(sys.argv[2])):
        print(json.dumps(case(rng)))


if __name__ == "__main__":
    main()
