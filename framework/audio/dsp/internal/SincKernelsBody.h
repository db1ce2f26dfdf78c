#pragma once
// The body of the sinc kernels (SincKernels.h), included once by each build: as it stands by
// SincKernels.cpp, where std::fma comes from the C library, and with FMA enabled by
// SincKernelsFma.cpp, where the same operations are AVX2 fused multiply-adds. Everything here
// has internal linkage, so the two builds never meet.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "framework/audio/dsp/internal/SincKernels.h"

#if defined(__FMA__)
#include <immintrin.h>
#endif

namespace morvel::dsp::detail {
namespace {

// The table row a position reads.
inline int phaseAt(const SincTable& table, double s) noexcept {
    return std::min(int((s - std::floor(s)) * double(table.phases)), table.phases - 1);
}

// One output at position s: for every tap the table row and its slope give the coefficient,
// c = row + g × slope, and both channels sum c × x, each over two chains of eight lanes (taps t
// to t + 7 and t + 8 to t + 15 of every sixteen), all as fused multiply-adds.
inline void interpolate(const SincTable& table, const float* left, const float* right, double s, float& outLeft,
                        float& outRight) noexcept {
    const double whole = std::floor(s);
    const double at = (s - whole) * double(table.phases);
    const int phase = std::min(int(at), table.phases - 1);
    const float g = float(at - double(phase));
    const auto first = std::ptrdiff_t(whole) - table.halfWidth + 1;
    const float* xl = left + first;
    const float* xr = right + first;
    const float* row = table.data + 2 * std::ptrdiff_t(phase) * table.width;
    const float* slope = row + table.width;
    float l[8], r[8];
#if defined(__FMA__)
    const __m256 gain = _mm256_set1_ps(g);
    __m256 l0 = _mm256_setzero_ps(), l1 = l0, r0 = l0, r1 = l0;
    for (int t = 0; t < table.width; t += 16) {
        const __m256 c0 = _mm256_fmadd_ps(gain, _mm256_loadu_ps(slope + t), _mm256_loadu_ps(row + t));
        const __m256 c1 = _mm256_fmadd_ps(gain, _mm256_loadu_ps(slope + t + 8), _mm256_loadu_ps(row + t + 8));
        l0 = _mm256_fmadd_ps(c0, _mm256_loadu_ps(xl + t), l0);
        r0 = _mm256_fmadd_ps(c0, _mm256_loadu_ps(xr + t), r0);
        l1 = _mm256_fmadd_ps(c1, _mm256_loadu_ps(xl + t + 8), l1);
        r1 = _mm256_fmadd_ps(c1, _mm256_loadu_ps(xr + t + 8), r1);
    }
    _mm256_storeu_ps(l, _mm256_add_ps(l0, l1));
    _mm256_storeu_ps(r, _mm256_add_ps(r0, r1));
#else
    float l0[8] = {}, l1[8] = {}, r0[8] = {}, r1[8] = {};
    for (int t = 0; t < table.width; t += 16)
        for (int j = 0; j < 8; ++j) {
            const float c0 = std::fma(g, slope[t + j], row[t + j]);
            const float c1 = std::fma(g, slope[t + 8 + j], row[t + 8 + j]);
            l0[j] = std::fma(c0, xl[t + j], l0[j]);
            r0[j] = std::fma(c0, xr[t + j], r0[j]);
            l1[j] = std::fma(c1, xl[t + 8 + j], l1[j]);
            r1[j] = std::fma(c1, xr[t + 8 + j], r1[j]);
        }
    for (int j = 0; j < 8; ++j)
        l[j] = l0[j] + l1[j], r[j] = r0[j] + r1[j];
#endif
    // The lanes summed as (0 + 4) + (1 + 5), (2 + 6) + (3 + 7).
    outLeft = ((l[0] + l[4]) + (l[1] + l[5])) + ((l[2] + l[6]) + (l[3] + l[7]));
    outRight = ((r[0] + r[4]) + (r[1] + r[5])) + ((r[2] + r[6]) + (r[3] + r[7]));
}

// The outputs in batches, each taken in the order of the rows it reads, so that a row is read
// for several outputs while it is in the cache: the table is too large for it.
void runSinc(const SincTable& table, const float* left, const float* right, const double* positions, int count,
             float* outLeft, float* outRight) {
    constexpr int kBatch = 1024;
    constexpr int kMostPhases = 256;
    if (table.phases > kMostPhases) {
        for (int k = 0; k < count; ++k)
            interpolate(table, left, right, positions[k], outLeft[k], outRight[k]);
        return;
    }
    for (int from = 0; from < count; from += kBatch) {
        const int n = std::min(kBatch, count - from);
        int start[kMostPhases + 1] = {};
        int phase[kBatch], order[kBatch];
        for (int k = 0; k < n; ++k)
            ++start[(phase[k] = phaseAt(table, positions[from + k])) + 1];
        for (int p = 0; p < table.phases; ++p)
            start[p + 1] += start[p];
        for (int k = 0; k < n; ++k)
            order[start[phase[k]]++] = from + k;
        for (int i = 0; i < n; ++i) {
            const int k = order[i];
            interpolate(table, left, right, positions[k], outLeft[k], outRight[k]);
        }
    }
}

// Two outputs from one row of coefficients c, each as interpolate sums it: both channels over
// two chains of eight lanes, the lanes then summed in the same order, so that a row holding
// interpolate's coefficients gives its bits. xa and xb are the first samples each reads; the
// row is loaded once for both, and eight chains of fused multiply-adds are in flight.
#if defined(__FMA__)
inline float sumLanes(__m256 v) noexcept {
    const __m128 a = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));  // j + (j + 4)
    const __m128 b = _mm_add_ps(a, _mm_movehdup_ps(a));  // (0 + 4) + (1 + 5), (2 + 6) + (3 + 7)
    return _mm_cvtss_f32(_mm_add_ss(b, _mm_movehl_ps(b, b)));
}
#endif

