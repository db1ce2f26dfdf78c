#pragma once
// The smoothing of auto reframe's subject track.
#include <vector>

#include "app/analysis/AutoReframe.h"

namespace ardel::detail {

// Two passes of a centred moving average over five samples (those that exist) on x and y.
void smoothTrack(std::vector<ReframePoint>& points);

}  // namespace ardel::detail
