#include "effects/Modulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "effects/internal/StereoChannels.h"
#include "effects/internal/VectorMath.h"
#include "framework/audio/dsp/Windowing.h"
#include "framework/core/CpuFeatures.h"

namespace ravelo {

namespace {

constexpr double kPi = std::numbers::pi;

// The oscillators' step a sample of `step` cycles, and the right side's offset of `offset`
// cycles, as the cos and sin that turn a phasor.
struct Turn {
    Turn(double step, double offset) noexcept
        : stepCos(std::cos(2.0 * kPi * step)),
          stepSin(std::sin(2.0 * kPi * step)),
          offsetCos(std::cos(2.0 * kPi * offset)),
          offsetSin(std::sin(2.0 * kPi * offset)) {}
    // sin(2π (phase + offset)) of the phasor at 2π phase.
    double offsetSine(const Phasor& at) const noexcept { return at.sin() * offsetCos + at.cos() * offsetSin; }

    double stepCos, stepSin, offsetCos, offsetSin;
};

}  // namespace

// ---- Sample reader ----

namespace sampleReader {

const Kernel& kernel() {
    static const Kernel table = [] {
        Kernel k{};
        const double i0Beta = morvel::dsp::Windowing::besselI0(8.0);
        for (int i = 0; i < Kernel::kSize; ++i) {
            const double x = double(i) / Kernel::kPerSample;
            const double sinc = i == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
            const double r = x / 12.0;
            const double w = r < 1.0 ? morvel::dsp::Windowing::besselI0(8.0 * std::sqrt(1.0 - r * r)) / i0Beta : 0.0;
            k.values[std::size_t(i)] = float(sinc * w);
        }
        for (std::size_t i = 0; i < Kernel::kSize; ++i) {
            k.pairs[2 * i] = k.values[i];
            k.pairs[2 * i + 1] = i + 1 < Kernel::kSize ? k.values[i + 1] : 0.0f;
        }
        return k;
    }();
    return table;
}

namespace avx2 {  // SampleReaderAvx2.cpp, built for AVX2
float read(const Kernel& table, const float* ring, int size, double position) noexcept;
}  // namespace avx2

float read(const Kernel& table, const float* ring, int size, double position) noexcept {
    static const bool vectorised = morvel::cpuFeatures().avx2;
    if (vectorised)
        return avx2::read(table, ring, size, position);
    // The kernel stretched by 10/9, a cut-off at 0.9 of Nyquist.
    constexpr double kStep = Kernel::kPerSample / 1.1111111111111112;
    constexpr int kTaps = 28;
    const double base = std::floor(position);
    const int i = int(base);
    const double f = position - base;
    // The 28 samples in a row, out of the ring.
    float x[kTaps];
    // i lies in the ring, so one wrap brings the first tap there (no division a read).
    int slot = i - 13 < 0 ? i - 13 + size : i - 13;
    if (slot < 0 || slot >= size)
        slot = ((i - 13) % size + size) % size;
    if (slot + kTaps <= size) {
        std::memcpy(x, ring + slot, sizeof(x));
    } else {
        for (int j = 0; j < kTaps; ++j, slot = slot + 1 == size ? 0 : slot + 1)
            x[j] = ring[slot];
    }
    // Beyond the kernel's end both table points are its zero tail, so every tap is computed
    // without a branch and the far ones weigh exactly nothing.
    float weights[kTaps];
    for (int j = 0; j < kTaps; ++j) {
        const double u = std::abs(double(j - 13) - f) * kStep;
        const int at = std::min(int(u), Kernel::kSize - 2);
        const float t = float(u - double(at));
        const float a = table.values[std::size_t(at)];
        weights[j] = a + (table.values[std::size_t(at) + 1] - a) * t;
    }
    // Four partial sums a lane, so the additions are not one long chain.
    using Lanes = float __attribute__((vector_size(16)));
    Lanes sums = {}, accs = {};
    for (int j = 0; j < kTaps; j += 4) {
        Lanes w, v;
        std::memcpy(&w, weights + j, sizeof(w));
        std::memcpy(&v, x + j, sizeof(v));
        sums += w;
        accs += w * v;
    }
    const float sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    const float acc = (accs[0] + accs[1]) + (accs[2] + accs[3]);
    return sum > 0.000001f ? acc / sum : 0.0f;
}

}  // namespace sampleReader

// ---- Chorus ----

ChorusDevice::ChorusDevice() {
    using params::makeFloat;
    mode_ = add(params::makeChoice("mode", "Mode", {"Chorus", "Flanger"}, 0));
    rate_ = add(makeFloat("rate", "Rate", {0.02f, 10.0f, 0.0f, 0.2986692f}, 0.6f, params::hz));
    depth_ = add(makeFloat("depth", "Depth", {0.0f, 1.0f, 0.0f, 1.0f}, 0.5f, params::percent));
    delay_ = add(makeFloat("delay", "Delay", {0.5f, 30.0f, 0.0f, 0.5061363f}, 12.0f, params::ms));
    feedback_ = add(makeFloat("feedback", "Feedback", {-0.95f, 0.95f, 0.0f, 1.0f}, 0.0f, params::percent));
    width_ = add(makeFloat("width", "Width", {0.0f, 1.0f, 0.0f, 1.0f}, 0.7f, params::percent));
    mix_ = add(makeFloat("mix", "Dry/Wet", {0.0f, 1.0f, 0.0f, 1.0f}, 0.5f, params::percent));
}

std::vector<morvel::AudioProcessorParameter*> ChorusDevice::getPanelParameters() {
    return {mode_, rate_, depth_, delay_, feedback_, width_, mix_};
}

void ChorusDevice::prepareToPlay(double sampleRate, int) {
    storeRate(sampleRate);
    const double sr = getCurrentRate();
    for (auto& line : lines_)
        line.assign(std::size_t(std::floor(sr * 0.07)) + 4, 0.0f);
    writePos_ = 0;
    phase_ = 0.0;
    lfo_.restart();
    baseDelay_ = -1.0;
    // Built here rather than at the first fractional read, which would be on the audio thread.
    kernel_ = &sampleReader::kernel();
}

float ChorusDevice::readEcho(const std::vector<float>& line, double delay) const noexcept {
    const int size = int(line.size());
    double position = double(writePos_) - delay;
    while (position < 0.0)
        position += double(size);
    const double whole = std::floor(position);
    if (position - whole < 0.000000001)
        return line[std::size_t(int(whole) % size)];
    return sampleReader::read(*kernel_, line.data(), size, position);
}

void ChorusDevice::processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer&) {
    if (buffer.getNumChannels() == 0 || lines_[0].empty())
        return;
    const auto [left, right, stereo, n] = writableChannels(buffer);

    const double sr = getCurrentRate();
    const bool flanger = index(mode_) == 1;
    const double T = double(plain(delay_)) * 0.001 * sr;
    if (baseDelay_ < 0.0)
        baseDelay_ = T;
    const double glide = 1.0 - std::exp(-1.0 / (0.05 * sr));
    const double depth = plain(depth_);
    const float feedback = plain(feedback_);
    const float mix = plain(mix_);
    const double width = plain(width_);
    const double step = plain(rate_) / sr;
    const double C = 0.0001 * sr;
    const int N = int(lines_[0].size());
    const double longest = double(N - 20);

    const auto delayFor = [&](float lfo) {
        const double d =
            flanger ? C + (baseDelay_ - C) * (0.5 + 0.5 * depth * lfo) : baseDelay_ * (1.0 + 0.5 * depth * lfo);
        return std::clamp(d, 1.0, longest);
    };
    const Turn lfoTurn(step, 0.5 * width);
    for (std::size_t s = 0; s < n; ++s) {
        const float inL = left[s];
        const float inR = right[s];
        baseDelay_ += (T - baseDelay_) * glide;
        if (lfo_.due())
            lfo_.set(2.0 * kPi * phase_);
        const float lfoL = float(lfo_.sin());
        const float echoL = readEcho(lines_[0], delayFor(lfoL));
        lines_[0][std::size_t(writePos_)] = inL + echoL * feedback;
        const float lfoR = float(lfoTurn.offsetSine(lfo_));
        const float echoR = readEcho(lines_[1], delayFor(lfoR));
        lines_[1][std::size_t(writePos_)] = inR + echoR * feedback;
        if (++writePos_ >= N)
            writePos_ = 0;
        lfo_.turn(lfoTurn.stepCos, lfoTurn.stepSin);
        phase_ += step;
        if (phase_ >= 1.0)
            phase_ -= 1.0;
        left[s] = inL * (1.0f - mix) + mix * echoL;
        if (stereo)
            right[s] = inR * (1.0f - mix) + mix * echoR;
    }
}

