#include "framework/video/internal/SoundMix.h"

#include <algorithm>
#include <cmath>

namespace morvel::video_detail {

SoundMix::SoundMix(int rate, int channels, int lanes, double lagSeconds)
    : rate_(rate),
      channels_(channels),
      lagFrames_(std::llround(lagSeconds * rate)),
      gapFrames_(std::llround(rate * 0.05)),
      ends_(std::size_t(std::max(lanes, 0)), -1) {}

void SoundMix::add(int lane, const float* samples, int frames, double time, double start) {
    if (lane < 0 || std::size_t(lane) >= ends_.size() || frames <= 0)
        return;
    std::int64_t& end = ends_[std::size_t(lane)];
    const std::int64_t stamped = std::llround((time - start) * rate_);
    const std::int64_t from = end >= 0 && stamped <= end + gapFrames_ ? end : stamped;
    end = from + frames;
    const std::int64_t skip = std::max<std::int64_t>(taken_ - from, 0);
    if (skip >= frames)
        return;
    const std::size_t offset = std::size_t(from + skip - taken_) * std::size_t(channels_);
    const std::size_t count = std::size_t(frames - skip) * std::size_t(channels_);
    if (pending_.size() < offset + count)
        pending_.resize(offset + count, 0.0f);
    const float* first = samples + std::size_t(skip) * std::size_t(channels_);
    for (std::size_t i = 0; i < count; ++i)
        pending_[offset + i] += first[i];
}

std::vector<float> SoundMix::take() {
    std::int64_t slowest = INT64_MAX, fastest = taken_;
    for (const std::int64_t end : ends_) {
        slowest = std::min(slowest, std::max(end, taken_));
        fastest = std::max(fastest, end);
    }
    return handOut(std::max(slowest == INT64_MAX ? taken_ : slowest, fastest - lagFrames_));
}

std::vector<float> SoundMix::drain() {
    return handOut(taken_ + std::int64_t(pending_.size()) / channels_);
}

std::vector<float> SoundMix::handOut(std::int64_t until) {
    const std::size_t count =
        std::min(std::size_t(std::max<std::int64_t>(until - taken_, 0)) * std::size_t(channels_), pending_.size());
    std::vector<float> out(pending_.begin(), pending_.begin() + std::ptrdiff_t(count));
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(count));
    for (float& sample : out)
        sample = std::clamp(sample, -1.0f, 1.0f);
    taken_ += std::int64_t(count) / channels_;
    return out;
}

}  // namespace morvel::video_detail
