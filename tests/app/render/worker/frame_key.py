# A frame key recomputed from its parts with a plain FNV-1a, to judge the C++ hashing.
# Usage: frame_key.py < the settings text, then per layer two lines: the clip's JSON text, and
#        "hasMedia frame opacity offsetX wipeX wipeY wipeW wipeH dip dipColour file..." (the
#        media file first when hasMedia is 1, then the LUT files) > the key in decimal
import os
import struct
import sys

MASK = (1 << 64) - 1


def fnv(data, h=0x14650FB0739D0383):
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & MASK
    return h


def identity(path):
    st = os.stat(path)
    return path.encode() + struct.pack("<QQ", st.st_size, st.st_mtime_ns)


lines = sys.stdin.read().split("\n")
stream = lines[0].encode()
for clip, facts in zip(lines[1::2], lines[2::2]):
    has_media, frame, *rest = facts.split()
    floats, colour, files = [float(v) for v in rest[:7]], int(rest[7]), rest[8:]
    data = clip.encode()
    if has_media == "1":  # the media's identity enters as its own hash
        data += struct.pack("<Q", fnv(identity(files.pop(0))))
    for lut in files:
        data += identity(lut)
    stream += struct.pack("<QQ", fnv(data), int(frame) & MASK) + struct.pack("<7fI", *floats, colour)
key = fnv(stream)
print(1 if key <= 1 else key)
