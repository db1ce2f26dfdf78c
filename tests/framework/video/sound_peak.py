#!/usr/bin/env python3
"""Prints the strongest frequency (Hz) of a movie's first sound track, its channels summed,
and its RMS level, over the part after its first quarter."""
import subprocess
import sys

import numpy as np

RATE = 48000
raw = subprocess.run(["ffmpeg", "-v", "error", "-i", sys.argv[1], "-map", "0:a:0", "-ac", "1", "-ar", str(RATE),
                      "-f", "f32le", "-"], check=True, capture_output=True).stdout
x = np.frombuffer(raw, dtype=np.float32)
x = x[len(x) // 4:]  # past the start, where the tone may not sound yet
spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
print(f"{np.argmax(spectrum) * RATE / len(x):.1f} {np.sqrt(np.mean(x * x)):.4f}")
