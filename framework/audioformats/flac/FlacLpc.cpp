/*
 * Works out linear predictors for the encoder. Samples are windowed and correlated with
 * themselves, levinsonDurbin turns the correlations into one predictor for each order, and
 * quantize turns a predictor into integers with a shift. precisionFor picks a width in bits from
 * the block size. Only autocorrelation keeps anything between calls, in the caller's Scratch.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/audioformats/flac/internal/FlacKernels.h"
#include "framework/audioformats/flac/internal/FlacSubframeEncoder.h"

namespace morvel::formats::flac::lpc {

void autocorrelation(const std::int64_t* samples, std::uint32_t count, std::uint32_t maxLag, double* out,
                     Scratch& scratch) {
    // The window depends only on count, so it is rebuilt just when the block size changes. Under 4
    // samples taper is 0 and the window stays flat.
    if (scratch.window.size() != count) {
        // Tukey: raised-cosine quarter blocks at both ends, flat between.
        scratch.window.assign(count, 1.0);
        const std::uint32_t taper = count / 4;
        for (std::uint32_t i = 0; i < taper; ++i) {
            const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * double(i) / double(taper));
            scratch.window[i] = w;
            scratch.window[count - 1 - i] = w;
        }
    }
    scratch.windowed.resize(count);
    double* x = scratch.windowed.data();
    for (std::uint32_t i = 0; i < count; ++i)
        x[i] = double(samples[i]) * scratch.window[i];

    flacKernels().autocorrelation(x, count, maxLag, out);
}

// Row i - 1 of coefficients receives the predictor of order i, and error[i - 1] the energy it
// leaves unpredicted. Returns how many orders were filled, 0 for silence.
std::uint32_t levinsonDurbin(const double* autocorrelation, std::uint32_t maxOrder,
                             double (&coefficients)[kMaxEncodedLpcOrder][kMaxEncodedLpcOrder], double* error) {
    if (!(autocorrelation[0] > 0))
        return 0;
    maxOrder = std::min(maxOrder, kMaxEncodedLpcOrder);
    double a[kMaxEncodedLpcOrder] = {};  // a[j] predicts from the sample j + 1 back
    double err = autocorrelation[0];
    for (std::uint32_t i = 1; i <= maxOrder; ++i) {
        double acc = autocorrelation[i];
        for (std::uint32_t j = 1; j < i; ++j)
            acc -= a[j - 1] * autocorrelation[i - j];
        const double k = acc / err;
        // A perfect prediction leaves err at 0, and the next division gives infinity or NaN. The
        // orders already stored stay usable.
        if (!std::isfinite(k))
            return i - 1;
        double next[kMaxEncodedLpcOrder];
        for (std::uint32_t j = 1; j < i; ++j)
            next[j - 1] = a[j - 1] - k * a[i - j - 1];
        std::copy(next, next + i - 1, a);
        a[i - 1] = k;
        std::copy(a, a + i, coefficients[i - 1]);
        err = std::max(err * (1.0 - k * k), 0.0);
        error[i - 1] = err;
    }
    return maxOrder;
}

// Returns the shift, or -1 if the largest coefficient can't fit the precision. With precision 12
// and cmax 1.8, exponent is 1, room and shift are 10, and 1.8 becomes 1843.
int quantize(const double* coefficients, std::uint32_t order, std::uint32_t precision, std::int32_t* out) {
    double cmax = 0;
    for (std::uint32_t j = 0; j < order; ++j)
        cmax = std::max(cmax, std::fabs(coefficients[j]));
    if (!(cmax > 0)) {
        std::fill(out, out + order, 0);
        return 0;
    }
    int exponent;
    std::frexp(cmax, &exponent);  // cmax = mantissa * 2^exponent, mantissa in [0.5, 1)
    const int room = int(precision) - 1 - exponent;
    if (room < 0)
        return -1;
    const int shift = std::min(room, 15);
    const double scale = std::ldexp(1.0, shift);
    const double qmax = std::ldexp(1.0, int(precision) - 1) - 1, qmin = -std::ldexp(1.0, int(precision) - 1);
    // Error feedback: what one coefficient loses to rounding the next one takes up.
    double acc = 0;
    for (std::uint32_t j = 0; j < order; ++j) {
        acc += coefficients[j] * scale;
        // Rounding can pass the range: at shift 10, 1.9999 rounds to 2048, one above the 12-bit
        // maximum.
        const double q = std::clamp(std::round(acc), qmin, qmax);
        acc -= q;
        out[j] = std::int32_t(q);
    }
    return shift;
}

// A block of 4096 passes five limits and gets 12 bits; anything above 4608 gets 13.
std::uint32_t precisionFor(std::uint32_t blockSize) {
    constexpr std::uint32_t kLimits[] = {192, 384, 576, 1152, 2304, 4608};
    std::uint32_t precision = 7;
    for (std::uint32_t limit : kLimits) {
        if (blockSize <= limit)
            return precision;
        ++precision;
    }
    return precision;
}

}  // namespace morvel::formats::flac::lpc
