# How audible a lossy coding's noise is, after a simplified PEAQ (ITU-R BS.1387) noise-to-mask
# ratio over a Bark model, and how loud it is in the source's digital silence:
#   noise_to_mask.py ORIGINAL DECODED...
# prints one line per decoded file: "total_nmr_db disturbed_fraction silence_dbfs".
#
# The measure, every channel alike:
# - frames of about 46 ms (2048 samples at 44.1 and 48 kHz, 1024 at 22.05 kHz), Hann-windowed,
#   half-overlapping; the noise is the decoded signal minus the original, both read by
#   soundfile and cut to the shorter length;
# - the original's power in one-Bark bands (Zwicker's Bark scale), spread over the bands by
#   Schroeder's spreading function and lowered by PEAQ's masking offset (3 dB up to 12 Bark,
#   0.25 dB per Bark above), and at least the threshold in quiet (Terhardt's, with a full-scale
#   sine at 92 dB SPL), is the mask;
# - a band's noise-to-mask ratio is its noise power over its mask; a frame's is the mean over
#   its bands; the total NMR is the mean over all frames, in dB; a frame is disturbed when one
#   of its bands has a ratio above 1.5 dB (PEAQ's relative disturbed frames);
# - silence: over every run of digital silence in the original of 4096 samples or more, less
#   1024 at each end (the reach of the overlap of a long block), the RMS of the decoded signal
#   in dBFS; -200 when the original has no such run.
import sys

import numpy as np
import soundfile as sf

FULL_SCALE_SPL = 92.0


def bark(f):
    return 13.0 * np.arctan(0.00076 * f) + 3.5 * np.arctan((f / 7500.0) ** 2)


def threshold_in_quiet(f):
    k = np.maximum(f, 20.0) / 1000.0
    return 3.64 * k**-0.8 - 6.5 * np.exp(-0.6 * (k - 3.3) ** 2) + 1e-3 * k**4


def model(rate, size):
    freqs = np.arange(size // 2 + 1) * rate / size
    z = bark(freqs)
    bands = np.floor(z).astype(int)
    count = bands.max() + 1
    centre = np.arange(count) + 0.5
    dz = centre[None, :] - centre[:, None]  # masker row, maskee column
    spread_db = 15.81 + 7.5 * (dz + 0.474) - 17.5 * np.sqrt(1 + (dz + 0.474) ** 2)
    spread = 10 ** (spread_db / 10)
    offset = np.where(centre <= 12, 3.0, 0.25 * centre)
    # A full-scale sine under this window has a bin power of (size / 4)^2: that is 92 dB SPL.
    reference = (size / 4.0) ** 2
    quiet = np.zeros(count)
    for b in range(count):
        lines = bands == b
        quiet[b] = lines.sum() * reference * 10 ** ((threshold_in_quiet(freqs[lines]).min() - FULL_SCALE_SPL) / 10)
    return bands, count, spread, 10 ** (-offset / 10), quiet


def band_power(spectrum, bands, count):
    return np.bincount(bands, weights=np.abs(spectrum) ** 2, minlength=count)


def nmr(original, decoded, rate):
    size = 1 << int(round(np.log2(0.0464 * rate)))
    bands, count, spread, offset, quiet = model(rate, size)
    window = np.hanning(size)
    ratios, disturbed = [], 0
    for channel in range(original.shape[1]):
        x, y = original[:, channel], decoded[:, channel]
        for start in range(0, len(x) - size + 1, size // 2):
            sx = np.fft.rfft(x[start : start + size] * window)
            sn = np.fft.rfft((y[start : start + size] - x[start : start + size]) * window)
            mask = np.maximum(band_power(sx, bands, count) @ spread * offset, quiet)
            ratio = band_power(sn, bands, count) / mask
            ratios.append(ratio.mean())
            disturbed += ratio.max() > 10**0.15
    return 10 * np.log10(np.mean(ratios)), disturbed / len(ratios)


def silence(original, decoded):
    energy, samples = 0.0, 0
    for channel in range(original.shape[1]):
        zero = np.concatenate([[False], original[:, channel] == 0, [False]])
        edges = np.flatnonzero(np.diff(zero.astype(int)))
        for begin, end in zip(edges[::2], edges[1::2]):
            if end - begin >= 4096:
                part = decoded[begin + 1024 : end - 1024, channel]
                energy += float(np.sum(part**2))
                samples += len(part)
    return 10 * np.log10(energy / samples + 1e-20) if samples else -200.0


original, rate = sf.read(sys.argv[1], always_2d=True)
for path in sys.argv[2:]:
    decoded, decodedRate = sf.read(path, always_2d=True)
    if decodedRate != rate or decoded.shape[1] != original.shape[1]:
        sys.exit(f"{path}: not the original's rate and channels")
    n = min(len(original), len(decoded))
    total, fraction = nmr(original[:n], decoded[:n], rate)
    print(f"{total:.2f} {fraction:.3f} {silence(original[:n], decoded[:n]):.1f}")
