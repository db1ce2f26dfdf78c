#pragma once
// The windowed-sinc interpolator (SincInterpolator) for positions a fixed step apart, the step a
// ratio of small integers p / q (44.1 kHz to 48 kHz: 147 / 160). Such positions fall on q
// fractions of a sample only; each has its row of coefficients, made once from the
// interpolator's table as its kernel reads them there, so that an output is one inner product
// of both channels with a row laid out for contiguous loads, and the position steps in
// integers. The same filter, so the same pass band and stop band.
#include <cstddef>
#include <memory>
#include <vector>

namespace morvel::dsp {

class SincInterpolator;

namespace detail {
struct SincGrid;  // internal/SincKernels.h
}

class SincPolyphase {
public:
    // The most rows a bank holds (a 160-tap bank of 1024 rows is 640 kB).
    static constexpr int kMostPhases = 1024;
    // How far, in rows, a first position may lie off the bank's grid and still be read on it: a
    // 44.1 kHz position's rounding in a double, 2.5 hours into the source, and a timing error
    // of 6e-8 samples (-135 dB at 20 kHz).
    static constexpr double kGridTolerance = 1e-5;

    // The bank for positions from `start` on, interpolator.step() apart; null when that step is
    // no ratio p / q with q up to kMostPhases.
    static std::unique_ptr<SincPolyphase> make(const SincInterpolator& interpolator, double start);

    double step() const noexcept { return step_; }
    int halfWidth() const noexcept { return halfWidth_; }
    int phases() const noexcept { return phases_; }
    // Whether positions from `start` on fall on this bank's grid.
    bool fits(double start) const noexcept;

    // Both channels at positions start + k × step() for k < count, relative to the arrays' first
    // sample; `start` must fit. A position within kGridTolerance rows of a whole sample may be
    // read as on its other side: the arrays hold one sample more on either side than the
    // interpolator reads (SincInterpolator::halfWidth).
    void process(const float* left, const float* right, double start, int count, float* outLeft,
                 float* outRight) const noexcept;
    // The rows as the kernels read them.
    detail::SincGrid grid() const noexcept;

private:
    struct Cursor {
        std::ptrdiff_t whole;
        int row;
        bool onGrid;
    };
    Cursor cursor(double start) const noexcept;

    double step_;
    int phases_;     // q
    int advance_;    // p / q
    int rowStep_;    // p mod q
    double offset_;  // where row 0 lies, in rows past a whole sample, in [0, 1)
    int halfWidth_;
    int width_;
    std::vector<float> rows_;  // row j: the kernel at (j + offset_) / q past a whole sample
};

}  // namespace morvel::dsp
