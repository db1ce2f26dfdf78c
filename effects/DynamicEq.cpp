#include "effects/DynamicEq.h"

#include <algorithm>
#include <cmath>

#include "effects/internal/StereoChannels.h"
#include "effects/internal/ValueText.h"
#include "effects/internal/VectorMath.h"

namespace ravelo {

using morvel::String;

namespace {

constexpr int kChunk = 32;

// A peak that holds for `hold` samples after each new high, then falls by `decay` a sample,
// followed in dB by an envelope that rises with `attack` and falls with `release`.
struct LevelFollower {
    float& peak;
    int& holdCount;
    float& envelopeDb;

    void step(float e, int hold, float decay, float attack, float release) noexcept {
        stepPeak(e, hold, decay);
        stepEnvelope(levelDb(peak), attack, release);
    }
    // The two halves of a step, for a caller that takes the levels of many peaks at once.
    void stepPeak(float e, int hold, float decay) noexcept {
        if (e >= peak) {
            peak = e;
            holdCount = hold;
        } else if (holdCount < 1) {
            peak = std::max(e, decay * peak);
        } else {
            --holdCount;
        }
    }
    static float levelDb(float peak) noexcept { return 20.0f * std::log10(std::max(peak, 1e-6f)); }
    void stepEnvelope(float level, float attack, float release) noexcept {
        const float k = level > envelopeDb ? attack : release;
        envelopeDb = k * envelopeDb + (1.0f - k) * level;
    }
};

// 0.6 of a period of the frequency, in samples, plus one.
int holdLength(double rate, double frequency) noexcept {
    return int(0.6 * rate / frequency) + 1;
}

float coefficient(double samples) noexcept {
    return float(std::exp(-1.0 / std::max(samples, 1.0)));
}

}  // namespace

// ---- Dynamic EQ ----

float DynamicEqDevice::dynamicGainDb(float overDb, float rangeDb) noexcept {
    return rangeDb * std::clamp(overDb / 12.0f, 0.0f, 1.0f);
}

DynamicEqDevice::DynamicEqDevice() {
    using params::makeFloat;
    constexpr float kFrequencies[kNumBands] = {250.0f, 2500.0f, 7000.0f};
    for (int b = 0; b < kNumBands; ++b) {
        const String number = String::fromNumber(b + 1);
        Band& band = bands_[b];
        band.on = add(std::make_unique<morvel::ParameterBool>("on" + number, number + " On", b == 1, "On", "Off"));
        band.freq = add(makeFloat("freq" + number, number + " Freq", {30.0f, 18000.0f, 0.0f, 0.23744723f},
                                  kFrequencies[b], params::hz));
        band.q = add(makeFloat("q" + number, number + " Q", {0.3f, 12.0f, 0.0f, 0.30437675f}, 1.5f,
                               [](float v, int) { return valueText::fixed(v, 2, ""); }));
        band.threshold =
            add(makeFloat("threshold" + number, number + " Threshold", {-60.0f, 0.0f, 0.0f, 1.0f}, -24.0f, params::db));
        band.range =
            add(makeFloat("range" + number, number + " Range", {-24.0f, 12.0f, 0.0f, 1.0f}, -6.0f, params::db));
    }
    attack_ = add(makeFloat("attack", "Attack", {0.1f, 100.0f, 0.0f, 0.29985148f}, 5.0f, params::ms));
    release_ = add(makeFloat("release", "Release", {10.0f, 1000.0f, 0.0f, 0.3543584f}, 120.0f, params::ms));
}

std::vector<morvel::AudioProcessorParameter*> DynamicEqDevice::getPanelParameters() {
    std::vector<morvel::AudioProcessorParameter*> list;
    for (const Band& band : bands_)
        list.insert(list.end(), {band.on, band.freq, band.q, band.threshold, band.range});
    list.push_back(attack_);
    list.push_back(release_);
    return list;
}

void DynamicEqDevice::prepareToPlay(double sampleRate, int) {
    // A rate of 0 or less would make the hold length 0/0.
    storeRate(sampleRate);
    for (Band& band : bands_) {
        band.detector.reset();
        band.eq.reset();
        band.envelopeDb = -120.0f;
        band.peak = 0.0f;
        band.holdCount = 0;
        band.designedFreq = band.designedQ = -1.0f;
        band.appliedGainDb = 1000.0f;
    }
}

void DynamicEqDevice::processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer&) {
    if (buffer.getNumChannels() == 0)
        return;
    const StereoChannels io = writableChannels(buffer);
    const double r = getCurrentRate();
    const float attack = coefficient(double(plain(attack_)) * 0.001 * r);
    const float release = coefficient(double(plain(release_)) * 0.001 * r);
    for (Band& band : bands_)
        processBand(band, io, attack, release);
}

