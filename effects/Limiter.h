#pragma once
// The stereo-linked look-ahead peak limiter with true-peak detection: the largest peak of both
// channels, between samples too (eight points per interval by windowed-sinc interpolation),
// sets the gain that keeps it at the ceiling; that gain is held over the look-ahead plus 10 ms,
// released exponentially and averaged over the look-ahead so that it has ramped down when the
// peak is output; a hard clip at the ceiling catches the rest.
#include <cstdint>
#include <vector>

#include "effects/Effects.h"
#include "framework/audio/dsp/PhaseBank.h"

namespace ravelo {

class LimiterDevice : public EffectBase {
public:
    static constexpr int kPhases = 7;  // the points between two samples, at p / 8
    static constexpr int kTaps = 32;

    LimiterDevice();

    morvel::String getName() const override { return "Limiter"; }
    std::vector<morvel::AudioProcessorParameter*> getPanelParameters() override;
    int getPanelColumns() const override { return 3; }
    // Rebuilds the state for the rate and reports the latency, look-ahead + 16 samples.
    void prepareToPlay(double sampleRate, int blockSize) override;
    using morvel::AudioProcessor::processBlock;
    // Unprepared: the audio passes untouched.
    void processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer& midi) override;

    // The interpolation filter of phase p (1..7) at tap i, for inspection.
    float getPhaseCoefficient(int phase, int tap) const noexcept {
        return phases_.coefficient(std::size_t(phase - 1), std::size_t(tap));
    }
    int getLookahead() const noexcept { return lookahead_; }

private:
    struct Required {
        float gain;
        std::int64_t sample;
    };

    morvel::ParameterFloat* gain_;
    morvel::ParameterFloat* ceiling_;
    morvel::ParameterFloat* release_;

    int lookahead_ = 64;
    int holdSamples_ = 480;
    std::vector<float> delay_[2];
    int delayPos_ = 0;
    std::vector<float> averageRing_;
    int averagePos_ = 0;
    double averageSum_ = 0.0;
    float releasedGain_ = 1.0f;
    std::vector<Required> minQueue_;
    std::size_t queueHead_ = 0;
    std::int64_t sampleCounter_ = 0;
    // The seven filters side by side (the eighth lane zero).
    morvel::dsp::PhaseBank<kTaps, 2> phases_;
    // The same filters tap by tap, eight phases a row (the eighth zero), for the AVX2 detector.
    alignas(32) float byTap_[kTaps][8] = {};
    // The largest sum of a phase's |coefficients|, at least 1: a window's largest |sample| times
    // this bounds every point between its samples.
    float largestGain_ = 1.0f;
    // Each channel's last 32 input samples, twice over, so 32 in a row never wrap.
    float history_[2][2 * kTaps] = {};
    int historyPos_ = 0;
};

}  // namespace ravelo
