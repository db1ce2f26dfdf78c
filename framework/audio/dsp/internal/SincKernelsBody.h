#pragma once
// The body of the sinc kernels (SincKernels.h), included once by each build.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "framework/audio/dsp/internal/SincKernels.h"

namespace morvel::dsp::detail {
namespace {

using Lanes8 = float __attribute__((vector_size(32)));

// The table row a position reads.
inline int phaseAt(const SincTable& table, double s) noexcept {
    return std::min(int((s - std::floor(s)) * double(table.phases)), table.phases - 1);
}

// One output at position s.
inline void interpolate(const SincTable& table, const float* left, const float* right, double s, float& outLeft,
                        float& outRight) noexcept {
    {
        const double whole = std::floor(s);
        const double at = (s - whole) * double(table.phases);
        const int phase = std::min(int(at), table.phases - 1);
        const Lanes8 g = Lanes8{} + float(at - double(phase));
        const auto first = std::ptrdiff_t(whole) - table.halfWidth + 1;
        const float* xl = left + first;
        const float* xr = right + first;
        const float* row = table.rows + std::ptrdiff_t(phase) * table.width;
        const float* slope = table.slope + std::ptrdiff_t(phase) * table.width;
        // Two sums a channel, over alternate runs of eight taps, for two independent chains of
        // additions. (Eight-float vectors stay inside this function: passing them would change
        // the ABI between the two builds.)
        Lanes8 l0 = {}, l1 = {}, r0 = {}, r1 = {};
        for (int t = 0; t < table.width; t += 16) {
            Lanes8 a0, b0, x0, y0, a1, b1, x1, y1;
            std::memcpy(&a0, row + t, sizeof(a0));
            std::memcpy(&b0, slope + t, sizeof(b0));
            std::memcpy(&x0, xl + t, sizeof(x0));
            std::memcpy(&y0, xr + t, sizeof(y0));
            std::memcpy(&a1, row + t + 8, sizeof(a1));
            std::memcpy(&b1, slope + t + 8, sizeof(b1));
            std::memcpy(&x1, xl + t + 8, sizeof(x1));
            std::memcpy(&y1, xr + t + 8, sizeof(y1));
            const Lanes8 c0 = a0 + g * b0, c1 = a1 + g * b1;
            l0 += c0 * x0;
            r0 += c0 * y0;
            l1 += c1 * x1;
            r1 += c1 * y1;
        }
        const Lanes8 l = l0 + l1, r = r0 + r1;
        // The lanes summed as (0 + 4) + (1 + 5), (2 + 6) + (3 + 7).
        outLeft = ((l[0] + l[4]) + (l[1] + l[5])) + ((l[2] + l[6]) + (l[3] + l[7]));
        outRight = ((r[0] + r[4]) + (r[1] + r[5])) + ((r[2] + r[6]) + (r[3] + r[7]));
    }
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

constexpr SincKernels kSincKernels = {runSinc};

}  // namespace
}  // namespace morvel::dsp::detail