void DynamicEqDevice::processBand(Band& band, const StereoChannels& io, float attack, float release) noexcept {
    if (!isOn(band.on)) {
        band.gainDb = 0.0f;
        return;
    }
    const double r = getCurrentRate();
    const float f = std::min(plain(band.freq), float(0.45 * r));
    const float Q = plain(band.q);
    if (f != band.designedFreq || Q != band.designedQ) {
        band.detector.copyCoefficients(Equalizer::section(Equalizer::bandPass, f, 0.0, Q, r));
        band.designedFreq = f;
        band.designedQ = Q;
        band.appliedGainDb = 1000.0f;
    }
    const int hold = holdLength(r, f);
    const float decay = float(std::exp(-1.0 / (r * 0.001)));
    const float threshold = plain(band.threshold);
    const float range = plain(band.range);
    LevelFollower follower{band.peak, band.holdCount, band.envelopeDb};

    const auto [left, right, stereo, samples] = io;
    const int n = int(samples);
    for (int start = 0; start < n; start += kChunk) {
        const int end = std::min(start + kChunk, n);
        for (int i = start; i < end; ++i) {
            const double x = stereo ? double((left[i] + right[i]) / 2.0f) : double(left[i]);
            follower.step(float(std::abs(band.detector.process(x, 0))), hold, decay, attack, release);
        }
        band.gainDb = dynamicGainDb(band.envelopeDb - threshold, range);
        if (std::abs(band.gainDb - band.appliedGainDb) > 0.05f) {
            // The memories stay, so that the filter's state runs on through a gain change.
            band.eq.copyCoefficients(Equalizer::section(Equalizer::bell, f, band.gainDb, Q, r));
            band.appliedGainDb = band.gainDb;
        }
        for (int i = start; i < end; ++i)
            left[i] = float(band.eq.process(left[i], 0));
        if (stereo)
            for (int i = start; i < end; ++i)
                right[i] = float(band.eq.process(right[i], 1));
    }
}

// ---- De-esser ----

DeEsserDevice::DeEsserDevice() {
    using params::makeFloat;
    frequency_ = add(makeFloat("frequency", "Frequency", {2000.0f, 12000.0f, 0.0f, 0.66025203f}, 5500.0f, params::hz));
    threshold_ = add(makeFloat("threshold", "Threshold", {-60.0f, 0.0f, 0.0f, 1.0f}, -28.0f, params::db));
    range_ = add(makeFloat("range", "Range", {0.0f, 24.0f, 0.0f, 1.0f}, 10.0f, params::db));
    mode_ = add(params::makeChoice("mode", "Mode", {"Split", "Wide"}, 0));
    listen_ = add(std::make_unique<morvel::ParameterBool>("listen", "Listen", false, "On", "Off"));
}

std::vector<morvel::AudioProcessorParameter*> DeEsserDevice::getPanelParameters() {
    return {frequency_, threshold_, range_, mode_, listen_};
}

void DeEsserDevice::prepareToPlay(double sampleRate, int) {
    // A rate of 0 or less would make the hold length 0/0.
    storeRate(sampleRate);
    for (int s = 0; s < 2; ++s) {
        lowPass_[s].reset();
        highPass_[s].reset();
    }
    holdCount_ = 0;
    designedFreq_ = -1.0f;
    envelopeDb_ = -120.0f;
    gain_ = 1.0f;
    peak_ = 0.0f;
}

