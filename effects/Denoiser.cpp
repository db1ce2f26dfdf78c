#include "effects/Denoiser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "effects/StateEncoding.h"
#include "framework/core/ByteOrder.h"

namespace ravelo {

using morvel::String;

namespace {

constexpr float kBandSpan = 6.2146082f;  // ln 500
constexpr std::size_t kProfileBytes = std::size_t(DenoiserDevice::kMaxBins) * 4;
enum Listen { listenOutput, listenNoise };
enum Hum { humOff, hum50, hum60 };

}  // namespace

float DenoiserDevice::bandFrequency(int band) noexcept {
    return float(40.0 * std::pow(500.0, (band + 0.5) / 96.0));
}

DenoiserDevice::DenoiserDevice() {
    using params::makeFloat;
    reduction_ = add(makeFloat("reduction", "Reduction", {0.0f, 40.0f, 0.0f, 1.0f}, 15.0f, params::db));
    threshold_ = add(makeFloat("threshold", "Threshold", {-10.0f, 10.0f, 0.0f, 1.0f}, 0.0f, params::db));
    smoothing_ = add(makeFloat("smoothing", "Smoothing", {0.0f, 1.0f, 0.0f, 1.0f}, 0.5f, params::percent));
    mode_ = add(params::makeChoice("mode", "Noise", {"Adaptive", "Learned"}, 0));
    hum_ = add(params::makeChoice("hum", "Hum", {"Off", "50 Hz", "60 Hz"}, 0));
    humHarmonics_ = add(std::make_unique<morvel::ParameterInt>("humHarmonics", "Harmonics", 1, 8, 4));
    listen_ = add(params::makeChoice("listen", "Listen", {"Output", "Noise"}, 0));
    output_ = add(makeFloat("output", "Output", {-12.0f, 12.0f, 0.0f, 1.0f}, 0.0f, params::db));
    mix_ = add(makeFloat("mix", "Dry/Wet", {0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, params::percent));
    latency_ = add(params::makeChoice("latency", "Latency", {"Studio", "Live"}, 0));
    for (int b = 0; b < kNumBands; ++b)
        display_.inputDb[b] = display_.noiseDb[b] = display_.outputDb[b] = -120.0f;
}

std::vector<morvel::AudioProcessorParameter*> DenoiserDevice::getPanelParameters() {
    return {reduction_, threshold_, smoothing_, mode_, listen_, hum_, humHarmonics_, latency_, output_, mix_};
}

void DenoiserDevice::getDisplay(Display& display) const noexcept {
    display = display_;
}

void DenoiserDevice::prepareToPlay(double sampleRate, int) {
    // A rate of 0 or less would make the frame period and the notch designs divide by zero.
    storeRate(sampleRate);
    for (Channel& channel : channels_) {
        channel.dry.assign(kMaxFftSize, 0.0f);
        channel.removedHum.assign(kMaxFftSize, 0.0f);
    }
    configure(index(latency_) == 1);
    lastHum_ = lastHarmonics_ = -1;
    updateHumFilters();
}

void DenoiserDevice::configure(bool live) noexcept {
    fftSize_ = live ? 256 : 2048;
    hopSize_ = fftSize_ / 4;
    numBins_ = fftSize_ / 2 + 1;
    fft_ = live ? &liveFft_ : &studioFft_;
    dryLength_ = fftSize_;
    lowLatency_ = live ? 1 : 0;
    setLatencySamples(fftSize_);
    for (int i = 0; i < fftSize_; ++i)
        window_[std::size_t(i)] =
            float(std::sqrt(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(fftSize_))));
    for (Channel& channel : channels_) {
        channel.input.fill(0.0f);
        channel.output.fill(0.0f);
        channel.noiseOutput.fill(0.0f);
        channel.overlapAdd.fill(0.0f);
        channel.noiseOverlapAdd.fill(0.0f);
        channel.smoothedPower.fill(0.0f);
        channel.noiseEstimate.fill(0.0f);
        channel.previousClean.fill(0.0f);
        channel.smoothedGain.fill(1.0f);
        std::fill(channel.dry.begin(), channel.dry.end(), 0.0f);
        std::fill(channel.removedHum.begin(), channel.removedHum.end(), 0.0f);
        channel.dryPos = 0;
        channel.primed = false;
        channel.frames = 0;
    }
    fifoPos_ = fftSize_ - hopSize_;
    learnFrames_ = 0;
    learning_ = false;
    const float binWidth = float(getCurrentRate()) / float(fftSize_);
    for (int k = 0; k < kMaxBins; ++k) {
        const float f = binWidth * float(k);
        int band = -1;
        if (k < numBins_ && f >= 40.0f) {
            const float b = std::floor(std::log(f / 40.0f) / kBandSpan * 96.0f);
            band = b <= 95.0f ? int(b) : -1;
        }
        bandOfBin_[std::size_t(k)] = band;
    }
    rebuildActiveLearned();
}

void DenoiserDevice::updateHumFilters() noexcept {
    const int hum = index(hum_);
    const int harmonics = humHarmonics_->convert(humHarmonics_->getValue());
    if (hum == lastHum_ && harmonics == lastHarmonics_)
        return;
    lastHum_ = hum;
    lastHarmonics_ = harmonics;
    humFilterCount_ = 0;
    if (hum == humOff || harmonics <= 0)
        return;
    const double rate = getCurrentRate();
    const double f0 = hum == hum50 ? 50.0 : 60.0;
    for (int k = 1; k <= std::min(harmonics, kMaxHumFilters); ++k) {
        const double f = k * f0;
        if (f > 0.45 * rate)
            break;
        humFilters_[humFilterCount_++] = Equalizer::section(Equalizer::notch, f, 0.0, f / 3.0, rate);
    }
}

void DenoiserDevice::rebuildActiveLearned() noexcept {
    if (lowLatency_ != 1) {
        activeLearned_ = learnedNoise_;
        return;
    }
    for (int j = 0; j < 129; ++j) {
        float sum = 0.0f;
        int count = 0;
        for (int i = std::max(8 * j - 4, 0); i <= std::min(8 * j + 3, kMaxBins - 1); ++i, ++count)
            sum += learnedNoise_[std::size_t(i)];
        activeLearned_[std::size_t(j)] = sum / float(count) * 0.125f;
    }
}

void DenoiserDevice::finishLearning(int channels) noexcept {
    // A block without channels adds no data; count it as one so the mean stays finite.
    const float w = float(std::max(std::min(channels, 2), 1) * learnFrames_);
    if (lowLatency_ == 1) {
        for (int j = 0; j < kMaxBins; ++j)
            learnedNoise_[std::size_t(j)] = learnAccumulator_[std::size_t(std::min((j + 4) / 8, 128))] / w * 8.0f;
    } else {
        for (int k = 0; k < kMaxBins; ++k)
            learnedNoise_[std::size_t(k)] = learnAccumulator_[std::size_t(k)] / w;
    }
    rebuildActiveLearned();
    learning_ = false;
    hasLearned_.store(true);
}

void DenoiserDevice::processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer&) {
    if (channels_[0].dry.empty())
        return;  // not prepared: the delay rings have no room yet
    if (forgetRequest_.exchange(false)) {
        hasLearned_.store(false);
        learning_ = false;
    }
    if (learnRequest_.exchange(false)) {
        learnAccumulator_.fill(0.0f);
        learnFrames_ = 0;
        learnTarget_ = std::max(8, int(2.0 * getCurrentRate() / hopSize_));
        learning_ = true;
    }
    updateHumFilters();
    const int live = index(latency_) == 1 ? 1 : 0;
    if (live != lowLatency_)
        configure(live == 1);

    const bool noiseOnly = index(listen_) == listenNoise;
    const float m = plain(mix_);
    const float g = float(std::pow(10.0, double(plain(output_)) / 20.0));
    const int c = int(std::min<std::size_t>(buffer.getNumChannels(), 2));
    if (c > 0)
        buffer.setNotClear();
    const std::size_t n = buffer.getNumSamples();
    for (std::size_t i = 0; i < n; ++i) {
        const int idx = fifoPos_ + hopSize_ - fftSize_;
        for (int ch = 0; ch < c; ++ch) {
            Channel& channel = channels_[std::size_t(ch)];
            float* samples = buffer.getWritePointer(std::size_t(ch));
            const float x = samples[i];
            double y = x;
            for (int f = 0; f < humFilterCount_; ++f)
                y = humFilters_[f].process(y, ch);
            channel.input[std::size_t(fifoPos_)] = float(y);
            const std::size_t at = std::size_t(channel.dryPos);
            const float d = channel.dry[at];
            const float r = channel.removedHum[at];
            channel.dry[at] = x;
            channel.removedHum[at] = float(double(x) - y);
            if (++channel.dryPos >= dryLength_)
                channel.dryPos = 0;
            samples[i] = noiseOnly ? g * (r + channel.noiseOutput[std::size_t(idx)])
                                   : d * (1.0f - m) + m * g * channel.output[std::size_t(idx)];
        }
        if (++fifoPos_ < fftSize_)
            continue;
        fifoPos_ = fftSize_ - hopSize_;
        for (int ch = 0; ch < c; ++ch)
            processFrame(channels_[std::size_t(ch)], ch);
        if (learning_ && ++learnFrames_ >= learnTarget_)
            finishLearning(c);
    }
}

