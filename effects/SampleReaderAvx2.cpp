// The windowed-sinc reader on four taps a vector: each tap's position, table points and weight
// computed as the portable reader computes them (no fused multiply-add), and the sums kept in the
// same four lanes in the same order, so both give the same bits. Compiled with -mavx2; reached
// only after the CPU check in Modulation.cpp.
#include <immintrin.h>

#include <cmath>

#include "effects/Modulation.h"

namespace ravelo::sampleReader::avx2 {

float read(const Kernel& table, const float* ring, int size, double position) noexcept {
    constexpr double kStep = Kernel::kPerSample / 1.1111111111111112;
    constexpr int kTaps = 28;
    const double base = std::floor(position);
    const int i = int(base);
    const double f = position - base;
    alignas(16) float x[kTaps];
    // i lies in the ring, so one wrap brings the first tap there (no division a read).
    int slot = i - 13 < 0 ? i - 13 + size : i - 13;
    if (slot < 0 || slot >= size)
        slot = ((i - 13) % size + size) % size;
    // Read in place where the 28 lie in a row, else copied out around the ring's end.
    const float* row = ring + slot;
    if (slot + kTaps > size) {
        for (int j = 0; j < kTaps; ++j, slot = slot + 1 == size ? 0 : slot + 1)
            x[j] = ring[slot];
        row = x;
    }
    const __m256d fraction = _mm256_set1_pd(f);
    const __m256d step = _mm256_set1_pd(kStep);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128i last = _mm_set1_epi32(Kernel::kSize - 2);
    const __m256i pairOrder = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const double* pairs = reinterpret_cast<const double*>(table.pairs.data());
    __m128 sums = _mm_setzero_ps(), accs = _mm_setzero_ps();
    for (int j = 0; j < kTaps; j += 4) {
        const __m256d offsets = _mm256_setr_pd(j - 13, j - 12, j - 11, j - 10);
        const __m256d u = _mm256_mul_pd(_mm256_and_pd(_mm256_sub_pd(offsets, fraction), magnitude), step);
        const __m128i at = _mm_min_epi32(_mm256_cvttpd_epi32(u), last);
        const __m128 t = _mm256_cvtpd_ps(_mm256_sub_pd(u, _mm256_cvtepi32_pd(at)));
        // Each tap's two table points in one 64-bit load.
        alignas(16) int slots[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(slots), at);
        const __m256 points = _mm256_permutevar8x32_ps(
            _mm256_castpd_ps(_mm256_setr_pd(pairs[slots[0]], pairs[slots[1]], pairs[slots[2]], pairs[slots[3]])),
            pairOrder);
        const __m128 a = _mm256_castps256_ps128(points);
        const __m128 b = _mm256_extractf128_ps(points, 1);
        const __m128 w = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t));
        sums = _mm_add_ps(sums, w);
        accs = _mm_add_ps(accs, _mm_mul_ps(w, _mm_loadu_ps(row + j)));
    }
    alignas(16) float s[4], q[4];
    _mm_store_ps(s, sums);
    _mm_store_ps(q, accs);
    const float sum = (s[0] + s[1]) + (s[2] + s[3]);
    const float acc = (q[0] + q[1]) + (q[2] + q[3]);
    return sum > 0.000001f ? acc / sum : 0.0f;
}

}  // namespace ravelo::sampleReader::avx2
