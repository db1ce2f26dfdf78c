#include "effects/Limiter.h"

#include <algorithm>
#include <cmath>

#include "effects/internal/StereoChannels.h"
#include "framework/audio/dsp/FirDesign.h"
#include "framework/core/CpuFeatures.h"

namespace ravelo {

namespace {

// Expired entries that may pile up at the queue's front before it is compacted.
constexpr std::size_t kQueueCompaction = 4096;

}  // namespace

namespace limiterPeak::avx2 {  // LimiterPeakAvx2.cpp, built for AVX2
// The largest |Σ byTap[i][p] x[i]| over the eight phases p, x[0] the oldest of 32 samples; 0
// when every |x[i]| is below quiet.
float largestMagnitude(const float (*byTap)[8], const float* x, float quiet) noexcept;
}  // namespace limiterPeak::avx2

namespace {

bool loud(const float* x, float quiet) noexcept {
    for (int i = 0; i < LimiterDevice::kTaps; ++i)
        if (!(std::abs(x[i]) < quiet))
            return true;
    return false;
}

}  // namespace

LimiterDevice::LimiterDevice() {
    using params::makeFloat;
    gain_ = add(makeFloat("gain", "Gain", {0.0f, 24.0f, 0.0f, 1.0f}, 0.0f, params::db));
    ceiling_ = add(makeFloat("ceiling", "Ceiling", {-12.0f, 0.0f, 0.0f, 1.0f}, -0.3f, params::db));
    release_ = add(makeFloat("release", "Release", {1.0f, 1000.0f, 0.0f, 0.29985148f}, 100.0f, params::ms));
    // The interpolation filters do not depend on the rate: designed once, so that preparing
    // (on every restart of a chain) allocates nothing.
    const auto filters = morvel::dsp::FirDesign::interpolationPhases(kPhases + 1, kTaps, 8.0);
    for (std::size_t p = 0; p < filters.size(); ++p)
        for (std::size_t i = 0; i < kTaps; ++i)
            phases_.set(p, i, byTap_[i][p] = filters[p][i]);
    for (const auto& filter : filters) {
        double gain = 0.0;
        for (float coefficient : filter)
            gain += std::abs(double(coefficient));
        largestGain_ = std::max(largestGain_, float(gain));
    }
}

std::vector<morvel::AudioProcessorParameter*> LimiterDevice::getPanelParameters() {
    return {gain_, ceiling_, release_};
}

void LimiterDevice::prepareToPlay(double sampleRate, int) {
    storeRate(sampleRate);
    const double r = getCurrentRate();
    lookahead_ = std::max(1, int(r * 0.0015));
    holdSamples_ = int(r * 0.01);
    for (auto& ring : delay_)
        ring.assign(std::size_t(lookahead_) + 1, 0.0f);
    delayPos_ = 0;
    averageRing_.assign(std::size_t(lookahead_), 1.0f);
    averagePos_ = 0;
    averageSum_ = lookahead_;
    releasedGain_ = 1.0f;
    // Room for the window's live entries and the expired ones before a compaction, so that
    // processing never has to grow the queue.
    const std::size_t window = std::size_t(lookahead_ + holdSamples_);
    minQueue_.clear();
    minQueue_.reserve(std::max(2 * (window + 4), kQueueCompaction + window + 2));
    queueHead_ = 0;
    sampleCounter_ = 0;

    for (auto& channel : history_)
        std::fill(std::begin(channel), std::end(channel), 0.0f);
    historyPos_ = 0;
    setLatencySamples(lookahead_ + 16);
}

void LimiterDevice::processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer&) {
    if (buffer.getNumChannels() == 0 || averageRing_.empty())
        return;
    const auto [left, right, stereo, n] = writableChannels(buffer);
    float* out[2] = {left, right};
    const double r = getCurrentRate();
    const float A = float(std::pow(10.0, double(plain(gain_)) / 20.0));
    const float c = float(std::pow(10.0, double(plain(ceiling_)) / 20.0));
    const float rho = float(std::exp(-1.0 / (std::max(double(plain(release_)), 0.01) * 0.001 * r)));
    const std::int64_t W = lookahead_ + holdSamples_;
    const int ringSize = lookahead_ + 1;
    static const bool vectorised = morvel::cpuFeatures().avx2;
    // Below this in a whole window no point between its samples reaches the ceiling (the
    // margin covers the sums' rounding), so the gain it requires is 1 whatever the exact peak:
    // the detector is skipped and the sample itself stands for the peak.
    const float quiet = c / (largestGain_ * 1.001f);

    for (std::size_t s = 0; s < n; ++s) {
        const float input[2] = {A * out[0][s], A * out[1][s]};
        float peak = 0.0f;
        float detected[2];
        for (int ch = 0; ch < 2; ++ch) {
            float* h = history_[ch];
            h[historyPos_] = h[historyPos_ + kTaps] = input[ch];
            const float* x = h + historyPos_ + 1;  // x[0] oldest, x[31] just written
            detected[ch] = x[15];
            const float between = vectorised       ? limiterPeak::avx2::largestMagnitude(byTap_, x, quiet)
                                  : loud(x, quiet) ? phases_.largestMagnitude(x)
                                                   : 0.0f;
            peak = std::max({peak, std::abs(x[15]), between});
        }
        if (++historyPos_ >= kTaps)
            historyPos_ = 0;

        // The smallest gain the last W samples required, by a queue of rising gains.
        const float q = peak > c ? c / peak : 1.0f;
        while (minQueue_.size() > queueHead_ && minQueue_.back().gain >= q)
            minQueue_.pop_back();
        minQueue_.push_back({q, sampleCounter_});
        while (minQueue_[queueHead_].sample <= sampleCounter_ - W)
            ++queueHead_;
        if (queueHead_ > kQueueCompaction) {
            minQueue_.erase(minQueue_.begin(), minQueue_.begin() + std::ptrdiff_t(queueHead_));
            queueHead_ = 0;
        }
        const float m = minQueue_[queueHead_].gain;
        ++sampleCounter_;

        releasedGain_ = m < releasedGain_ ? m : m + (releasedGain_ - m) * rho;
        averageSum_ += double(releasedGain_) - double(averageRing_[std::size_t(averagePos_)]);
        averageRing_[std::size_t(averagePos_)] = releasedGain_;
        if (++averagePos_ >= lookahead_)
            averagePos_ = 0;
        const float g = float(averageSum_ / lookahead_);

        int readPos = delayPos_ + 1;
        if (readPos >= ringSize)
            readPos = 0;
        for (int ch = 0; ch < (stereo ? 2 : 1); ++ch) {
            delay_[ch][std::size_t(delayPos_)] = detected[ch];
            out[ch][s] = std::clamp(delay_[ch][std::size_t(readPos)] * g, -c, c);
        }
        delayPos_ = readPos;
    }
    double sum = 0.0;
    for (float v : averageRing_)
        sum += v;
    averageSum_ = sum;
}

}  // namespace ravelo
