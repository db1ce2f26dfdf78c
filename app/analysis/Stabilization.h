#pragma once
// The "Warp Stabilizer": an analysis that decodes a clip's source range at small size,
// measures the camera's motion between frames by block matching and keeps the accumulated
// path as floats in the effect's data; and, at render time, the transform that moves a frame
// from the shaky path onto a Gaussian-smoothed one, zoomed so that no border shows.
//
// Analysis data: 1 (version), the analysis rate r, the source second of the first analysed
// frame, the sequence rate, the frame count N, then x, y, a for each frame: the accumulated
// motion in fractions of the width and height and in radians (frame 0 holds 0, 0, 0).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/analysis/AnalysisProgress.h"
#include "app/analysis/GreyImage.h"
#include "app/model/values/Clip.h"
#include "app/model/values/Effect.h"
#include "framework/core/String.h"
#include "framework/graphics/geometry/AffineTransform.h"
#include "framework/video/VideoReader.h"

namespace ardel {

// The camera motion between two frames: the similarity's translation in pixels and its angle.
struct FrameMotion {
    double tx = 0, ty = 0;
    double angle = 0;  // radians
    bool ok = false;
};

// Analysed frames never exceed what a float counts exactly, so the stored N always names the
// data's length.
inline constexpr std::int64_t kMaxStabilizationFrames = std::int64_t(1) << 24;

// The longest edge of the analysed pictures.
inline constexpr int kStabilizationAnalysisSize = 320;

// 48 blocks of 16 × 16 matched within ±12 pixels, then a robust similarity fit; not ok with
// fewer than 4 agreeing matches or pictures of less than 44 × 44 pixels.
FrameMotion estimateMotion(const GreyImage& previous, const GreyImage& current, int width, int height);

// The analysis data of the source seconds from .. to, or nothing when there is no reader or
// the progress callback cancels (never a partial result).
std::vector<float> analyzeStabilization(std::unique_ptr<morvel::VideoReader> reader, double from, double to,
                                        double sequenceRate, const AnalysisProgress& progress);
std::vector<float> analyzeStabilization(const morvel::String& path, double from, double to, double sequenceRate,
                                        const AnalysisProgress& progress);

// A "Warp Stabilizer" whose data is a complete, sound analysis.
bool stabilizationReady(const Effect& effect);

// The stabilising transform of a clip-relative frame for a picture of width × height pixels:
// P ↦ c + z·R(θ)·(P − c + e), with c the centre, e and θ the frame's correction and z the zoom.
// Nothing without a sound analysis (a path value that is not finite included), for an empty
// picture, or where absurd stored values would overflow the transform.
std::optional<morvel::AffineTransform> stabilizeTransform(const Effect& effect, const Clip& clip, std::int64_t frame,
                                                          int width, int height);

}  // namespace ardel
