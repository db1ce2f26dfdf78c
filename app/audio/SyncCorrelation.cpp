// Loudness envelopes, their cross-correlation and the transform under it.
#include <algorithm>
#include <cmath>

#include "app/audio/AudioSync.h"
#include "app/audio/internal/SyncFft.h"
#include "framework/core/Saturating.h"

namespace ardel::sync {

void fft(std::vector<std::complex<float>>& data, bool inverse) {
    const std::size_t n = data.size();
    if (n < 2)
        return;
    // Plain floats: the library's complex product checks every result for NaN.
    float* a = reinterpret_cast<float*>(data.data());
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(a[2 * i], a[2 * j]);
            std::swap(a[2 * i + 1], a[2 * j + 1]);
        }
    }
    // Every block of a stage walks the same twiddles from 1, so each stage makes them once.
    std::vector<float> twiddles(n);
    const double pi = 3.14159265358979323846;
    for (std::size_t size = 2; size <= n; size <<= 1) {
        const std::size_t half = size / 2;
        const double theta = (inverse ? 2.0 : -2.0) * pi / double(size);
        const float stepRe = float(std::cos(theta)), stepIm = float(std::sin(theta));
        float wr = 1.0f, wi = 0.0f;
        for (std::size_t k = 0; k < half; ++k) {
            twiddles[2 * k] = wr;
            twiddles[2 * k + 1] = wi;
            const float r = wr * stepRe - wi * stepIm;
            wi = wr * stepIm + wi * stepRe;
            wr = r;
        }
        for (std::size_t start = 0; start < n; start += size) {
            float* lo = a + 2 * start;
            float* hi = lo + 2 * half;
            for (std::size_t k = 0; k < half; ++k) {
                const float twr = twiddles[2 * k], twi = twiddles[2 * k + 1];
                const float tr = twr * hi[2 * k] - twi * hi[2 * k + 1];
                const float ti = twr * hi[2 * k + 1] + twi * hi[2 * k];
                const float ur = lo[2 * k], ui = lo[2 * k + 1];
                lo[2 * k] = ur + tr;
                lo[2 * k + 1] = ui + ti;
                hi[2 * k] = ur - tr;
                hi[2 * k + 1] = ui - ti;
            }
        }
    }
}

Envelope envelope(const AudioData& audio, double from, double to, double maxLength) {
    const double rate = audio.sampleRate;
    const std::uint64_t frames = audio.frames();
    if (!(rate > 0.0) || !std::isfinite(rate) || frames == 0)
        return {};
    const double duration = double(frames) / rate;
    const double start = from > 0.0 ? std::min(from, duration) : 0.0;
    double end = start + maxLength;
    if (to < end)
        end = to;
    end = end >= start ? std::min(end, duration) : start;

    const std::int64_t hop = std::max<std::int64_t>(1, morvel::roundToInt64(rate / kEnvelopeRate));
    const std::int64_t first = morvel::convertSaturating<std::int64_t>(rate * start);
    const std::int64_t count = (morvel::convertSaturating<std::int64_t>(rate * end) - first) / hop;
    if (count < kMinEnvelopeValues)
        return {};

    Envelope out(static_cast<std::size_t>(count));
    std::vector<float> left(std::size_t(kHopsPerBlock * hop)), right(left.size());
    for (std::int64_t block = 0; block < count; block += kHopsPerBlock) {
        const std::int64_t hops = std::min<std::int64_t>(kHopsPerBlock, count - block);
        audio.read(first + block * hop, hops * hop, left.data(), right.data());
        for (std::int64_t h = 0; h < hops; ++h) {
            const float* l = left.data() + h * hop;
            const float* r = right.data() + h * hop;
            double energy = 0.0;
            for (std::int64_t i = 0; i < hop; ++i) {
                const double mid = (double(l[i]) + double(r[i])) / 2.0;
                energy += mid * mid;
            }
            out[std::size_t(block + h)] = float(std::log10(energy / double(hop) + 1e-9));
        }
    }
    // Take off the trailing mean, oldest values leaving the running sum as new ones arrive.
    std::vector<float> raw = out;
    double sum = 0.0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        sum += double(raw[i]);
        if (i >= std::size_t(kTrailingMeanValues))
            sum -= double(raw[i - kTrailingMeanValues]);
        const std::size_t values = std::min(i + 1, std::size_t(kTrailingMeanValues));
        out[i] = raw[i] - float(sum / double(values));
    }
    return out;
}

std::optional<Correlation> correlate(const Envelope& reference, const Envelope& other, double rate) {
    if (reference.size() < kMinCorrelatedValues || other.size() < kMinCorrelatedValues || !(rate > 0.0) ||
        !std::isfinite(rate))
        return std::nullopt;
    const auto a = std::int64_t(reference.size()), b = std::int64_t(other.size());
    std::size_t n = 1;
    while (n < std::size_t(a + b))
        n <<= 1;
    std::vector<std::complex<float>> x(n), y(n);
    std::copy(reference.begin(), reference.end(), x.begin());
    std::copy(other.begin(), other.end(), y.begin());
    fft(x, false);
    fft(y, false);
    for (std::size_t k = 0; k < n; ++k)
        x[k] = {x[k].real() * y[k].real() + x[k].imag() * y[k].imag(),
                x[k].imag() * y[k].real() - x[k].real() * y[k].imag()};
    fft(x, true);
    return bestLag(x.data(), n, reference, other, rate);
}

std::optional<Correlation> bestLag(const std::complex<float>* correlation, std::size_t n, const Envelope& reference,
                                   const Envelope& other, double rate) {
    const auto a = std::int64_t(reference.size()), b = std::int64_t(other.size());
    const std::int64_t minOverlap = std::max(std::min(a, b) / 4, morvel::convertSaturating<std::int64_t>(rate));
    std::int64_t admitted = 0, lag = 0;
    double sum = 0.0, sumSquares = 0.0, best = -1e30;
    for (std::int64_t k = 1 - b; k < a; ++k) {
        const std::int64_t overlap = std::min(k + b, a) - std::max<std::int64_t>(k, 0);
        if (overlap < minOverlap)
            continue;
        const double v = double(correlation[std::size_t((k + std::int64_t(n)) % std::int64_t(n))].real()) /
                         std::sqrt(double(overlap));
        ++admitted;
        sum += v;
        sumSquares += v * v;
        if (v > best) {
            best = v;
            lag = k;
        }
    }
    if (admitted < kMinAdmittedLags)
        return std::nullopt;
    const double mean = sum / double(admitted);
    const double variance = std::max(sumSquares / double(admitted) - mean * mean, 1e-20);

    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    const std::int64_t from = std::max<std::int64_t>(lag, 0), to = std::min(b + lag, a);
    for (std::int64_t j = from; j < to; ++j) {
        const double p = reference[std::size_t(j)], q = other[std::size_t(j - lag)];
        sx += p;
        sy += q;
        sxx += p * p;
        syy += q * q;
        sxy += p * q;
    }
    const double m = double(std::max<std::int64_t>(to - from, 1));
    const double cxy = sxy - sx * sy / m, cxx = sxx - sx * sx / m, cyy = syy - sy * sy / m;
    Correlation result;
    result.offset = double(lag) / rate;
    result.peak = (best - mean) / std::sqrt(variance);
    result.correlation = cxx > 1e-12 && cyy > 1e-12 ? cxy / std::sqrt(cxx * cyy) : 0.0;
    return result;
}

}  // namespace ardel::sync
