#pragma once
// The windowed-sinc interpolator's inner loop over a batch of positions, in one source
// (SincKernelsBody.h) built twice: for the baseline, where every multiply-add is std::fma, and
// for FMA, where eight of them are one instruction. The same fused operations in the same order,
// so both give the same bits. `sincKernels()` picks the FMA build after a run-time CPU check.
#include <cstddef>

namespace morvel::dsp::detail {

// The interpolator's table (SincInterpolator.h): for each of `phases` phases, `width` taps of its
// row and then `width` of its slope.
struct SincTable {
    const float* data;
    int phases;
    int halfWidth;
    int width;  // a multiple of 16
};

// The rows of a polyphase bank (SincPolyphase.h): positions a step of advance + step / phases
// samples apart fall on `phases` fractions of a sample, each with its own row of `width` taps.
struct SincGrid {
    const float* rows;
    int phases;
    int advance;  // whole samples per output
    int step;     // rows per output beyond them, below phases
    int halfWidth;
    int width;  // a multiple of 16
};

struct SincKernels {
    // outLeft[k], outRight[k] = both channels at positions[k], relative to the arrays' first
    // sample, for k < count.
    void (*run)(const SincTable& table, const float* left, const float* right, const double* positions, int count,
                float* outLeft, float* outRight);
    // The same at `count` positions on the grid from whole + row / phases on, row below phases.
    void (*grid)(const SincGrid& grid, const float* left, const float* right, std::ptrdiff_t whole, int row, int count,
                 float* outLeft, float* outRight);
};

const SincKernels& portableSincKernels();
// Null when the CPU lacks FMA and AVX2.
const SincKernels* fmaSincKernels();
const SincKernels& sincKernels();

}  // namespace morvel::dsp::detail
