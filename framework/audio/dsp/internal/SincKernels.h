#pragma once
// The windowed-sinc interpolator's inner loop over a batch of positions, in one source
// (SincKernelsBody.h) built twice: for the baseline, where every multiply-add is std::fma, and
// for FMA, where eight of them are one instruction. The same fused operations in the same order,
// so both give the same bits. `sincKernels()` picks the FMA build after a run-time CPU check.
namespace morvel::dsp::detail {

// The interpolator's table (SincInterpolator.h): for each of `phases` phases, `width` taps of its
// row and then `width` of its slope.
struct SincTable {
    const float* data;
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
// Null when the CPU lacks FMA and AVX2.
const SincKernels* fmaSincKernels();
const SincKernels& sincKernels();

}  // namespace morvel::dsp::detail
