#pragma once
// The encoder's inner loops, in two builds that give the same results: the portable one and
// the same source compiled for AVX2 (FlacKernelsBody.h), where the compiler runs them on
// wider vectors, with the autocorrelation and the folded sums written in AVX2 intrinsics.
// The floating-point sums keep their order (no contraction, no reassociation), so both builds
// give the same bits. `flacKernels()` picks the AVX2 build after a run-time CPU check.
#include <array>
#include <cstdint>

#include "framework/audioformats/flac/internal/FlacSubframeEncoder.h"

namespace morvel::formats::flac {

// Signed residuals to the unsigned form Rice codes: 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
// Without a branch: the signs of residuals are what a predictor cannot guess.
constexpr std::uint32_t fold(std::int64_t r) noexcept {
    return std::uint32_t((std::uint64_t(r) << 1) ^ std::uint64_t(r >> 63));
}

// Nonzero once some residual passed is outside the signed 32-bit range.
constexpr std::uint64_t outside32(std::int64_t r) noexcept {
    return (std::uint64_t(r) + 0x80000000u) >> 32;
}

// out[0...order) are the warm-up samples, then s[i] - (Σ c[j]·s[i - 1 - j] >> shift) in 32-bit
// arithmetic, which the caller has shown exact.
using LpcResidual32 = void (*)(const std::int32_t* s, std::uint32_t n, const std::int32_t* coefficients, int shift,
                               std::int64_t* out);

struct FlacKernels {
    // out[lag] for lag <= maxLag < count: four running sums of x[k]·x[k - lag] each, over
    // k = lag + j, lag + j + 4, ... (j < 4) while four remain, the rest added to the first,
    // then (s0 + s1) + (s2 + s3).
    void (*autocorrelation)(const double* x, std::uint32_t count, std::uint32_t maxLag, double* out);
    // The sums of the absolute residuals of the fixed orders 0 to 4 over n samples, each
    // after its own warm-up.
    void (*fixedAbsSums)(const std::int64_t* samples, std::uint32_t n, std::uint64_t* sums);
    // sums[p] = Σ fold(residuals[i]) over i in [p·size, (p + 1)·size) for p < partitions, the
    // first partition from `order`.
    void (*foldedSums)(const std::int64_t* residuals, std::uint32_t partitions, std::uint32_t size, std::uint32_t order,
                       std::uint64_t* sums);
    std::array<LpcResidual32, kMaxEncodedLpcOrder> lpcResidual32;  // entry o - 1 for order o
    // The same residuals in 64-bit sums of the 32-bit samples' products, exact for every
    // sample that fits 32 bits; true when every residual fits 32 bits too.
    bool (*lpcResidualWide)(const std::int32_t* s, std::uint32_t n, std::uint32_t order,
                            const std::int32_t* coefficients, int shift, std::int64_t* out);
};

const FlacKernels& portableFlacKernels();
// Null when the CPU lacks AVX2.
const FlacKernels* avx2FlacKernels();
const FlacKernels& flacKernels();

}  // namespace morvel::formats::flac
