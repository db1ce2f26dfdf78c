#pragma once
// The running-sum box passes of the blur. Across rows, 16 rows are gathered side by side so
// that each position is one sample of kLanes bytes; down columns, whole rows are summed at
// once. Either way every byte lane sums independently and the loops vectorise. One portable table and one
// compiled for AVX2; the tests hold both to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ardel::boxblur {

inline constexpr std::size_t kLanes = 64;

// Blurs `count` samples of kLanes bytes (sample after sample in `samples`) with a box of
// 2·radius + 1, edges repeating; sample x goes to out + x·outStride, its first outBytes bytes.
using Pass = void (*)(const std::uint8_t* samples, std::size_t count, std::uint32_t radius, std::uint8_t* out,
                      std::ptrdiff_t outStride, std::size_t outBytes);

// The same box down whole rows at once: row y of `rows` (each `bytes` long, `stride` apart)
// goes to out + y·outStride; `sums` holds room for `bytes` running sums.
using RowPass = void (*)(const std::uint8_t* rows, std::ptrdiff_t stride, std::size_t count, std::uint32_t radius,
                         std::uint8_t* out, std::ptrdiff_t outStride, std::size_t bytes, std::uint32_t* sums);

struct Kernels {
    const char* name;
    Pass pass;
    RowPass rows;
};

const Kernels& portableKernels();
// The AVX2 table, or null when this CPU lacks AVX2.
const Kernels* avx2Kernels();
// The AVX2 table itself, compiled for AVX2: reached only through avx2Kernels.
const Kernels& avx2KernelTable();
// The fastest table this CPU runs.
const Kernels& activeKernels();

// Boxes up to this width divide by multiplying: for sums n ≤ 255·d and m = ceil(2^24 / d),
// (n·m) >> 24 is n / d exactly and n·m stays below 2^32.
inline constexpr std::uint32_t kMaxMultiplyDivisor = 255;

// The shared body. Tag is a type from the including file's unnamed namespace, so each
// instruction-set variant is its own local instantiation; it calls no inline function of
// another header, whose out-of-line copy could carry one variant's instructions into another.
template <typename Tag, bool multiply>
void boxPass(const std::uint8_t* samples, std::size_t count, std::uint32_t radius, std::uint8_t* out,
             std::ptrdiff_t outStride, std::size_t outBytes) {
    constexpr std::size_t L = kLanes;
    const std::uint32_t divisor = 2 * radius + 1;
    const std::uint32_t multiplier = multiply ? ((std::uint32_t(1) << 24) + divisor - 1) / divisor : 0;
    const std::size_t last = count - 1;
    // Positions −r .. r: r + 1 copies of sample 0, the samples inside, and copies of the last.
    const std::size_t inside = radius < last ? radius : last;
    std::uint32_t sum[L];
    for (std::size_t l = 0; l < L; ++l)
        sum[l] = (radius + 1) * std::uint32_t(samples[l]);
    for (std::size_t k = 1; k <= inside; ++k)
        for (std::size_t l = 0; l < L; ++l)
            sum[l] += samples[k * L + l];
    if (radius > inside) {
        const std::uint32_t copies = std::uint32_t(radius - inside);
        for (std::size_t l = 0; l < L; ++l)
            sum[l] += copies * std::uint32_t(samples[last * L + l]);
    }
    std::uint8_t result[L];
    for (std::size_t x = 0; x < count; ++x) {
        for (std::size_t l = 0; l < L; ++l)
            result[l] = std::uint8_t(multiply ? (sum[l] * multiplier) >> 24 : sum[l] / divisor);
        std::uint8_t* o = out + std::ptrdiff_t(x) * outStride;
        if (outBytes == L)
            std::memcpy(o, result, L);
        else
            std::memcpy(o, result, outBytes);
        const std::size_t ahead = x + radius + 1;
        const std::uint8_t* add = samples + (ahead < last ? ahead : last) * L;
        const std::uint8_t* sub = samples + (x > radius ? x - radius : 0) * L;
        for (std::size_t l = 0; l < L; ++l)
            sum[l] += std::uint32_t(add[l]) - std::uint32_t(sub[l]);
    }
}

template <typename Tag, bool multiply>
void boxRows(const std::uint8_t* rows, std::ptrdiff_t stride, std::size_t count, std::uint32_t radius,
             std::uint8_t* out, std::ptrdiff_t outStride, std::size_t bytes, std::uint32_t* sums) {
    const std::uint32_t divisor = 2 * radius + 1;
    const std::uint32_t multiplier = multiply ? ((std::uint32_t(1) << 24) + divisor - 1) / divisor : 0;
    const std::size_t last = count - 1;
    const auto row = [rows, stride](std::size_t y) { return rows + std::ptrdiff_t(y) * stride; };
    const std::size_t inside = radius < last ? radius : last;
    const std::uint8_t* first = row(0);
    for (std::size_t i = 0; i < bytes; ++i)
        sums[i] = (radius + 1) * std::uint32_t(first[i]);
    for (std::size_t k = 1; k <= inside; ++k) {
        const std::uint8_t* r = row(k);
        for (std::size_t i = 0; i < bytes; ++i)
            sums[i] += r[i];
    }
    if (radius > inside) {
        const std::uint32_t copies = std::uint32_t(radius - inside);
        const std::uint8_t* r = row(last);
        for (std::size_t i = 0; i < bytes; ++i)
            sums[i] += copies * std::uint32_t(r[i]);
    }
    for (std::size_t y = 0; y < count; ++y) {
        std::uint8_t* o = out + std::ptrdiff_t(y) * outStride;
        for (std::size_t i = 0; i < bytes; ++i)
            o[i] = std::uint8_t(multiply ? (sums[i] * multiplier) >> 24 : sums[i] / divisor);
        const std::size_t ahead = y + radius + 1;
        const std::uint8_t* add = row(ahead < last ? ahead : last);
        const std::uint8_t* sub = row(y > radius ? y - radius : 0);
        for (std::size_t i = 0; i < bytes; ++i)
            sums[i] += std::uint32_t(add[i]) - std::uint32_t(sub[i]);
    }
}

template <typename Tag>
void rowPass(const std::uint8_t* rows, std::ptrdiff_t stride, std::size_t count, std::uint32_t radius,
             std::uint8_t* out, std::ptrdiff_t outStride, std::size_t bytes, std::uint32_t* sums) {
    if (2 * radius + 1 <= kMaxMultiplyDivisor)
        boxRows<Tag, true>(rows, stride, count, radius, out, outStride, bytes, sums);
    else
        boxRows<Tag, false>(rows, stride, count, radius, out, outStride, bytes, sums);
}

template <typename Tag>
void pass(const std::uint8_t* samples, std::size_t count, std::uint32_t radius, std::uint8_t* out,
          std::ptrdiff_t outStride, std::size_t outBytes) {
    if (2 * radius + 1 <= kMaxMultiplyDivisor)
        boxPass<Tag, true>(samples, count, radius, out, outStride, outBytes);
    else
        boxPass<Tag, false>(samples, count, radius, out, outStride, outBytes);
}

}  // namespace ardel::boxblur
