#pragma once
// Lines up audio clips of one event recorded apart by cross-correlating their loudness
// contours: `plan` picks the reference (the first clip by audio track, then start), correlates
// every other candidate with it and returns frame offsets or a reason per clip; `apply` moves
// the matched clips' link groups. Stateless, on the caller's thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/media/AudioData.h"
#include "app/model/values/Sequence.h"
#include "framework/core/String.h"

namespace ardel {
class MediaPool;
}

namespace ardel::sync {

// Envelope values a second, wherever a lag becomes seconds.
inline constexpr double kEnvelopeRate = 200.0;
// Audio is read and reduced this many hops at a time.
inline constexpr int kHopsPerBlock = 256;
// The trailing mean taken off each value spans this many values (half a second).
inline constexpr int kTrailingMeanValues = 100;
// A range of fewer hops than this gives no envelope.
inline constexpr std::int64_t kMinEnvelopeValues = 8;
// Envelopes shorter than this, or fewer admitted lags than this, give no correlation.
inline constexpr std::size_t kMinCorrelatedValues = 64;
inline constexpr std::int64_t kMinAdmittedLags = 16;
// At most this many seconds from a clip's in point are analysed (an FFT of at most 2^19).
inline constexpr double kMaxAnalysedSeconds = 900.0;
// A match needs at least this Pearson coefficient and a peak this many deviations high.
inline constexpr double kMinCorrelation = 0.4;
inline constexpr double kMinPeak = 3.0;

using Envelope = std::vector<float>;

struct Correlation {
    double offset = 0.0;       // seconds; positive when the second's content comes later in the first
    double peak = 0.0;         // the best normalised value above the mean of all lags, in deviations
    double correlation = 0.0;  // Pearson over the overlap at the best lag; 0 without variance
};

struct Plan {
    struct Move {
        std::int32_t clip = 0;
        std::int64_t offset = 0;  // frames added to the clip's start
        double peak = 0.0;
    };
    std::int32_t reference = 0;  // 0: none chosen, or it was skipped
    std::vector<Move> moves;
    std::vector<morvel::String> skipped;  // "name: reason", one per clip not placed
    std::int64_t shift = 0;               // extra frames right for every moved group and the reference's
};

// The log-energy contour of [from, to] seconds of the audio, at most maxLength seconds from its
// start, one value per hop of rate / 200 frames with the trailing half-second mean taken off;
// empty without a rate or frames, or for fewer than 8 hops.
Envelope envelope(const AudioData& audio, double from, double to, double maxLength);

// The best lag of the normalised cross-correlation over the lags that overlap enough (at least
// a quarter of the shorter envelope and a second); nothing for short envelopes, too few lags or
// a rate that is not positive.
std::optional<Correlation> correlate(const Envelope& reference, const Envelope& other, double rate);

// The moves that bring the selected audio clips in line with the reference; fewer than two
// audio clips give an empty plan.
Plan plan(const Sequence& sequence, MediaPool& pool, const std::vector<std::int32_t>& clipIds);

// Moves each link group once: the reference's by the shift, every other by the first move that
// reaches it. Returns how many moves count as placed (a move of a group already moved counts
// when it asks for the same distance).
int apply(Sequence& sequence, const Plan& plan);

}  // namespace ardel::sync
