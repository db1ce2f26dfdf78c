#pragma once
// The 24-band parametric equaliser and the designs of its bands' second-order sections.
//
// Bands live in lock-free slots that any thread sets; the audio thread reads them every 32
// samples, glides frequency, gain and Q towards them (30 ms) and redesigns a band's sections
// only when something moved. Cuts reach 96 dB/octave; shelves, bells and tilts can follow the
// level in their band. Analyser taps before and after the bands, the dynamic gains and the
// response curve are there for an editor.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/audio/dsp/Biquad.h"
#include "framework/audio/processors/AudioProcessor.h"

namespace ravelo {

// The newest 8192 samples of the mono sum of a stereo signal, written by one thread and read
// by any; a reader racing the writer may see older and newer samples mixed.
class SampleTap {
public:
    static constexpr int kSize = 8192;

    void push(const float* left, const float* right, int count) noexcept;
    // The newest min(count, kSize) samples, oldest first.
    void copyLatest(float* dest, int count) const noexcept;
    std::uint64_t getNumWritten() const noexcept { return written_.load(std::memory_order_acquire); }
    double getSampleRate() const noexcept { return sampleRate_.load(); }
    void setSampleRate(double rate) noexcept { sampleRate_.store(rate); }

private:
    std::array<std::atomic<float>, kSize> ring_{};
    std::atomic<std::uint64_t> written_{0};
    std::atomic<double> sampleRate_{44100.0};
};

class Equalizer : public morvel::AudioProcessor {
public:
    static constexpr int kNumBands = 24;
    static constexpr int kMaxSections = 8;

    enum BandType : int { lowCut, lowShelf, bell, notch, highShelf, highCut, bandPass, tiltShelf };
    enum Placement : int { stereo, left, right, mid, side };

    struct BandSettings {
        bool enabled = true;
        BandType type = bell;
        float frequency = 1000.0f;  // Hz
        float gainDb = 0.0f;
        float q = 0.71f;
        int slope = 24;  // dB/octave, cut types only
        Placement placement = stereo;
        bool dynamic = false;
        float threshold = -24.0f;  // dB
        float range = -6.0f;       // dB; negative cuts, positive boosts
        bool used = true;
    };

    // The framework's second-order section; the bands' designs below take frequencies in Hz, as
    // 10 Hz at least and 0.49 of the rate at most, and Q values as 0.05 to 30.
    using Biquad = morvel::dsp::Biquad;

    // The Audio EQ Cookbook form of a type (the tilt: the high-shelf form at half the gain, with
    // α = sin ω0; the band-pass with 0 dB at the centre); any other type is the identity.
    static Biquad section(BandType type, double frequency, double gainDb, double q, double sampleRate) noexcept;
    // Bilinear first-order high- or low-pass.
    static Biquad firstOrderSection(bool highPass, double frequency, double sampleRate) noexcept;
    // Vicanek's matched low-passes and Orfanidis's peaking filter (morvel::dsp::Biquad).
    static Biquad matchedLowPass(double frequency, double q, double sampleRate) noexcept;
    static Biquad matchedFirstOrderLowPass(double frequency, double sampleRate) noexcept;
    static Biquad matchedBell(double frequency, double gainDb, double q, double sampleRate) noexcept;

    // The band of a fresh slot; a negative or large index gives the last row (a 1 kHz bell).
    static BandSettings getDefaultBand(int index) noexcept;
    // "Low Cut" ... "Tilt Shelf", "Stereo" ... "Side"; empty for other values.
    static morvel::String getTypeName(BandType type);
    static morvel::String getPlacementName(Placement placement);
    // 6, 12, 18, 24, 36, 48, 72 or 96, whichever is nearest (24 on a tie with it).
    static int snapSlope(int slope) noexcept;
    // A band's sections for that gain at that rate (up to kMaxSections); returns how many.
    static int design(const BandSettings& settings, double gainDb, double sampleRate, Biquad* out) noexcept;

    Equalizer();

    // Ignored outside 0..23. Clamps the fields into their ranges (a NaN keeps the slot's
    // value), snaps the slope, and marks the slot used once its settings are in place.
    void setBand(int index, const BandSettings& settings) noexcept;
    BandSettings getBand(int index) const noexcept;
    // The lowest unused slot takes the band; -1 when all are used.
    int addBand(const BandSettings& settings) noexcept;
    // The slot becomes unused and keeps its settings.
    void removeBand(int index) noexcept;
    int getNumUsedBands() const noexcept;
    // The target response in dB at a frequency, of one band or all (band < 0), with the
    // dynamic bands' present gain when asked; -120 at least.
    float getResponseDb(float frequency, double sampleRate, int band, bool includeDynamic) const noexcept;
    // What each band's level detection adds to its gain now, in dB.
    float getDynamicGainDb(int band) const noexcept;
    const SampleTap& getInputTap() const noexcept { return inputTap_; }
    const SampleTap& getOutputTap() const noexcept { return outputTap_; }

    morvel::String getName() const override { return "EQ"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override {}
    using morvel::AudioProcessor::processBlock;
    void processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer& midi) override;
    bool isBusesLayoutSupported(const morvel::BusesLayout&) const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    // "RaveloEQ" version 2 with one "Band" per used slot.
    void getStateInformation(std::vector<std::uint8_t>& dest) override;
    // A "RaveloEQ" state replaces the band layout; anything else changes nothing.
    void setStateInformation(const std::uint8_t* data, std::size_t size) override;
    bool hasEditor() const override;
    std::unique_ptr<morvel::AudioProcessorEditor> createEditor() override;

private:
    struct AtomicBand {
        std::atomic<bool> enabled;
        std::atomic<int> type;
        std::atomic<float> frequency;
        std::atomic<float> gainDb;
        std::atomic<float> q;
        std::atomic<int> slope;
        std::atomic<int> placement;
        std::atomic<bool> dynamic;
        std::atomic<float> threshold;
        std::atomic<float> range;
        std::atomic<bool> used;
    };

    // The audio thread's view of one band.
    struct BandState {
        bool active = false;
        int type = -1;
        int slope = 0;
        int placement = 0;
        double frequency = 1000.0;
        double gainDb = 0.0;
        double q = 1.0;
        double designedGainDb = 0.0;
        bool designed = false;
        int numSections = 0;
        Biquad sections[kMaxSections];
        Biquad detector;
        double envelope = 0.0;
    };

    // The sections of consecutive stereo bands, run together a sample at a time so that their
    // recursions overlap.
    struct StereoRun {
        Biquad* sections[kNumBands * kMaxSections];
        int count = 0;
        void filter(float* left, float* right, int frames) noexcept;
    };

    void clearBandState(BandState& state) noexcept;
    void processBand(int index, BandState& state, float* left, float* right, bool stereoBuffer, int count,
                     StereoRun& run) noexcept;

    std::array<AtomicBand, kNumBands> bands_;
    std::array<BandState, kNumBands> states_;
    std::array<std::atomic<float>, kNumBands> dynamicGainDb_{};
    SampleTap inputTap_;
    SampleTap outputTap_;
    double currentRate_ = 44100.0;

    // Per block.
    double glide_ = 0.0;
    double attack_ = 0.0;
    double release_ = 0.0;
};

}  // namespace ravelo
