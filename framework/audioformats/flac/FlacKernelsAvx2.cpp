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
    const auto steps = [count](std::uint32_t lag) { return lag < count ? (count - lag) / 4 : 0; };
    for (std::uint32_t first = 0; first <= maxLag; first += 4) {
        __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
        const std::uint32_t shared = steps(first + 3);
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
        for (std::uint32_t g = 0; g < 4 && first + g <= maxLag; ++g) {
            const std::uint32_t lag = first + g;
            double* s = acc[g];
            std::uint32_t t = shared;
            for (; t < steps(lag); ++t)
                for (std::uint32_t j = 0; j < 4; ++j)
                    s[j] += x[lag + 4 * t + j] * x[4 * t + j];
            for (std::uint32_t k = lag + 4 * t; k < count; ++k)
                s[0] += x[k] * x[k - lag];
            out[lag] = (s[0] + s[1]) + (s[2] + s[3]);
        }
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

constexpr FlacKernels kAvx2{autocorrelationAvx2, fixedAbsSums, foldedSumsAvx2, kLpcResidual32};

}  // namespace

const FlacKernels& avx2FlacKernelTable() {
    return kAvx2;
}

}  // namespace morvel::formats::flac
