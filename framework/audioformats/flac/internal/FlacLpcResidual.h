#pragma once
// The LPC residual in 64-bit arithmetic, for 32-bit and 64-bit samples alike. Internal linkage,
// as FlacKernelsBody.h has: a build of the kernels for other instructions that includes it
// keeps instances of its own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "framework/audioformats/flac/internal/FlacKernels.h"

namespace morvel::formats::flac {
namespace {

// The residual of one order, unrolled for it: out[0...Order) are the warm-up samples; true
// when every residual fits 32 bits. The sums are exact for samples of up to 32 bits, and
// unsigned, so that samples wider than the caller promised wrap instead of overflowing.
template <std::uint32_t Order, typename Sample>
bool lpcResidualOf(const Sample* s, std::uint32_t n, const std::int32_t* coefficients, int shift, std::int64_t* out) {
    std::int64_t c[Order];
    for (std::uint32_t j = 0; j < Order; ++j)
        c[j] = coefficients[j];
    for (std::uint32_t i = 0; i < Order; ++i)
        out[i] = s[i];
    std::uint64_t outside = 0;
    for (std::uint32_t i = Order; i < n; ++i) {
        std::uint64_t sum = 0;
        for (std::uint32_t j = 0; j < Order; ++j)
            sum += std::uint64_t(c[j]) * std::uint64_t(s[i - 1 - j]);
        const std::int64_t r = std::int64_t(s[i]) - (std::int64_t(sum) >> shift);
        out[i] = r;
        outside |= outside32(r);
    }
    return outside == 0;
}

template <typename Sample>
using LpcResidualOf = bool (*)(const Sample*, std::uint32_t, const std::int32_t*, int, std::int64_t*);

template <typename Sample, std::size_t... I>
constexpr std::array<LpcResidualOf<Sample>, sizeof...(I)> lpcResidualTable(std::index_sequence<I...>) {
    return {&lpcResidualOf<std::uint32_t(I + 1), Sample>...};
}

// Entry o - 1 for order o.
template <typename Sample>
constexpr auto kLpcResidual = lpcResidualTable<Sample>(std::make_index_sequence<kMaxEncodedLpcOrder>());

}  // namespace
}  // namespace morvel::formats::flac