void DeEsserDevice::splitStereo(const float* left, const float* right, std::size_t count, float (*high)[kChunkFrames],
                                float (*low)[kChunkFrames]) noexcept {
    // Both channels' recursions side by side, two doubles a vector, each lane in the order of
    // Biquad::process.
    using Pair = double __attribute__((vector_size(16)));
    struct Section {
        Pair b0, b1, b2, a1, a2, s1, s2;
        explicit Section(const Equalizer::Biquad& q) noexcept
            : b0{q.b0, q.b0},
              b1{q.b1, q.b1},
              b2{q.b2, q.b2},
              a1{q.a1, q.a1},
              a2{q.a2, q.a2},
              s1{q.s1[0], q.s1[1]},
              s2{q.s2[0], q.s2[1]} {}
        Pair process(Pair x) noexcept {
            const Pair y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
        void store(Equalizer::Biquad& q) const noexcept {
            q.s1[0] = s1[0], q.s1[1] = s1[1];
            q.s2[0] = s2[0], q.s2[1] = s2[1];
        }
    };
    const auto throughFloat = [](Pair v) { return Pair{double(float(v[0])), double(float(v[1]))}; };
    Section h0(highPass_[0]), h1(highPass_[1]), l0(lowPass_[0]), l1(lowPass_[1]);
    for (std::size_t i = 0; i < count; ++i) {
        const Pair x{double(left[i]), double(right[i])};
        const Pair h = h1.process(throughFloat(h0.process(x)));
        const Pair l = l1.process(throughFloat(l0.process(x)));
        high[0][i] = float(h[0]), high[1][i] = float(h[1]);
        low[0][i] = float(l[0]), low[1][i] = float(l[1]);
    }
    h0.store(highPass_[0]), h1.store(highPass_[1]), l0.store(lowPass_[0]), l1.store(lowPass_[1]);
}

void DeEsserDevice::processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer&) {
    if (buffer.getNumChannels() == 0)
        return;
    const auto [left, right, stereo, n] = writableChannels(buffer);
    const int channels = stereo ? 2 : 1;
    const double r = getCurrentRate();
    const float f = std::min(plain(frequency_), float(0.45 * r));
    if (f != designedFreq_) {
        const auto low = Equalizer::section(Equalizer::highCut, f, 0.0, 0.7071, r);
        const auto high = Equalizer::section(Equalizer::lowCut, f, 0.0, 0.7071, r);
        for (int s = 0; s < 2; ++s) {
            lowPass_[s].copyCoefficients(low);
            highPass_[s].copyCoefficients(high);
        }
        designedFreq_ = f;
    }
    const float attack = coefficient(0.001 * r);
    const float release = coefficient(0.06 * r);
    const float decay = float(std::exp(-1.0 / (0.001 * r)));
    const int hold = holdLength(r, f);
    const float threshold = plain(threshold_);
    const float range = plain(range_);
    const bool wide = index(mode_) == 1;
    const bool listen = isOn(listen_);
    LevelFollower follower{peak_, holdCount_, envelopeDb_};

    // By chunks: the filters and peaks, then the chunk's levels at once, the envelope, the
    // chunk's gains at once, and the output.
    float high[2][kChunkFrames], low[2][kChunkFrames], level[kChunkFrames], reduction[kChunkFrames];
    double target[kChunkFrames];
    float* data[2] = {left, right};
    for (std::size_t from = 0; from < n; from += kChunkFrames) {
        const std::size_t m = std::min(kChunkFrames, n - from);
        // Mono runs the same two-lane code with the channel in both lanes: as cheap as one lane,
        // and exactly the left of an equal stereo pair whatever the optimiser makes of it.
        splitStereo(data[0] + from, data[stereo ? 1 : 0] + from, m, high, low);
        for (std::size_t i = 0; i < m; ++i) {
            float e = 0.0f;
            for (int c = 0; c < channels; ++c)
                e = std::max(e, std::abs(high[c][i]));
            follower.stepPeak(e, hold, decay);
            level[i] = std::max(peak_, 1e-6f);
        }
        vectorMath::log10InPlace(level, m);
        for (std::size_t i = 0; i < m; ++i) {
            follower.stepEnvelope(20.0f * level[i], attack, release);
            reduction[i] = std::min(std::max(envelopeDb_ - threshold, 0.0f) * 0.75f, range);
            target[i] = -double(reduction[i]) / 20.0;
        }
        vectorMath::pow10InPlace(target, m);
        for (std::size_t i = 0; i < m; ++i) {
            gain_ += ((reduction[i] == 0.0f ? 1.0f : float(target[i])) - gain_) * 0.2f;
            for (int c = 0; c < channels; ++c) {
                float& out = data[c][from + i];
                out = listen ? high[c][i] : wide ? gain_ * out : low[c][i] + gain_ * high[c][i];
            }
        }
    }
}

}  // namespace ravelo
