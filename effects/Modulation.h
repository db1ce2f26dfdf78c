#pragma once
// The modulation devices: a chorus or flanger with one fed-back, modulated delay line per side
// read through a band-limited windowed-sinc interpolator, and a phaser of 4 to 12 first-order
// allpass stages per side swept around a centre frequency. On both the width offsets the right
// side's oscillator by up to half a cycle.
#include <array>
#include <cstdint>
#include <vector>

#include "effects/Effects.h"
#include "effects/internal/Phasor.h"

namespace ravelo {

namespace sampleReader {

// sinc(x) times a Kaiser window (half-width 12, beta 8) at x = i / 512 for i < 6146.
struct Kernel {
    static constexpr int kPerSample = 512;
    static constexpr int kSize = 6146;
    std::array<float, kSize> values;
    // values[i] and values[i + 1] side by side at 2 i (the last pair's second zero), so that
    // one load gives both points of an interpolation.
    std::array<float, 2 * kSize> pairs;
};

// The one table of the process, built on the first call from any thread.
const Kernel& kernel();
// The ring of `size` samples at fractional position `position` (0 <= position < size),
// interpolated over 28 taps with the kernel stretched to cut off at 0.9 of Nyquist.
float read(const Kernel& table, const float* ring, int size, double position) noexcept;

}  // namespace sampleReader

class ChorusDevice : public EffectBase {
public:
    ChorusDevice();

    morvel::String getName() const override { return "Chorus"; }
    std::vector<morvel::AudioProcessorParameter*> getPanelParameters() override;
    // Sizes the lines (70 ms), clears them and takes the interpolation table.
    void prepareToPlay(double sampleRate, int blockSize) override;
    using morvel::AudioProcessor::processBlock;
    // Unprepared: the audio passes untouched.
    void processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer& midi) override;

private:
    float readEcho(const std::vector<float>& line, double delay) const noexcept;

    morvel::ParameterChoice* mode_;
    morvel::ParameterFloat* rate_;
    morvel::ParameterFloat* depth_;
    morvel::ParameterFloat* delay_;
    morvel::ParameterFloat* feedback_;
    morvel::ParameterFloat* width_;
    morvel::ParameterFloat* mix_;

    std::vector<float> lines_[2];
    std::int32_t writePos_ = 0;
    double phase_ = 0.0;
    Phasor lfo_;               // at 2π phase_
    double baseDelay_ = -1.0;  // samples; negative: not yet set
    const sampleReader::Kernel* kernel_ = nullptr;
};

class PhaserDevice : public EffectBase {
public:
    static constexpr int kMaxStages = 12;

    PhaserDevice();

    morvel::String getName() const override { return "Phaser"; }
    std::vector<morvel::AudioProcessorParameter*> getPanelParameters() override;
    void prepareToPlay(double sampleRate, int blockSize) override;
    using morvel::AudioProcessor::processBlock;
    void processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer& midi) override;

private:
    morvel::ParameterChoice* stages_;
    morvel::ParameterFloat* rate_;
    morvel::ParameterFloat* depth_;
    morvel::ParameterFloat* frequency_;
    morvel::ParameterFloat* feedback_;
    morvel::ParameterFloat* width_;
    morvel::ParameterFloat* mix_;

    float states_[2][kMaxStages] = {};
    float last_[2] = {0.0f, 0.0f};
    double phase_ = 0.0;
    Phasor lfo_;            // at 2π phase_
    double centre_ = -1.0;  // log2 Hz; negative: not yet set
};

}  // namespace ravelo
