#pragma once
// Integrated loudness of a stereo signal after ITU-R BS.1770: K-weighting, 400 ms gating blocks
// stepping by 100 ms, the absolute gate at -70 LUFS and the relative gate 10 LU below the
// absolutely gated loudness; with the sample peak and the true peak of its Annex 2.
#include <cstdint>
#include <vector>

#include "framework/audio/dsp/Biquad.h"
#include "framework/audio/dsp/TruePeak.h"

namespace ardel::dsp {

struct Loudness {
    double integrated = -70.0;   // LUFS
    double samplePeak = -100.0;  // dBFS
    double truePeak = -100.0;    // dBTP
};

class LoudnessMeter {
public:
    // A K-weighting stage: its coefficients are stored as floats.
    using Stage = morvel::dsp::Biquad;

    // Designs the K-weighting filters for the rate. A rate whose 100 ms block is shorter than
    // one frame (below 5 Hz, zero, negative or not a number) makes a meter that measures
    // nothing.
    explicit LoudnessMeter(double sampleRate);

    void feed(const float* left, const float* right, std::int64_t frames);
    // The reading so far; the meter is unchanged and goes on measuring.
    Loudness result() const;

    const Stage& preFilter() const noexcept { return shelf_; }
    const Stage& highPass() const noexcept { return highPass_; }
    std::int64_t blockLength() const noexcept { return blockLength_; }

private:
    void filter(const float* left, const float* right, std::int64_t frames);

    double sampleRate_;
    Stage shelf_, highPass_;
    std::int64_t blockLength_ = 0;  // 100 ms in frames; 0 measures nothing
    std::int64_t count_ = 0;        // frames in the current block
    double sum_ = 0.0;              // its sum of squares over both channels
    std::vector<double> blocks_;    // finished 100 ms blocks' mean squares
    double samplePeak_ = 0.0;
    morvel::dsp::TruePeakMeter truePeak_{2};
};

// One fresh meter fed the whole buffer once.
Loudness measureLoudness(const float* left, const float* right, std::int64_t frames, double sampleRate);

}  // namespace ardel::dsp
