#pragma once
// Band-limited interpolation of a signal at any position, for sample-rate conversion: a
// Kaiser-windowed sinc low-pass (FirDesign) held as a table of many phases per input sample,
// read linearly between neighbouring phases. It is designed for a step, the input samples per
// output sample: its pass band reaches 10/11 of the lower of the two Nyquist frequencies (20045
// Hz from 44.1 kHz), flat within 0.001 dB, and its stop band begins at that Nyquist frequency,
// 110 dB down, so that images and aliases stay below -100 dB.
#include <vector>

namespace morvel::dsp {

namespace detail {
struct SincTable;  // internal/SincKernels.h
}

class SincInterpolator {
public:
    static constexpr double kAttenuationDb = 110.0;
    static constexpr double kPassFraction = 10.0 / 11.0;
    // A larger step (a downward conversion by more than 8) is designed as 8: the kernel would
    // grow with it, and beyond it aliases are let through.
    static constexpr double kMaxStep = 8.0;

    // Any step; a step that is not a positive number is taken as 1.
    explicit SincInterpolator(double step);

    double step() const noexcept { return step_; }
    // A position s reads the input samples floor(s) - halfWidth() + 1 … floor(s) + halfWidth().
    int halfWidth() const noexcept { return halfWidth_; }

    // Both channels at each of `count` positions, relative to the arrays' first sample.
    void process(const float* left, const float* right, const double* positions, int count, float* outLeft,
                 float* outRight) const noexcept;
    // The table as the kernels read it.
    detail::SincTable table() const noexcept;

private:
    double step_;
    int phases_;     // table rows per input sample
    int halfWidth_;  // H
    int width_;      // 2H, a multiple of 16
    // For each phase φ below phases_: its row, the kernel at the distances φ / phases_ + H - 1 - t
    // for the taps t, then its slope, the difference to the next row.
    std::vector<float> table_;
};

}  // namespace morvel::dsp
