#pragma once
// The true peak of ITU-R BS.1770-4, Annex 2: every channel oversampled four times by the
// Recommendation's interpolating FIR (48 taps as four phases of 12), whose points lie at 1/8,
// 3/8, 5/8 and 7/8 of each sample interval; the reading is the largest magnitude of those
// points (a caller that wants the samples too takes the larger of this and samplePeak). A point
// is measured once the six samples after it have come, so the last few points of a signal are
// never measured (as in the Recommendation's block diagram, whose output lags the input).
#include <cstdint>
#include <vector>

#include "framework/audio/dsp/PhaseBank.h"

namespace morvel::dsp {

// The largest magnitude of `count` samples (0 for none).
float samplePeak(const float* samples, std::int64_t count) noexcept;

class TruePeakMeter {
public:
    using Bank = PhaseBank<12, 1>;

    // The Recommendation's filter, phase k at lane k, tap 0 on the oldest sample.
    static const Bank& bs1770Phases() noexcept;

    explicit TruePeakMeter(int channels);

    // Adds one channel's next frames.
    void feed(const float* samples, std::int64_t frames, int channel) noexcept;
    // The largest magnitude so far, linear (0 for silence).
    float peak() const noexcept { return peak_; }

private:
    static constexpr int kHistory = int(Bank::kTaps) - 1;

    std::vector<float> history_;  // per channel the last kHistory samples, oldest first
    float peak_ = 0.0f;
};

}  // namespace morvel::dsp
