#include "framework/audio/dsp/SincInterpolator.h"

#include <algorithm>
#include <cmath>

#include "framework/audio/dsp/FirDesign.h"
#include "framework/audio/dsp/internal/SincKernels.h"

namespace morvel::dsp {

namespace {

// Table rows per input sample at a step of 1 or less; the linear reading between rows then
// errs below -110 dB at the top of the pass band.
constexpr int kPhases = 256;

}  // namespace

SincInterpolator::SincInterpolator(double step) : step_(step > 0.0 && std::isfinite(step) ? step : 1.0) {
    // Converting down, the kernel widens with the step: its cut-off follows the output's Nyquist
    // frequency, and it needs fewer rows per input sample for the same smoothness.
    const double stretch = std::clamp(step_, 1.0, kMaxStep);
    phases_ = int(double(kPhases) / stretch);
    const double stop = 0.5 / stretch;  // cycles per input sample
    const double pass = stop * kPassFraction;
    const std::vector<float> prototype =
        FirDesign::lowPassKaiser((pass + stop) / 2.0, double(phases_), stop - pass, kAttenuationDb);
    const int centre = int(prototype.size() / 2);
    // Enough taps to cover the prototype, a multiple of 8 on each side for the vector loop.
    halfWidth_ = (centre / phases_ + 1 + 7) & ~7;
    width_ = 2 * halfWidth_;
    // Each row with its slope behind it, so that an output reads one run of memory.
    std::vector<float> rows(std::size_t(phases_ + 1) * std::size_t(width_), 0.0f);
    for (int phase = 0; phase <= phases_; ++phase)
        for (int t = 0; t < width_; ++t) {
            const int index = centre + phase + (halfWidth_ - 1 - t) * phases_;
            if (index >= 0 && index < int(prototype.size()))
                rows[std::size_t(phase) * std::size_t(width_) + std::size_t(t)] =
                    prototype[std::size_t(index)] * float(phases_);
        }
    table_.assign(2 * std::size_t(phases_) * std::size_t(width_), 0.0f);
    for (std::size_t phase = 0; phase < std::size_t(phases_); ++phase)
        for (std::size_t t = 0; t < std::size_t(width_); ++t) {
            const float here = rows[phase * std::size_t(width_) + t],
                        next = rows[(phase + 1) * std::size_t(width_) + t];
            table_[2 * phase * std::size_t(width_) + t] = here;
            table_[(2 * phase + 1) * std::size_t(width_) + t] = next - here;
        }
}

void SincInterpolator::process(const float* left, const float* right, const double* positions, int count,
                               float* outLeft, float* outRight) const noexcept {
    detail::sincKernels().run(table(), left, right, positions, count, outLeft, outRight);
}

detail::SincTable SincInterpolator::table() const noexcept {
    return {table_.data(), phases_, halfWidth_, width_};
}

}  // namespace morvel::dsp
