#pragma once
// The progress callback of the analyses that decode footage on a background job.
#include <functional>

namespace ardel {

// Called with the share done (0 .. 1); returning false cancels the job.
using AnalysisProgress = std::function<bool(float)>;

}  // namespace ardel