// ---- Phaser ----

PhaserDevice::PhaserDevice() {
    using params::makeFloat;
    stages_ = add(params::makeChoice("stages", "Stages", {"4", "6", "8", "12"}, 1));
    rate_ = add(makeFloat("rate", "Rate", {0.02f, 10.0f, 0.0f, 0.2986692f}, 0.4f, params::hz));
    depth_ = add(makeFloat("depth", "Depth", {0.0f, 1.0f, 0.0f, 1.0f}, 0.7f, params::percent));
    frequency_ = add(makeFloat("frequency", "Frequency", {100.0f, 5000.0f, 0.0f, 0.3562072f}, 700.0f, params::hz));
    feedback_ = add(makeFloat("feedback", "Feedback", {-0.95f, 0.95f, 0.0f, 1.0f}, 0.4f, params::percent));
    width_ = add(makeFloat("width", "Width", {0.0f, 1.0f, 0.0f, 1.0f}, 0.5f, params::percent));
    mix_ = add(makeFloat("mix", "Dry/Wet", {0.0f, 1.0f, 0.0f, 1.0f}, 0.5f, params::percent));
}

std::vector<morvel::AudioProcessorParameter*> PhaserDevice::getPanelParameters() {
    return {stages_, rate_, depth_, frequency_, feedback_, width_, mix_};
}

