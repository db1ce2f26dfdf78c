"""Judges the synchronisation's numbers with numpy and scipy. Arrays are raw little-endian
float32 files (complex ones interleaved real, imaginary). Prints "ok" or what differs.

    python3 sync_check.py envelope WAV FROM TO MAXLENGTH OURS
        the loudness envelope modelled in numpy from the WAV's samples
    python3 sync_check.py correlate REFERENCE OTHER LAG PEAK CORRELATION
        the best admitted lag of scipy.signal.correlate (method "fft"), normalised by the
        overlap, and numpy's peak and Pearson coefficient at that lag
    python3 sync_check.py fft INPUT OURS forward|inverse
        prints the relative error (2-norm) of ours against numpy.fft, unscaled both ways
"""
import sys
import wave

import numpy as np
import scipy.signal


def floats(name):
    return np.fromfile(name, dtype="<f4")


def envelope(wav, start, end, max_length):
    with wave.open(wav) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        samples = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, channels) / 32768.0
    left = samples[:, 0]
    right = samples[:, 1] if channels > 1 else left
    duration = len(left) / rate
    start = min(start, duration) if start > 0 else 0.0
    end = min(start + max_length, end)
    end = min(end, duration) if end >= start else start
    hop = max(1, int(np.floor(rate / 200 + 0.5)))
    first = int(rate * start)
    count = (int(rate * end) - first) // hop
    if count < 8:
        return np.zeros(0, dtype=np.float32)
    mid = ((left + right) / 2)[first:first + count * hop]
    mid = np.concatenate([mid, np.zeros(count * hop - len(mid))])
    raw = np.log10((mid.reshape(count, hop) ** 2).sum(axis=1) / hop + 1e-9).astype(np.float32)
    sums = np.cumsum(raw.astype(np.float64))
    trailing = sums - np.concatenate([np.zeros(100), sums[:-100]])[:count]
    means = trailing / np.minimum(np.arange(1, count + 1), 100)
    return raw - means.astype(np.float32)


def best_lag(reference, other, rate=200.0):
    a, b = len(reference), len(other)
    values = scipy.signal.correlate(reference.astype(np.float64), other.astype(np.float64), mode="full",
                                    method="fft")
    lags = scipy.signal.correlation_lags(a, b, mode="full")
    overlap = np.minimum(lags + b, a) - np.maximum(lags, 0)
    admitted = overlap >= max(min(a, b) // 4, int(rate))
    normalised = values[admitted] / np.sqrt(overlap[admitted])
    best = int(np.argmax(normalised))
    peak = (normalised[best] - normalised.mean()) / normalised.std()
    lag = int(lags[admitted][best])
    x = reference[max(lag, 0):min(b + lag, a)].astype(np.float64)
    y = other[max(lag, 0) - lag:min(b + lag, a) - lag].astype(np.float64)
    return lag, peak, np.corrcoef(x, y)[0, 1], normalised


mode = sys.argv[1]
if mode == "envelope":
    want = envelope(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]))
    got = floats(sys.argv[6])
    if len(got) != len(want):
        sys.exit(f"{len(got)} values, numpy has {len(want)}")
    error = float(np.max(np.abs(got - want))) if len(want) else 0.0
    print("ok" if error <= 1e-4 else f"largest difference {error}")
elif mode == "correlate":
    reference, other = floats(sys.argv[2]), floats(sys.argv[3])
    lag, peak, correlation, normalised = best_lag(reference, other)
    got_lag, got_peak, got_correlation = int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])
    # Lags that our single-precision transform cannot tell from the best are not a fault.
    close = np.sort(normalised)[-2] > normalised.max() * (1 - 1e-5)
    if got_lag != lag and not close:
        sys.exit(f"lag {got_lag}, scipy {lag}")
    if abs(got_peak - peak) > 1e-3 * abs(peak) or abs(got_correlation - correlation) > 1e-4:
        sys.exit(f"peak {got_peak} correlation {got_correlation}, numpy {peak} {correlation}")
    print("ok")
elif mode == "fft":
    data = floats(sys.argv[2])
    x = data[0::2].astype(np.float64) + 1j * data[1::2]
    ours = floats(sys.argv[3])
    got = ours[0::2] + 1j * ours[1::2].astype(np.float64)
    want = np.fft.fft(x) if sys.argv[4] == "forward" else np.fft.ifft(x) * len(x)
    print(np.linalg.norm(got - want) / np.linalg.norm(want))
