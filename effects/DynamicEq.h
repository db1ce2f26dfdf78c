#pragma once
// Two level-dependent filters on the equaliser's sections: the dynamic EQ, three bells whose
// gain follows the level in their own band, and the de-esser, which measures the band above a
// fourth-order crossover and turns down that band ("Split") or everything ("Wide") while
// sibilance is over the threshold.
#include <vector>

#include "effects/Effects.h"
#include "effects/Equalizer.h"

namespace ravelo {

struct StereoChannels;

class DynamicEqDevice : public EffectBase {
public:
    static constexpr int kNumBands = 3;

    // The range in proportion to how far the level is over the threshold, reached in full 12 dB
    // over it; 0 at or below it.
    static float dynamicGainDb(float overDb, float rangeDb) noexcept;

    DynamicEqDevice();

    morvel::String getName() const override { return "Dynamic EQ"; }
    std::vector<morvel::AudioProcessorParameter*> getPanelParameters() override;
    int getPanelColumns() const override { return 5; }
    void prepareToPlay(double sampleRate, int blockSize) override;
    using morvel::AudioProcessor::processBlock;
    void processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer& midi) override;

    // The gain a band applies now, in dB.
    float getBandGainDb(int band) const noexcept { return bands_[band].gainDb; }

private:
    struct Band {
        morvel::ParameterFloat* freq;
        morvel::ParameterFloat* q;
        morvel::ParameterFloat* threshold;
        morvel::ParameterFloat* range;
        morvel::ParameterBool* on;

        Equalizer::Biquad detector;
        Equalizer::Biquad eq;
        float envelopeDb = -120.0f;
        float gainDb = 0.0f;
        float peak = 0.0f;
        int holdCount = 0;
        float designedFreq = -1.0f;
        float designedQ = -1.0f;
        float appliedGainDb = 1000.0f;  // no design applied yet
    };

    void processBand(Band& band, const StereoChannels& io, float attack, float release) noexcept;

    Band bands_[kNumBands];
    morvel::ParameterFloat* attack_;
    morvel::ParameterFloat* release_;
};

class DeEsserDevice : public EffectBase {
public:
    DeEsserDevice();

    morvel::String getName() const override { return "De-esser"; }
    std::vector<morvel::AudioProcessorParameter*> getPanelParameters() override;
    int getPanelColumns() const override { return 5; }
    void prepareToPlay(double sampleRate, int blockSize) override;
    using morvel::AudioProcessor::processBlock;
    void processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer& midi) override;

    // The gain now applied to the high band (Split) or the whole signal (Wide).
    float getGain() const noexcept { return gain_; }

private:
    static constexpr std::size_t kChunkFrames = 256;
    // A chunk of both channels through the crossover: their high and low bands.
    void splitStereo(const float* left, const float* right, std::size_t count, float (*high)[kChunkFrames],
                     float (*low)[kChunkFrames]) noexcept;

    morvel::ParameterFloat* frequency_;
    morvel::ParameterFloat* threshold_;
    morvel::ParameterFloat* range_;
    morvel::ParameterChoice* mode_;
    morvel::ParameterBool* listen_;

    Equalizer::Biquad lowPass_[2];
    Equalizer::Biquad highPass_[2];
    float designedFreq_ = -1.0f;
    float envelopeDb_ = -120.0f;
    float gain_ = 1.0f;
    float peak_ = 0.0f;
    int holdCount_ = 0;
};

}  // namespace ravelo
