#pragma once
// The body of the encoder's kernels (FlacKernels.h) but the autocorrelation's shared steps and
// the folded sums, which each build has of its own: included once by FlacKernels.cpp as it
// stands and once by FlacKernelsAvx2.cpp compiled for AVX2. Everything here has internal
// linkage, so the two builds never meet.
#include <cstddef>
#include <type_traits>
#include <utility>

#include "framework/audioformats/flac/internal/FlacKernels.h"

namespace morvel::formats::flac {
namespace {

// The whole steps of four terms a lag's sum has over `count` samples.
constexpr std::uint32_t autocorrelationSteps(std::uint32_t count, std::uint32_t lag) noexcept {
    return lag < count ? (count - lag) / 4 : 0;
}

// The autocorrelation's four lags from `first`, after the `shared` steps all four have: each
// lag's own further steps into its row of `acc`, its last terms one at a time, then its sum.
inline void finishLags(const double* x, std::uint32_t count, std::uint32_t maxLag, std::uint32_t first,
                       std::uint32_t shared, double (&acc)[4][4], double* out) {
    for (std::uint32_t g = 0; g < 4 && first + g <= maxLag; ++g) {
        const std::uint32_t lag = first + g;
        double* s = acc[g];
        std::uint32_t t = shared;
        for (; t < autocorrelationSteps(count, lag); ++t)
            for (std::uint32_t j = 0; j < 4; ++j)
                s[j] += x[lag + 4 * t + j] * x[4 * t + j];
        for (std::uint32_t k = lag + 4 * t; k < count; ++k)
            s[0] += x[k] * x[k - lag];
        out[lag] = (s[0] + s[1]) + (s[2] + s[3]);
    }
}

constexpr std::uint64_t magnitude(std::int64_t v) noexcept {
    const std::int64_t sign = v >> 63;
    return std::uint64_t((v ^ sign) - sign);
}

void fixedAbsSums(const std::int64_t* s, std::uint32_t n, std::uint64_t* sums) {
    for (std::uint32_t o = 0; o < 5; ++o)
        sums[o] = 0;
    // The first four samples, where each order counts only from its own warm-up.
    const std::uint32_t head = n < 4 ? n : 4;
    for (std::uint32_t i = 0; i < head; ++i) {
        sums[0] += magnitude(s[i]);
        if (i >= 1)
            sums[1] += magnitude(s[i] - s[i - 1]);
        if (i >= 2)
            sums[2] += magnitude(s[i] - 2 * s[i - 1] + s[i - 2]);
        if (i >= 3)
            sums[3] += magnitude(s[i] - 3 * s[i - 1] + 3 * s[i - 2] - s[i - 3]);
    }
    // Then every difference from the samples themselves: no chain from one sample to the next.
    std::uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (std::uint32_t i = 4; i < n; ++i) {
        const std::int64_t d1 = s[i] - s[i - 1], p1 = s[i - 1] - s[i - 2], q1 = s[i - 2] - s[i - 3],
                           r1 = s[i - 3] - s[i - 4];
        const std::int64_t d2 = d1 - p1, p2 = p1 - q1, q2 = q1 - r1;
        const std::int64_t d3 = d2 - p2, p3 = p2 - q2;
        s0 += magnitude(s[i]);
        s1 += magnitude(d1);
        s2 += magnitude(d2);
        s3 += magnitude(d3);
        s4 += magnitude(d3 - p3);
    }
    sums[0] += s0;
    sums[1] += s1;
    sums[2] += s2;
    sums[3] += s3;
    sums[4] += s4;
}

// Unrolled for its order. Unsigned, so that samples wider than the caller promised wrap instead
// of overflowing.
template <std::uint32_t Order>
void lpcResidual32Of(const std::int32_t* s, std::uint32_t n, const std::int32_t* coefficients, int shift,
                     std::int64_t* out) {
    std::uint32_t c[Order];
    for (std::uint32_t j = 0; j < Order; ++j)
        c[j] = std::uint32_t(coefficients[j]);
    for (std::uint32_t i = 0; i < Order; ++i)
        out[i] = s[i];
    for (std::uint32_t i = Order; i < n; ++i) {
        std::uint32_t sum = 0;
        for (std::uint32_t j = 0; j < Order; ++j)
            sum += c[j] * std::uint32_t(s[i - 1 - j]);
        out[i] = std::int64_t(s[i]) - std::int64_t(std::int32_t(sum) >> shift);
    }
}

template <std::size_t... I>
constexpr std::array<LpcResidual32, sizeof...(I)> lpcResidual32Table(std::index_sequence<I...>) {
    return {&lpcResidual32Of<std::uint32_t(I + 1)>...};
}

constexpr auto kLpcResidual32 = lpcResidual32Table(std::make_index_sequence<kMaxEncodedLpcOrder>());

}  // namespace
}  // namespace morvel::formats::flac
