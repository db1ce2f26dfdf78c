// The encoder's kernels built for AVX2: the body's loops, which the compiler runs on 256-bit
// vectors, the folded sums in intrinsics, and the autocorrelation on four lags at once, a
// vector holding one lag's four sums (the lanes are the portable build's s0 to s3, so the sums
// come out the same). Compiled with
// -mavx2; reached only after the CPU check in FlacKernels.cpp.
#include <immintrin.h>

#include "framework/audioformats/flac/internal/FlacKernelsBody.h"

namespace morvel::formats::flac {

namespace {

void autocorrelationAvx2(const double* x, std::uint32_t count, std::uint32_t maxLag, double* out) {
    for (std::uint32_t first = 0; first <= maxLag; first += 4) {
        __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
        const std::uint32_t shared = autocorrelationSteps(count, first + 3);
        for (std::uint32_t t = 0; t < shared; ++t) {
            const double* back = x + 4 * t;
            const __m256d b = _mm256_loadu_pd(back);
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_loadu_pd(back + first), b));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(_mm256_loadu_pd(back + first + 1), b));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(_mm256_loadu_pd(back + first + 2), b));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(_mm256_loadu_pd(back + first + 3), b));
        }
        double acc[4][4];
        _mm256_storeu_pd(acc[0], a0);
        _mm256_storeu_pd(acc[1], a1);
        _mm256_storeu_pd(acc[2], a2);
        _mm256_storeu_pd(acc[3], a3);
        finishLags(x, count, maxLag, first, shared, acc, out);
    }
}

// fold(r) four at a time: (r << 1) ^ (r >> 63) through a sign compare (AVX2 has no 64-bit
// arithmetic shift), its low 32 bits summed in 64.
void foldedSumsAvx2(const std::int64_t* residuals, std::uint32_t partitions, std::uint32_t size, std::uint32_t order,
                    std::uint64_t* sums) {
    const __m256i low32 = _mm256_set1_epi64x(0xFFFFFFFF), zero = _mm256_setzero_si256();
    for (std::uint32_t p = 0; p < partitions; ++p) {
        std::uint32_t i = p == 0 ? order : p * size;
        const std::uint32_t end = (p + 1) * size;
        __m256i sum = zero;
        for (; i + 4 <= end; i += 4) {
            const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(residuals + i));
            const __m256i folded = _mm256_xor_si256(_mm256_slli_epi64(r, 1), _mm256_cmpgt_epi64(zero, r));
            sum = _mm256_add_epi64(sum, _mm256_and_si256(folded, low32));
        }
        std::uint64_t lanes[4];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), sum);
        std::uint64_t total = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
        for (; i < end; ++i)
            total += fold(residuals[i]);
        sums[p] = total;
    }
}

// Four residuals at a time: each product of two 32-bit values whole in a 64-bit lane
// (vpmuldq), the sums in 64 bits, the arithmetic shift as a logical one between two sign flips
// (AVX2 has no 64-bit arithmetic shift).
bool lpcResidualWideAvx2(const std::int32_t* s, std::uint32_t n, std::uint32_t order, const std::int32_t* coefficients,
                         int shift, std::int64_t* out) {
    for (std::uint32_t i = 0; i < order && i < n; ++i)
        out[i] = s[i];
    __m256i c[kMaxEncodedLpcOrder];
    for (std::uint32_t j = 0; j < order; ++j)
        c[j] = _mm256_set1_epi64x(coefficients[j]);
    const __m256i zero = _mm256_setzero_si256(), bias = _mm256_set1_epi64x(0x80000000);
    const __m128i count = _mm_cvtsi32_si128(shift);
    const auto widened = [](const std::int32_t* p) {
        return _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    };
    __m256i outsideLanes = zero;
    std::uint32_t i = order;
    for (; i + 4 <= n; i += 4) {
        __m256i sum = zero;
        for (std::uint32_t j = 0; j < order; ++j)
            sum = _mm256_add_epi64(sum, _mm256_mul_epi32(c[j], widened(s + i - 1 - j)));
        const __m256i sign = _mm256_cmpgt_epi64(zero, sum);
        const __m256i shifted = _mm256_xor_si256(_mm256_srl_epi64(_mm256_xor_si256(sum, sign), count), sign);
        const __m256i r = _mm256_sub_epi64(widened(s + i), shifted);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), r);
        outsideLanes = _mm256_or_si256(outsideLanes, _mm256_srli_epi64(_mm256_add_epi64(r, bias), 32));
    }
    std::uint64_t outside = _mm256_testz_si256(outsideLanes, outsideLanes) ? 0 : 1;
    for (; i < n; ++i) {
        std::int64_t sum = 0;
        for (std::uint32_t j = 0; j < order; ++j)
            sum += std::int64_t(coefficients[j]) * s[i - 1 - j];
        const std::int64_t r = s[i] - (sum >> shift);
        out[i] = r;
        outside |= outside32(r);
    }
    return outside == 0;
}

constexpr FlacKernels kAvx2{autocorrelationAvx2, fixedAbsSums, foldedSumsAvx2, kLpcResidual32, lpcResidualWideAvx2};

}  // namespace

const FlacKernels& avx2FlacKernelTable() {
    return kAvx2;
}

}  // namespace morvel::formats::flac
