#include "app/audio/dsp/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Saturating.h"

namespace ardel::dsp {

namespace {

constexpr double kBlockSeconds = 0.1;
constexpr std::size_t kBlocksPerGate = 4;  // 400 ms
constexpr double kAbsoluteGate = -70.0;    // LUFS
constexpr double kRelativeGate = -10.0;    // LU
constexpr double kLoudnessOffset = -0.691;
constexpr double kFloorEnergy = 1e-12;
constexpr double kSilentDb = -100.0;

double loudnessOf(double meanSquare) {
    return kLoudnessOffset + 10.0 * std::log10(std::max(meanSquare, kFloorEnergy));
}

double decibels(double linear) {
    return linear > 0.0 ? 20.0 * std::log10(linear) : kSilentDb;
}

}  // namespace

LoudnessMeter::LoudnessMeter(double sampleRate) : sampleRate_(sampleRate) {
    const double block = kBlockSeconds * sampleRate;
    if (!(block >= 0.5))
        return;
    blockLength_ = morvel::roundToInt64(block);
    shelf_ = Stage::kWeightingShelf(sampleRate).roundedToFloat();
    highPass_ = Stage::kWeightingHighPass(sampleRate).roundedToFloat();
}

void LoudnessMeter::feed(const float* left, const float* right, std::int64_t frames) {
    if (blockLength_ < 1 || frames <= 0)
        return;
    filter(left, right, frames);
    samplePeak_ = std::max(
        {samplePeak_, double(morvel::dsp::samplePeak(left, frames)), double(morvel::dsp::samplePeak(right, frames))});
    truePeak_.feed(left, frames, 0);
    truePeak_.feed(right, frames, 1);
}

void LoudnessMeter::filter(const float* left, const float* right, std::int64_t frames) {
    // Local copies, so that the memories stay in registers.
    Stage shelf = shelf_, highPass = highPass_;
    for (std::int64_t i = 0; i < frames;) {
        const std::int64_t n = std::min(frames - i, blockLength_ - count_);
        double sum = sum_;
        for (std::int64_t end = i + n; i < end; ++i) {
            const double yl = highPass.process(shelf.process(left[i], 0), 0);
            const double yr = highPass.process(shelf.process(right[i], 1), 1);
            sum += yl * yl + yr * yr;
        }
        sum_ = sum;
        count_ += n;
        if (count_ == blockLength_) {
            blocks_.push_back(sum_ / double(blockLength_));
            count_ = 0;
            sum_ = 0.0;
        }
    }
    shelf_ = shelf;
    highPass_ = highPass;
}

Loudness LoudnessMeter::result() const {
    Loudness r;
    r.samplePeak = decibels(samplePeak_);
    r.truePeak = decibels(std::max(double(truePeak_.peak()), samplePeak_));
    if (blocks_.size() < kBlocksPerGate)
        return r;
    // 400 ms gating blocks as the mean of four 100 ms blocks.
    const std::size_t count = blocks_.size() - kBlocksPerGate + 1;
    double kept = 0.0;
    std::size_t keptCount = 0;
    auto gate = [&](std::size_t i) { return (blocks_[i] + blocks_[i + 1] + blocks_[i + 2] + blocks_[i + 3]) / 4.0; };
    for (std::size_t i = 0; i < count; ++i) {
        const double z = gate(i);
        if (loudnessOf(z) > kAbsoluteGate)
            kept += z, ++keptCount;
    }
    if (keptCount == 0)
        return r;
    const double relative = loudnessOf(kept / double(keptCount)) + kRelativeGate;
    double gated = 0.0;
    std::size_t gatedCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double z = gate(i);
        const double l = loudnessOf(z);
        if (l > relative && l > kAbsoluteGate)
            gated += z, ++gatedCount;
    }
    if (gatedCount == 0)
        return r;
    r.integrated = loudnessOf(gated / double(gatedCount));
    return r;
}

Loudness measureLoudness(const float* left, const float* right, std::int64_t frames, double sampleRate) {
    LoudnessMeter meter(sampleRate);
    meter.feed(left, right, frames);
    return meter.result();
}

}  // namespace ardel::dsp
