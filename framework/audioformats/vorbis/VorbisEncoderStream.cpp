// The encoder's time line: samples kept in a history, transients flagged per 64-sample segment,
// the size of every block chosen from the look-ahead, blocks encoded as soon as their
// look-ahead has arrived.
#include <algorithm>
#include <bit>
#include <cmath>

#include "framework/audioformats/vorbis/VorbisEncoder.h"

namespace morvel::formats::vorbis {

namespace {
constexpr float kMaxSample = 8.0f;
// A segment is a transient when its difference energy passes kTransientRatio times the decaying
// peak of the segments before it (less where a long block lasts longer than 2048 samples at
// kFullRatioRate, see riseRatioFor), plus the floor below.
constexpr double kTransientRatio = 8;
constexpr double kFullRatioRate = 44100;
constexpr double kLongBlockSeconds = Encoder::kLongBlock / kFullRatioRate;
constexpr double kTransientFloor = 6.4e-6;
constexpr double kEnvelopeDecay = 0.9;
// The first segment where a sustained sound has fallen kFallRatio below the decaying peak is
// flagged too: a long block over the fall would spread its coding noise into the quiet after it,
// where nothing masks it. A sound is sustained once kFallAfter of the last 8 segments sounded
// (above kFallFloor and within kSoundingRatio of the peak), so that the pulses of a low voice
// count and a click or an abrupt start does not.
constexpr double kFallRatio = 0.003;  // -25 dB
constexpr double kFallFloor = 1e-4;
constexpr double kSoundingRatio = 0.1;
constexpr int kFallAfter = 3;
// Samples kept before the next block's centre; history is dropped in runs of this many or more.
constexpr std::int64_t kHistoryKeep = 2048;
constexpr std::int64_t kHistoryTrim = 8192;
constexpr std::int64_t kFlagTrim = 256;
}  // namespace

// A long block lasts about 46 ms, as 2048 samples at 44.1 kHz: the power of two nearest 46 ms of
// samples, at most 2048 (so 2048 from about 31 kHz up, 1024 from about 16 kHz, 512 below), and a
// short block a quarter of that or 256 samples, whichever is fewer. Where a long block lasts
// longer than 46 ms (64 ms at 32 and at 16 kHz), the rise that switches to short blocks shrinks
// with the square of that ratio, so that a change of level does not leave its coding noise in
// the quieter part of the long block.
int Encoder::longBlockFor(std::uint32_t sampleRate) {
    const int exponent = int(std::lround(std::log2(std::max(kLongBlockSeconds * double(sampleRate), 1.0))));
    return 1 << std::clamp(exponent, 9, 11);
}

int Encoder::shortBlockFor(int longBlock) {
    return std::min(longBlock / 4, kShortBlock);
}

double Encoder::riseRatioFor(std::uint32_t sampleRate, int longBlock) {
    const double scale = std::min(kLongBlockSeconds * double(sampleRate) / longBlock, 1.0);
    return kTransientRatio * scale * scale;
}

void Encoder::push(const float* const* channels, std::uint64_t count) {
    if (count == 0 || finishing_)
        return;
    for (std::uint64_t done = 0; done < count;) {
        const std::size_t chunk = std::size_t(std::min<std::uint64_t>(count - done, kChunk));
        for (int c = 0; c < channels_; ++c) {
            auto& kept = history_[std::size_t(c)];
            const float* in = channels[c] + done;
            const std::size_t at = kept.size();
            kept.resize(at + chunk);
            for (std::size_t i = 0; i < chunk; ++i)
                kept[at + i] = std::isfinite(in[i]) ? std::clamp(in[i], -kMaxSample, kMaxSample) : 0.0f;
        }
        totalSamples_ += std::int64_t(chunk);
        done += chunk;
        analyseSegments();
        process();
    }
}

void Encoder::finish() {
    if (finishing_)
        return;
    finishing_ = true;
    analyseSegments();
    process();
}

bool Encoder::nextPacket(EncodedPacket& packet) {
    if (packets_.empty())
        return false;
    packet = std::move(packets_.front());
    packets_.pop_front();
    return true;
}

void Encoder::analyseSegments() {
    while (analysedUpTo_ + kSegment <= totalSamples_) {
        const std::int64_t a = analysedUpTo_;
        double largest = 0;
        for (int c = 0; c < channels_; ++c) {
            double previous = lastSample_[std::size_t(c)], energy = 0;
            for (std::int64_t j = a; j < a + kSegment; ++j) {
                const double x = sample(c, j);
                energy += (x - previous) * (x - previous);
                previous = x;
            }
            lastSample_[std::size_t(c)] = float(previous);
            largest = std::max(largest, energy);
        }
        const bool rise = largest > riseRatio_ * envelope_ + kTransientFloor;
        const bool sounds = largest > kFallFloor && largest >= kSoundingRatio * envelope_;
        sounding_ = std::uint8_t((sounding_ << 1) | (sounds ? 1 : 0));
        sustained_ = sustained_ || std::popcount(sounding_) >= kFallAfter;
        const bool fall = sustained_ && largest < kFallRatio * envelope_;
        sustained_ = sustained_ && !fall;
        transients_.push_back(rise || fall ? 1 : 0);
        envelope_ = std::max(largest, kEnvelopeDecay * envelope_);
        analysedUpTo_ += kSegment;
    }
}

bool Encoder::transientIn(std::int64_t from, std::int64_t to) const {
    if (from >= to)
        return false;
    const std::int64_t analysed = transientBase_ + std::int64_t(transients_.size());
    const std::int64_t last = std::min((to + kSegment - 1) / kSegment, analysed);
    for (std::int64_t s = std::max((from + kSegment - 1) / kSegment, transientBase_); s < last; ++s)
        if (transients_[std::size_t(s - transientBase_)] != 0)
            return true;
    return false;
}

void Encoder::decideNext(std::int64_t centre, bool isLong, std::int64_t& nextCentre, bool& nextLong) const {
    const std::int64_t b = centre + (isLong ? longBlock_ / 4 : shortBlock_ / 4);
    nextLong = !transientIn(std::max<std::int64_t>(centre, 0) + kSegment, b + longBlock_ / 2);
    nextCentre = b + (nextLong ? longBlock_ / 4 : shortBlock_ / 4);
}

bool Encoder::firstBlockShort() const {
    // Segment 0 is skipped: a signal that starts abruptly at sample 0 and stays steady is no
    // reason for short blocks.
    const std::int64_t analysed = transientBase_ + std::int64_t(transients_.size());
    for (std::int64_t s = std::max<std::int64_t>(transientBase_, 1); s <= 7 && s < analysed; ++s)
        if (transients_[std::size_t(s - transientBase_)] != 0)
            return true;
    return false;
}

void Encoder::process() {
    while (!finished_) {
        if (!started_) {
            if (finishing_ && totalSamples_ == 0) {
                finished_ = true;
                return;
            }
            if (!finishing_ && totalSamples_ < lookAhead())
                return;
            started_ = true;
            centre_ = 0;
            currentLong_ = previousLong_ = !firstBlockShort();
        }
        if (!finishing_ && totalSamples_ < centre_ + lookAhead())
            return;
        std::int64_t nextCentre = 0;
        bool nextLong = true;
        decideNext(centre_, currentLong_, nextCentre, nextLong);
        EncodedPacket packet;
        encodeBlock(centre_, currentLong_, previousLong_, nextLong, packet);
        const bool last = finishing_ && centre_ >= totalSamples_;
        packet.granule = blocksEncoded_ == 0 ? 0 : std::min(totalSamples_, centre_);
        packets_.push_back(std::move(packet));
        (currentLong_ ? longBlocks_ : shortBlocks_) += 1;
        if (last) {
            finished_ = true;
            return;
        }
        previousLong_ = currentLong_;
        currentLong_ = nextLong;
        centre_ = nextCentre;
        ++blocksEncoded_;

        const std::int64_t keep = centre_ - kHistoryKeep;
        if (keep - historyStart_ >= kHistoryTrim) {
            const auto drop = std::ptrdiff_t(keep - historyStart_);
            for (auto& kept : history_)
                kept.erase(kept.begin(), kept.begin() + drop);
            historyStart_ = keep;
        }
        const std::int64_t segment = std::max<std::int64_t>(keep / kSegment, 0);
        if (segment - transientBase_ >= kFlagTrim) {
            transients_.erase(transients_.begin(), transients_.begin() + std::ptrdiff_t(segment - transientBase_));
            transientBase_ = segment;
        }
    }
}

}  // namespace morvel::formats::vorbis
