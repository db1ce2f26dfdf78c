#pragma once
// The windowed-sinc interpolator's inner loop over a batch of positions, in one source
// (SincKernelsBody.h) built twice: for the baseline, where its eight-float vectors become pairs
// of SSE2 operations, and for AVX2, where they are single instructions. Lane for lane the same
// operations in the same order, so both give the same bits. `sincKernels()` picks the AVX2 build
// after a run-time CPU check.
namespace morvel::dsp::detail {

// The interpolator's table (SincInterpolator.h): for each of `phases` rows, `width` taps.
struct SincTable {
    const float* rows;
    const float* slope;
    int phases;
    int halfWidth;
    int width;  // a multiple of 16
};

struct SincKernels {
    // outLeft[k], outRight[k] = both channels at positions[k], relative to the arrays' first
    // sample, for k < count.
    void (*run)(const SincTable& table, const float* left, const float* right, const double* positions, int count,
                float* outLeft, float* outRight);
};

const SincKernels& portableSincKernels();
// Null when the CPU lacks AVX2.
const SincKernels* avx2SincKernels();
const SincKernels& sincKernels();

}  // namespace morvel::dsp::detail
