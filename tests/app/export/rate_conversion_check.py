# Judges a rate conversion of a tone against the analytic tone and against sox's `rate -v`:
#   rate_conversion_check.py CONVERTED SOURCE FREQUENCY AMPLITUDE
# CONVERTED is the mix of SOURCE (a tone amplitude * sin(2 pi f t) on the left, starting at
# t = 0 and placed at the start of the mix) at its own rate. Prints, for ours and then for sox:
# the tone's gain in dB against the analytic tone, and the largest other component (images,
# aliases, noise) in dB below the tone, measured over the middle of the file.
import subprocess
import sys
import tempfile

import numpy as np
import soundfile as sf

converted, source, frequency, amplitude = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])


def judge(samples, rate):
    # The middle, away from the clip's edges; a Kaiser window whose side lobes lie far below.
    n = 1 << int(np.log2(len(samples) // 2))
    start = (len(samples) - n) // 2
    y = samples[start : start + n]
    ideal = amplitude * np.sin(2 * np.pi * frequency * (start + np.arange(n)) / rate)
    gain = 20 * np.log10(np.dot(y, ideal) / np.dot(ideal, ideal))
    window = np.kaiser(n, 24)
    spectrum = np.abs(np.fft.rfft(y * window))
    tone = np.abs(np.fft.rfft(ideal * window)).max()
    k = int(round(frequency / rate * n))
    spectrum[max(0, k - 48) : k + 48] = 0
    return gain, 20 * np.log10(max(spectrum.max(), 1e-30) / tone)


ours, rate = sf.read(converted, always_2d=True)
with tempfile.NamedTemporaryFile(suffix=".wav") as out:
    subprocess.run(["sox", "-D", source, "-b", "32", "-e", "floating-point", out.name, "rate", "-v", str(rate)], check=True)
    sox, _ = sf.read(out.name, always_2d=True)
print(" ".join(f"{v:.4f}" for v in judge(ours[:, 0], rate) + judge(sox[:, 0], rate)))
