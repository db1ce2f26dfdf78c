#pragma once
// How the analyses that decode footage read a source's length and rate.
#include <algorithm>
#include <cmath>
#include <optional>

#include "framework/video/VideoReader.h"

namespace ardel::detail {

struct SourceTiming {
    double duration = 0;  // seconds, finite and not negative
    double rate = 30;     // frames a second; 30 when the source gives none
};

inline SourceTiming sourceTiming(const morvel::VideoInfo& info) {
    SourceTiming t;
    t.duration = std::isfinite(info.duration) ? std::max(info.duration, 0.0) : 0.0;
    if (info.fps > 0 && std::isfinite(info.fps))
        t.rate = info.fps;
    return t;
}

// The rate of a scan from startSeconds and where it stops: the smaller of the video's end and
// endSeconds. Nothing without a reader or for an empty range.
struct ScanRange {
    double rate = 30;
    double stop = 0;
};

inline std::optional<ScanRange> scanRange(const morvel::VideoReader* reader, double startSeconds, double endSeconds) {
    if (reader == nullptr)
        return std::nullopt;
    const SourceTiming timing = sourceTiming(reader->info);
    const double stop = std::min(timing.duration, endSeconds);
    if (!(startSeconds < stop))
        return std::nullopt;
    return ScanRange{timing.rate, stop};
}

}  // namespace ardel::detail