struct GridPair {
    float leftA, rightA, leftB, rightB;
};

inline GridPair gridPair(const float* c, const float* left, const float* right, std::ptrdiff_t xa, std::ptrdiff_t xb,
                         int width) noexcept {
    const float *xla = left + xa, *xra = right + xa, *xlb = left + xb, *xrb = right + xb;
#if defined(__FMA__)
    __m256 la0 = _mm256_setzero_ps(), la1 = la0, ra0 = la0, ra1 = la0, lb0 = la0, lb1 = la0, rb0 = la0, rb1 = la0;
    for (int t = 0; t < width; t += 16) {
        const __m256 c0 = _mm256_loadu_ps(c + t), c1 = _mm256_loadu_ps(c + t + 8);
        la0 = _mm256_fmadd_ps(c0, _mm256_loadu_ps(xla + t), la0);
        ra0 = _mm256_fmadd_ps(c0, _mm256_loadu_ps(xra + t), ra0);
        lb0 = _mm256_fmadd_ps(c0, _mm256_loadu_ps(xlb + t), lb0);
        rb0 = _mm256_fmadd_ps(c0, _mm256_loadu_ps(xrb + t), rb0);
        la1 = _mm256_fmadd_ps(c1, _mm256_loadu_ps(xla + t + 8), la1);
        ra1 = _mm256_fmadd_ps(c1, _mm256_loadu_ps(xra + t + 8), ra1);
        lb1 = _mm256_fmadd_ps(c1, _mm256_loadu_ps(xlb + t + 8), lb1);
        rb1 = _mm256_fmadd_ps(c1, _mm256_loadu_ps(xrb + t + 8), rb1);
    }
    return {sumLanes(_mm256_add_ps(la0, la1)), sumLanes(_mm256_add_ps(ra0, ra1)), sumLanes(_mm256_add_ps(lb0, lb1)),
            sumLanes(_mm256_add_ps(rb0, rb1))};
#else
    float sums[4];
    const float* channels[4] = {xla, xra, xlb, xrb};
    for (int o = 0; o < 4; ++o) {
        const float* x = channels[o];
        float v0[8] = {}, v1[8] = {};
        for (int t = 0; t < width; t += 16)
            for (int j = 0; j < 8; ++j) {
                v0[j] = std::fma(c[t + j], x[t + j], v0[j]);
                v1[j] = std::fma(c[t + 8 + j], x[t + 8 + j], v1[j]);
            }
        float v[8];
        for (int j = 0; j < 8; ++j)
            v[j] = v0[j] + v1[j];
        sums[o] = ((v[0] + v[4]) + (v[1] + v[5])) + ((v[2] + v[6]) + (v[3] + v[7]));
    }
    return {sums[0], sums[1], sums[2], sums[3]};
#endif
}

// Outputs `phases` apart read the same row, `period` samples further on. The outputs are taken
// row by row within chunks, each row for all its outputs while it is in the cache (the rows
// together are not), and the positions of a chunk's first `phases` outputs stepped in
// integers: the row moves on by grid.step, and past the last row it wraps and the samples move
// on by one more (a carry, not a branch).
void runSincGrid(const SincGrid& grid, const float* left, const float* right, std::ptrdiff_t whole, int row, int count,
                 float* outLeft, float* outRight) {
    constexpr int kChunk = 1024;
    const int q = grid.phases;
    const std::ptrdiff_t period = std::ptrdiff_t(grid.advance) * q + grid.step;
    const int rounds = std::max(1, kChunk / q);
    std::ptrdiff_t first = whole - grid.halfWidth + 1;
    for (int from = 0; from < count; from += rounds * q, first += rounds * period) {
        const int n = std::min(rounds * q, count - from);
        float* l = outLeft + from;
        float* r = outRight + from;
        std::ptrdiff_t at = first;
        int phase = row;
        for (int k = 0; k < std::min(q, n); ++k) {
            const float* c = grid.rows + std::ptrdiff_t(phase) * grid.width;
            int i = k;
            std::ptrdiff_t x = at;
            for (; i + q < n; i += 2 * q, x += 2 * period) {
                const GridPair p = gridPair(c, left, right, x, x + period, grid.width);
                l[i] = p.leftA, r[i] = p.rightA, l[i + q] = p.leftB, r[i + q] = p.rightB;
            }
            if (i < n) {
                const GridPair p = gridPair(c, left, right, x, x, grid.width);
                l[i] = p.leftA, r[i] = p.rightA;
            }
            phase += grid.step;
            const int carry = int(phase >= q);
            phase -= carry * q;
            at += grid.advance + carry;
        }
    }
}

constexpr SincKernels kSincKernels = {runSinc, runSincGrid};

}  // namespace
}  // namespace morvel::dsp::detail