void PhaserDevice::prepareToPlay(double sampleRate, int) {
    storeRate(sampleRate);
    for (auto& side : states_)
        std::fill(std::begin(side), std::end(side), 0.0f);
    last_[0] = last_[1] = 0.0f;
    phase_ = 0.0;
    lfo_.restart();
    centre_ = -1.0;
}

void PhaserDevice::processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer&) {
    if (buffer.getNumChannels() == 0)
        return;
    const auto [left, right, stereo, n] = writableChannels(buffer);

    static constexpr int kStageCounts[4] = {4, 6, 8, 12};
    const double sr = getCurrentRate();
    const int count = kStageCounts[std::clamp(index(stages_), 0, 3)];
    const double c = std::log2(std::max(double(plain(frequency_)), 20.0));
    if (centre_ < 0.0)
        centre_ = c;
    const double glide = 1.0 - std::exp(-1.0 / (0.005 * sr));
    const double depth = plain(depth_);
    const float feedback = plain(feedback_);
    const float mix = plain(mix_);
    const double width = plain(width_);
    const double step = plain(rate_) / sr;
    const double F = 0.45 * sr;
    const double lowest = std::tan(kPi * 20.0 / sr);

    const auto chain = [&](int side, float in, float a) {
        float x = in + last_[side] * feedback;
        float* s = states_[side];
        for (int k = 0; k < count; ++k) {
            const float y = a * x + s[k];
            s[k] = x - a * y;
            x = y;
        }
        last_[side] = x;
        return in * (1.0f - mix) + mix * x;
    };
    // Each chunk's coefficients first, left and right side by side, their exp2 and tan over the
    // whole chunk at once; then the allpass chains.
    constexpr std::size_t kChunk = 256;
    double frequency[2 * kChunk], turn[2 * kChunk];
    const Turn lfoTurn(step, 0.5 * width);
    for (std::size_t from = 0; from < n; from += kChunk) {
        const std::size_t m = std::min(kChunk, n - from);
        for (std::size_t i = 0; i < m; ++i) {
            if (lfo_.due())
                lfo_.set(2.0 * kPi * phase_);
            const float lfoL = float(lfo_.sin());
            const float lfoR = float(lfoTurn.offsetSine(lfo_));
            centre_ += (c - centre_) * glide;
            frequency[2 * i] = centre_ + 3.0 * depth * lfoL;
            frequency[2 * i + 1] = centre_ + 3.0 * depth * lfoR;
            lfo_.turn(lfoTurn.stepCos, lfoTurn.stepSin);
            phase_ += step;
            if (phase_ >= 1.0)
                phase_ -= 1.0;
        }
        vectorMath::exp2InPlace(frequency, 2 * m);
        for (std::size_t i = 0; i < 2 * m; ++i)
            turn[i] = kPi * std::min(frequency[i], F) / sr;
        vectorMath::tanInPlace(turn, 2 * m);
        for (std::size_t i = 0; i < m; ++i) {
            float a[2];
            for (std::size_t side = 0; side < 2; ++side) {
                const double t = frequency[2 * i + side] >= 20.0 ? turn[2 * i + side] : lowest;
                a[side] = float((t - 1.0) / (t + 1.0));
            }
            const float outL = chain(0, left[from + i], a[0]);
            const float outR = chain(1, right[from + i], a[1]);
            left[from + i] = outL;
            if (stereo)
                right[from + i] = outR;
        }
    }
}

}  // namespace ravelo
