#pragma once
// The spectral noise reducer: a short-time Fourier transform (2048 points at 75 % overlap, or
// 256 in the Live layout) with a Wiener-type gain per bin against a noise reference that is
// either tracked all the time or learned once from two seconds of noise, notches for mains hum
// and its harmonics before it, and a listen switch that plays what was removed. The dry path
// is delayed by the transform's length, which is the reported latency.
#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <vector>

#include "effects/Effects.h"
#include "effects/Equalizer.h"
#include "framework/audio/dsp/Fft.h"

namespace ravelo {

class DenoiserDevice : public EffectBase {
public:
    static constexpr int kMaxFftSize = 2048;
    static constexpr int kMaxBins = kMaxFftSize / 2 + 1;
    static constexpr int kNumBands = 96;
    static constexpr int kMaxHumFilters = 8;

    // Levels of 96 logarithmic bands from 40 Hz to 20 kHz, in dB.
    struct Display {
        float inputDb[kNumBands];
        float noiseDb[kNumBands];
        float outputDb[kNumBands];
    };

    struct Channel {
        std::array<float, kMaxFftSize> input{};        // the analysis frame being filled
        std::array<float, kMaxFftSize> output{};       // the last hop's denoised samples
        std::array<float, kMaxFftSize> noiseOutput{};  // the last hop's removed noise
        std::array<float, 2 * kMaxFftSize> overlapAdd{};
        std::array<float, 2 * kMaxFftSize> noiseOverlapAdd{};
        std::array<std::complex<float>, kMaxFftSize> spectrum{};
        std::array<float, kMaxBins> smoothedPower{};
        std::array<float, kMaxBins> noiseEstimate{};
        std::array<float, kMaxBins> smoothedGain{};
        std::array<float, kMaxBins> previousClean{};
        std::vector<float> dry;  // rings of dryLength, sized by prepareToPlay
        std::vector<float> removedHum;
        int dryPos = 0;
        bool primed = false;
        int frames = 0;
    };

    // The centre of a display band in Hz.
    static float bandFrequency(int band) noexcept;

    DenoiserDevice();

    morvel::String getName() const override { return "Denoiser"; }
    std::vector<morvel::AudioProcessorParameter*> getPanelParameters() override;
    int getPanelColumns() const override { return 5; }
    // Sizes the delay rings, configures the layout of the Latency choice and designs the hum
    // notches; until it has run, processBlock leaves the audio untouched.
    void prepareToPlay(double sampleRate, int blockSize) override;
    using morvel::AudioProcessor::processBlock;
    void processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer& midi) override;
    // The learned profile as "learnedNoise", when there is one.
    void saveExtraState(morvel::XmlElement& root) override;
    void loadExtraState(const morvel::XmlElement& root) override;

    // Any thread: learn the noise of the next two seconds, or drop the learned profile. The
    // audio thread takes the request at the start of its next block.
    void requestLearn() noexcept { learnRequest_.store(true); }
    void requestForget() noexcept { forgetRequest_.store(true); }
    bool hasLearnedProfile() const noexcept { return hasLearned_.load(); }
    void getDisplay(Display& display) const noexcept;
    // How many hum notches filter the input now.
    int getNumHumNotches() const noexcept { return humFilterCount_; }

private:
    void configure(bool live) noexcept;
    void updateHumFilters() noexcept;
    void rebuildActiveLearned() noexcept;
    void finishLearning(int channels) noexcept;
    void processFrame(Channel& channel, int channelIndex) noexcept;

    morvel::ParameterFloat* reduction_;
    morvel::ParameterFloat* threshold_;
    morvel::ParameterFloat* smoothing_;
    morvel::ParameterChoice* mode_;
    morvel::ParameterChoice* hum_;
    morvel::ParameterInt* humHarmonics_;
    morvel::ParameterChoice* listen_;
    morvel::ParameterFloat* output_;
    morvel::ParameterFloat* mix_;
    morvel::ParameterChoice* latency_;

    morvel::dsp::Fft studioFft_{2048};
    morvel::dsp::Fft liveFft_{256};
    const morvel::dsp::Fft* fft_ = &studioFft_;
    int fftSize_ = 2048;
    int hopSize_ = 512;
    int numBins_ = 1025;
    int dryLength_ = 2048;
    int lowLatency_ = -1;  // -1 until configured, then 0 Studio or 1 Live
    std::array<float, kMaxFftSize> scratch_{};
    std::array<std::complex<float>, kMaxFftSize> noiseSpectrum_{};
    std::array<float, kMaxFftSize> window_{};
    std::array<Channel, 2> channels_;
    int fifoPos_ = 2048 - 512;
    std::array<float, kMaxBins> activeLearned_{};
    Equalizer::Biquad humFilters_[kMaxHumFilters];
    int humFilterCount_ = 0;
    int lastHum_ = -1;
    int lastHarmonics_ = -1;
    std::array<float, kMaxBins> learnedNoise_{};  // mean |X|² per bin of the 2048-point layout
    std::array<float, kMaxBins> learnAccumulator_{};
    int learnFrames_ = 0;
    int learnTarget_ = 0;
    std::atomic<bool> learnRequest_{false};
    std::atomic<bool> forgetRequest_{false};
    bool learning_ = false;
    std::atomic<bool> hasLearned_{false};
    Display display_{};
    std::array<int, kMaxBins> bandOfBin_{};
    std::array<float, kMaxBins> rawGain_{};   // a frame's gains before smoothing
    std::array<float, kMaxBins> gainSums_{};  // their weighted sums across neighbouring bins
};

}  // namespace ravelo
