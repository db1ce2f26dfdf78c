#pragma once
// The algorithmic stereo reverb: pre-delay, low cut, tapped early reflections and input
// diffusers feed a 16-line feedback delay network whose lines glide and wobble in length,
// each with an allpass and a three-band decay filter inside its loop, mixed back by a
// Hadamard matrix. Seven modes rescale the network; the character picks an output low-pass
// and the modulation's kind.
#include <array>
#include <cstdint>
#include <vector>

#include "effects/Effects.h"
#include "effects/internal/Phasor.h"

namespace ravelo {

class ReverbDevice : public EffectBase {
public:
    static constexpr int kNumLines = 16;

    struct Line {
        std::vector<float> buffer;
        std::int32_t writePos = 0;  // the slot written next
        double delay = 1.0;         // samples, gliding towards targetDelay
        double targetDelay = 1.0;
        std::vector<float> apBuffer;
        std::int32_t apPos = 0;
        std::int32_t apLength = 1;
        float lowState = 0.0f;
        float highState = 0.0f;
        float lowGain = 0.0f;
        float midGain = 0.0f;
        float highGain = 0.0f;
        double phase = 0.0;  // modulation, in cycles
        double rate = 1.0;   // times the modulation rate
        Phasor modulation;   // at π phase
        float randFrom = 0.0f;
        float randTo = 0.0f;
    };

    struct Allpass {
        std::vector<float> buffer;
        std::int32_t pos = 0;
        std::int32_t length = 1;
    };

    ReverbDevice();

    morvel::String getName() const override { return "Reverb"; }
    std::vector<morvel::AudioProcessorParameter*> getPanelParameters() override;
    int getPanelColumns() const override { return 7; }
    // How long the tail rings with the present decay, bass decay and pre-delay.
    double getTailLengthSeconds() const override;
    // Sizes every buffer for the largest mode and size and clears all audio state.
    void prepareToPlay(double sampleRate, int blockSize) override;
    using morvel::AudioProcessor::processBlock;
    // Unprepared: the audio passes untouched.
    void processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer& midi) override;

    // Each line's target delay, allpass length and band gains for the present mode, size and
    // decays; with reset the delays jump there instead of gliding.
    void updateLines(bool reset) noexcept;
    // The line's signal `delay` samples behind its write slot.
    float readLine(const Line& line, double delay) const noexcept;
    // One of the network's lines, for inspection.
    const Line& getLine(int index) const noexcept { return lines_[std::size_t(index)]; }

private:
    // Output low-pass of the character (a cookbook design), transposed direct form II in single
    // precision: at 7 kHz and above its poles sit far from 1.
    struct OutputFilter {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float z1 = 0.0f, z2 = 0.0f;
        float process(float x) noexcept {
            const float y = b0 * x + z1;
            z1 = z2 + b1 * x - a1 * y;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    float nextNoise() noexcept;
    void designCharacter(int character) noexcept;

    morvel::ParameterFloat* preDelay_;
    morvel::ParameterFloat* size_;
    morvel::ParameterFloat* decay_;
    morvel::ParameterFloat* damping_;
    morvel::ParameterFloat* lowCut_;
    morvel::ParameterFloat* width_;
    morvel::ParameterFloat* mix_;
    morvel::ParameterChoice* mode_;
    morvel::ParameterChoice* character_;
    morvel::ParameterFloat* diffusion_;
    morvel::ParameterFloat* modDepth_;
    morvel::ParameterFloat* modRate_;
    morvel::ParameterFloat* bassDecay_;
    morvel::ParameterFloat* early_;

    std::array<Line, kNumLines> lines_;
    std::array<Allpass, 4> diffusers_;
    std::array<Allpass, 3> bloomDiffusers_;
    std::vector<float> preDelayBuffer_;
    std::int32_t preDelayPos_ = 0;
    std::vector<float> earlyBuffer_;
    std::int32_t earlyPos_ = 0;
    float lowCutState_ = 0.0f;
    OutputFilter outputLeft_;
    OutputFilter outputRight_;
    std::int32_t designedCharacter_ = -1;
    std::uint32_t noise_ = kNoiseSeed;

    static constexpr std::uint32_t kNoiseSeed = 0x2468ACE;
};

}  // namespace ravelo
