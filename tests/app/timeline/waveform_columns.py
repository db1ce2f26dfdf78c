"""The waveform a timeline clip should show, column by column, from the WAV file itself.

Peaks are the smallest and largest sample of both channels per 256 frames (numpy over the
file as read by the wave module). Each pixel column px covers the frames f(px) to f(px + 1)
with f(x) = scroll + (x - 168) / zoom; their source seconds (forward from `in`, or backward for
a reversed clip) name a range of peak blocks, scanned whichever way round it comes, at least
one block. Prints "px top bottom" per column: the painted bar's extent in pixels.

usage: waveform_columns.py WAV ZOOM SCROLL FPS START IN REVERSED X0 X1 CENTRE HALF
"""
import sys
import wave

import numpy as np


def main():
    path = sys.argv[1]
    zoom, scroll, fps, start, inpoint = (float(v) for v in sys.argv[2:7])
    reversed_ = sys.argv[7] == "1"
    x0, x1 = int(sys.argv[8]), int(sys.argv[9])
    centre, half = float(sys.argv[10]), float(sys.argv[11])
    with wave.open(path) as w:
        rate = w.getframerate()
        channels = w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64) / 32768.0
    frames = data.reshape(-1, channels)
    blocks = (len(frames) + 255) // 256
    padded = np.zeros((blocks * 256, channels))
    padded[: len(frames)] = frames
    per = padded.reshape(blocks, 256 * channels)
    peak_max, peak_min = per.max(axis=1), per.min(axis=1)

    def seconds(x):
        off = scroll + (x - 168) / zoom - start
        return inpoint - off / fps if reversed_ else inpoint + off / fps

    for px in range(x0, x1):
        i0 = int(max(seconds(px) * rate / 256, 0))
        i1 = int(max(seconds(px + 1) * rate / 256, 0))
        a, b = min(i0, i1), max(max(i0, i1), min(i0, i1) + 1)
        hi = max(0.0, peak_max[min(a, blocks):min(b, blocks)].max(initial=0.0))
        lo = min(0.0, peak_min[min(a, blocks):min(b, blocks)].min(initial=0.0))
        s = min(hi, 1.0)
        top = centre - s * half
        print(px, top, top + max(half * (s - max(lo, -1.0)), 1.0))


main()
