#pragma once
// The running-sum box passes of the blur. Across rows, 16 rows are gathered side by side so
// that each position is one sample of kLanes bytes; down columns, whole rows are summed at
// once. Either way every byte lane sums independently and the loops vectorise. One portable table and one
// compiled for AVX2; the tests hold both to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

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
// Boxes of 3 up to this width keep 16-bit sums, twice as many to a register: n ≤ 255·d fits,
// and for m = ceil(2^16 / d), (n·m) >> 16 is n / d exactly.
inline constexpr std::uint32_t kMaxNarrowDivisor = 15;

// How a box's sums become bytes: 16-bit sums by a 16-bit multiplier, 32-bit sums by a 24-bit
// one, or by dividing.
enum class Divide { narrow, multiply, divide };

// Templates on the tag, like the bodies below, so that no variant's copy stands in for another.
template <typename Tag>
constexpr Divide dividing(std::uint32_t divisor) {
    return divisor >= 3 && divisor <= kMaxNarrowDivisor
               ? Divide::narrow
               : (divisor <= kMaxMultiplyDivisor ? Divide::multiply : Divide::divide);
}

template <typename Tag, Divide divide>
struct BoxSums {
    using Sum = std::conditional_t<divide == Divide::narrow, std::uint16_t, std::uint32_t>;
    static constexpr unsigned shift = divide == Divide::narrow ? 16 : 24;

    explicit BoxSums(std::uint32_t radius)
        : divisor(2 * radius + 1),
          multiplier(
              unseen(Sum(divide == Divide::divide ? 0 : ((std::uint32_t(1) << shift) + divisor - 1) / divisor))) {}

    // Hides where the multiplier came from: knowing its range, GCC 12 keeps a 16-bit product in
    // 32-bit lanes instead of taking the high half of a 16-bit multiply.
    static Sum unseen(Sum value) {
        if constexpr (divide == Divide::narrow)
            __asm__("" : "+r"(value));
        return value;
    }

    std::uint8_t byte(Sum sum) const {
        if constexpr (divide == Divide::narrow)  // the high half of a 16-bit product, as vectors have it
            return std::uint8_t(std::uint16_t((std::uint32_t(sum) * std::uint32_t(multiplier)) >> 16));
        else
            return std::uint8_t(divide == Divide::divide ? sum / divisor : (sum * multiplier) >> shift);
    }

    const std::uint32_t divisor;
    const Sum multiplier;
};

// The shared body. Tag is a type from the including file's unnamed namespace, so each
// instruction-set variant is its own local instantiation; it calls no inline function of
// another header, whose out-of-line copy could carry one variant's instructions into another.
template <typename Tag, Divide divide>
void boxPass(const std::uint8_t* samples, std::size_t count, std::uint32_t radius, std::uint8_t* out,
             std::ptrdiff_t outStride, std::size_t outBytes) {
    constexpr std::size_t L = kLanes;
    using Sums = BoxSums<Tag, divide>;
    using Sum = typename Sums::Sum;
    const Sums box(radius);
    const std::size_t last = count - 1;
    // Positions −r .. r: r + 1 copies of sample 0, the samples inside, and copies of the last.
    const std::size_t inside = radius < last ? radius : last;
    Sum sum[L];
    for (std::size_t l = 0; l < L; ++l)
        sum[l] = Sum((radius + 1) * std::uint32_t(samples[l]));
    for (std::size_t k = 1; k <= inside; ++k)
        for (std::size_t l = 0; l < L; ++l)
            sum[l] = Sum(sum[l] + samples[k * L + l]);
    if (radius > inside) {
        const std::uint32_t copies = std::uint32_t(radius - inside);
        for (std::size_t l = 0; l < L; ++l)
            sum[l] = Sum(sum[l] + copies * std::uint32_t(samples[last * L + l]));
    }
    std::uint8_t result[L];
    for (std::size_t x = 0; x < count; ++x) {
        for (std::size_t l = 0; l < L; ++l)
            result[l] = box.byte(sum[l]);
        std::uint8_t* o = out + std::ptrdiff_t(x) * outStride;
        if (outBytes == L)
            std::memcpy(o, result, L);
        else
            std::memcpy(o, result, outBytes);
        const std::size_t ahead = x + radius + 1;
        const std::uint8_t* add = samples + (ahead < last ? ahead : last) * L;
        const std::uint8_t* sub = samples + (x > radius ? x - radius : 0) * L;
        for (std::size_t l = 0; l < L; ++l)
            sum[l] = Sum(sum[l] + std::uint32_t(add[l]) - std::uint32_t(sub[l]));
    }
}

