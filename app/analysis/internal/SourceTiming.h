#pragma once
// How the analyses that decode footage read a source's length and rate.
#include <algorithm>
#include <cmath>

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

}  // namespace ardel::detail
