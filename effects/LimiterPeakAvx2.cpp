// The limiter's true-peak detector on eight phases a vector: each phase's even and odd taps
// summed in the order of the portable bank (no fused multiply-add), so both give the same bits.
// Compiled with -mavx2; reached only after the CPU check in Limiter.cpp.
#include <immintrin.h>

#include <cmath>

#include "effects/Limiter.h"

namespace ravelo::limiterPeak::avx2 {

float largestMagnitude(const float (*byTap)[8], const float* x, float quiet) noexcept {
    // x[31] was stored just now: read alone, so that no wide load waits on that store (a
    // store-to-load forwarding stall); x[23..30] overlap the third row.
    const __m256 sign = _mm256_set1_ps(-0.0f);
    __m256 loudest = _mm256_andnot_ps(sign, _mm256_set1_ps(x[31]));
    for (int i : {0, 8, 16, 23})
        loudest = _mm256_max_ps(loudest, _mm256_andnot_ps(sign, _mm256_loadu_ps(x + i)));
    if (_mm256_movemask_ps(_mm256_cmp_ps(loudest, _mm256_set1_ps(quiet), _CMP_NLT_UQ)) == 0)
        return 0.0f;
    __m256 even = _mm256_setzero_ps(), odd = _mm256_setzero_ps();
    for (int i = 0; i < LimiterDevice::kTaps; i += 2) {
        even = _mm256_add_ps(even, _mm256_mul_ps(_mm256_load_ps(byTap[i]), _mm256_set1_ps(x[i])));
        odd = _mm256_add_ps(odd, _mm256_mul_ps(_mm256_load_ps(byTap[i + 1]), _mm256_set1_ps(x[i + 1])));
    }
    const __m256 sum = _mm256_add_ps(even, odd);
    const __m256 magnitude = _mm256_andnot_ps(sign, sum);
    __m128 m = _mm_max_ps(_mm256_castps256_ps128(magnitude), _mm256_extractf128_ps(magnitude, 1));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 1));
    return _mm_cvtss_f32(m);
}

}  // namespace ravelo::limiterPeak::avx2