template <typename Tag, Divide divide>
void boxRows(const std::uint8_t* rows, std::ptrdiff_t stride, std::size_t count, std::uint32_t radius,
             std::uint8_t* out, std::ptrdiff_t outStride, std::size_t bytes, std::uint32_t* wideSums) {
    using Sums = BoxSums<Tag, divide>;
    using Sum = typename Sums::Sum;
    const Sums box(radius);
    // Narrow sums use the front half of the room given for 32-bit ones.
    Sum* sums = reinterpret_cast<Sum*>(wideSums);
    const std::size_t last = count - 1;
    const auto row = [rows, stride](std::size_t y) { return rows + std::ptrdiff_t(y) * stride; };
    const std::size_t inside = radius < last ? radius : last;
    const std::uint8_t* first = row(0);
    for (std::size_t i = 0; i < bytes; ++i)
        sums[i] = Sum((radius + 1) * std::uint32_t(first[i]));
    for (std::size_t k = 1; k <= inside; ++k) {
        const std::uint8_t* r = row(k);
        for (std::size_t i = 0; i < bytes; ++i)
            sums[i] = Sum(sums[i] + r[i]);
    }
    if (radius > inside) {
        const std::uint32_t copies = std::uint32_t(radius - inside);
        const std::uint8_t* r = row(last);
        for (std::size_t i = 0; i < bytes; ++i)
            sums[i] = Sum(sums[i] + copies * std::uint32_t(r[i]));
    }
    // One sweep a row: each sum gives its byte and moves on while it is in a register.
    for (std::size_t y = 0; y < count; ++y) {
        std::uint8_t* o = out + std::ptrdiff_t(y) * outStride;
        const std::size_t ahead = y + radius + 1;
        const std::uint8_t* add = row(ahead < last ? ahead : last);
        const std::uint8_t* sub = row(y > radius ? y - radius : 0);
        for (std::size_t i = 0; i < bytes; ++i) {
            const Sum sum = sums[i];
            o[i] = box.byte(sum);
            sums[i] = Sum(sum + std::uint32_t(add[i]) - std::uint32_t(sub[i]));
        }
    }
}

template <typename Tag>
void rowPass(const std::uint8_t* rows, std::ptrdiff_t stride, std::size_t count, std::uint32_t radius,
             std::uint8_t* out, std::ptrdiff_t outStride, std::size_t bytes, std::uint32_t* sums) {
    switch (dividing<Tag>(2 * radius + 1)) {
        case Divide::narrow:
            return boxRows<Tag, Divide::narrow>(rows, stride, count, radius, out, outStride, bytes, sums);
        case Divide::multiply:
            return boxRows<Tag, Divide::multiply>(rows, stride, count, radius, out, outStride, bytes, sums);
        case Divide::divide:
            return boxRows<Tag, Divide::divide>(rows, stride, count, radius, out, outStride, bytes, sums);
    }
}

template <typename Tag>
void pass(const std::uint8_t* samples, std::size_t count, std::uint32_t radius, std::uint8_t* out,
          std::ptrdiff_t outStride, std::size_t outBytes) {
    switch (dividing<Tag>(2 * radius + 1)) {
        case Divide::narrow:
            return boxPass<Tag, Divide::narrow>(samples, count, radius, out, outStride, outBytes);
        case Divide::multiply:
            return boxPass<Tag, Divide::multiply>(samples, count, radius, out, outStride, outBytes);
        case Divide::divide:
            return boxPass<Tag, Divide::divide>(samples, count, radius, out, outStride, outBytes);
    }
}

}  // namespace ardel::boxblur