void DenoiserDevice::processFrame(Channel& channel, int channelIndex) noexcept {
    const int N = fftSize_;
    const int hop = hopSize_;
    const int B = numBins_;
    for (int i = 0; i < N; ++i)
        scratch_[std::size_t(i)] = channel.input[std::size_t(i)] * window_[std::size_t(i)];
    fft_->performRealForward(scratch_.data(), channel.spectrum.data());

    const float floorGain = float(std::pow(10.0, -double(plain(reduction_)) / 20.0));
    const float t = float(std::pow(10.0, double(plain(threshold_)) / 10.0));
    const float s = plain(smoothing_);
    const bool useLearned = index(mode_) == 1 && hasLearned_.load();
    const bool live = lowLatency_ == 1;
    const int width = int(std::round(live ? s : 3.0f * s)) + (live ? 0 : 1);
    const float alpha = 0.92f + 0.07f * s;
    const float T = float(double(hop) / getCurrentRate());
    const float q = std::pow(10.0f, 0.3f * T);
    const int startFrames = int(0.5f / T);
    const bool learning = learning_;
    const bool display = channelIndex == 0;
    const bool noiseOnly = index(listen_) == listenNoise;

    double inputSum[kNumBands] = {};
    double noiseSum[kNumBands] = {};
    double outputSum[kNumBands] = {};
    int binCount[kNumBands] = {};

    for (int k = 0; k < B; ++k) {
        const std::size_t kk = std::size_t(k);
        const std::complex<float> bin = channel.spectrum[kk];
        const float P = bin.real() * bin.real() + bin.imag() * bin.imag();
        if (!channel.primed) {
            channel.smoothedPower[kk] = channel.noiseEstimate[kk] = P;
        } else if (P > 1e-14f) {
            channel.smoothedPower[kk] = 0.8f * channel.smoothedPower[kk] + 0.2f * P;
            if (channel.frames < startFrames)
                channel.noiseEstimate[kk] = 0.9f * channel.noiseEstimate[kk] + 0.1f * channel.smoothedPower[kk];
            else if (channel.smoothedPower[kk] < channel.noiseEstimate[kk])
                channel.noiseEstimate[kk] = channel.smoothedPower[kk];
            else
                channel.noiseEstimate[kk] = q * channel.noiseEstimate[kk];
        }
        if (learning)
            learnAccumulator_[kk] += P;
        const float R = useLearned ? activeLearned_[kk] : 2.5f * channel.noiseEstimate[kk];
        const float D = std::max(t * R, 1e-12f);
        const float xi =
            std::max((1.0f - alpha) * std::max(P / D - 1.0f, 0.0f) + alpha * channel.previousClean[kk] / D, 0.002f);
        const float G = xi / (xi + 1.0f);
        channel.previousClean[kk] = P * G * G;
        rawGain_[kk] = std::max(G, floorGain);
        if (display && bandOfBin_[kk] >= 0) {
            const int b = bandOfBin_[kk];
            inputSum[b] += P;
            noiseSum[b] += t * R;
            ++binCount[b];
        }
    }
    if (channel.input[0] != 0.0f || channel.primed) {
        channel.primed = true;
        ++channel.frames;
    }

    // Gains smoothed across neighbouring bins (a triangle), then over time: rising at once,
    // falling smoothly.
    const float beta = 0.5f + 0.4f * s;
    float weights = 0.0f;
    for (int j = -width; j <= width; ++j)
        weights += float(width + 1 - std::abs(j));
    // Each bin's sum in the order of its taps; the bins whose taps stay inside the spectrum
    // tap by tap across all of them, which vectorises, the few at the edges clamped.
    const int inner0 = std::min(width, B), inner1 = std::max(B - width, inner0);
    std::fill(gainSums_.begin() + inner0, gainSums_.begin() + inner1, 0.0f);
    for (int j = -width; j <= width; ++j) {
        const float weight = float(width + 1 - std::abs(j));
        for (int k = inner0; k < inner1; ++k)
            gainSums_[std::size_t(k)] += rawGain_[std::size_t(k + j)] * weight;
    }
    const auto edge = [&](int k) {
        float sum = 0.0f;
        for (int j = -width; j <= width; ++j)
            sum += rawGain_[std::size_t(std::clamp(k + j, 0, B - 1))] * float(width + 1 - std::abs(j));
        gainSums_[std::size_t(k)] = sum;
    };
    for (int k = 0; k < inner0; ++k)
        edge(k);
    for (int k = inner1; k < B; ++k)
        edge(k);
    for (int k = 0; k < B; ++k) {
        const float l = gainSums_[std::size_t(k)] / weights;
        float& smoothed = channel.smoothedGain[std::size_t(k)];
        smoothed = l > smoothed ? l : beta * smoothed + (1.0f - beta) * l;
    }
    for (int k = 0; k < B; ++k) {
        const std::size_t kk = std::size_t(k);
        const float gain = channel.smoothedGain[kk];
        std::complex<float>& bin = channel.spectrum[kk];
        if (noiseOnly)
            noiseSpectrum_[kk] = bin * (1.0f - gain);
        if (display && bandOfBin_[kk] >= 0) {
            const float P = bin.real() * bin.real() + bin.imag() * bin.imag();
            outputSum[bandOfBin_[kk]] += gain * gain * P;
        }
        bin *= gain;
    }

    if (display) {
        const float scale = 4.0f / (float(N) * float(N));
        float levels[3] = {-120.0f, -120.0f, -120.0f};
        for (int b = 0; b < kNumBands; ++b) {
            if (binCount[b] > 0) {
                const double sums[3] = {inputSum[b], noiseSum[b], outputSum[b]};
                for (int v = 0; v < 3; ++v)
                    levels[v] = 10.0f * std::log10(scale * float(sums[v] / binCount[b]) + 1e-14f);
            }
            float* stored[3] = {&display_.inputDb[b], &display_.noiseDb[b], &display_.outputDb[b]};
            for (int v = 0; v < 3; ++v) {
                float& value = *stored[v];
                value = levels[v] > value ? 0.5f * value + 0.5f * levels[v] : 0.85f * value + 0.15f * levels[v];
            }
        }
    }

    // Back to time: windowed again and overlapped; the square-root Hann twice at 75 % overlap
    // sums to 2.
    const auto synthesise = [&](const std::complex<float>* spectrum, std::array<float, 2 * kMaxFftSize>& overlap,
                                std::array<float, kMaxFftSize>& finished, bool withSpectrum) {
        if (withSpectrum) {
            fft_->performRealInverse(spectrum, scratch_.data());
            for (int i = 0; i < N; ++i)
                overlap[std::size_t(i)] += scratch_[std::size_t(i)] * window_[std::size_t(i)] * 0.5f;
        }
        std::copy_n(overlap.begin(), hop, finished.begin());
        std::copy(overlap.begin() + hop, overlap.begin() + hop + N, overlap.begin());
        std::fill(overlap.begin() + N, overlap.end(), 0.0f);
    };
    synthesise(channel.spectrum.data(), channel.overlapAdd, channel.output, true);
    synthesise(noiseSpectrum_.data(), channel.noiseOverlapAdd, channel.noiseOutput, noiseOnly);
    std::copy(channel.input.begin() + hop, channel.input.begin() + N, channel.input.begin());
}

void DenoiserDevice::saveExtraState(morvel::XmlElement& root) {
    if (!hasLearned_.load())
        return;
    std::uint8_t bytes[kProfileBytes];
    for (std::size_t k = 0; k < std::size_t(kMaxBins); ++k)
        morvel::writeLittleEndian32(bytes + 4 * k, std::bit_cast<std::uint32_t>(learnedNoise_[k]));
    root.setAttribute("learnedNoise", stateEncoding::toText(bytes, kProfileBytes));
}

void DenoiserDevice::loadExtraState(const morvel::XmlElement& root) {
    std::vector<std::uint8_t> bytes;
    if (!stateEncoding::fromText(root.getStringAttribute("learnedNoise"), bytes) || bytes.size() != kProfileBytes)
        return;
    for (std::size_t k = 0; k < std::size_t(kMaxBins); ++k)
        learnedNoise_[k] = std::bit_cast<float>(morvel::readLittleEndian32(bytes.data() + 4 * k));
    rebuildActiveLearned();
    hasLearned_.store(true);
}

}  // namespace ravelo
