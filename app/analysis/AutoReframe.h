#pragma once
// Auto reframe: a clip made to fill a frame of another aspect ratio while it pans to keep the
// subject in view. The subject is found without recognition: the centre of mass of the
// picture's detail (edges) and, four times as strongly, of what moved since the previous
// sample, weighted towards the middle of the frame and smoothed over time. The keyframes go
// to the clip's Motion effect.
#include <memory>
#include <vector>

#include "app/analysis/AnalysisProgress.h"
#include "app/model/values/Clip.h"
#include "app/model/values/Sequence.h"
#include "framework/graphics/geometry/Point.h"
#include "framework/graphics/image/Image.h"
#include "framework/video/VideoReader.h"

namespace ardel {

// The size samples are decoded at.
inline constexpr int kReframeFrameWidth = 96;
inline constexpr int kReframeFrameHeight = 54;
// Keys of the pan lie at least this far apart (except the last).
inline constexpr double kReframeKeySpacingSeconds = 0.5;

// One sample of the subject's position.
struct ReframePoint {
    double time = 0;  // source seconds
    float x = 0.5f;   // the subject's centre as fractions of the width and height
    float y = 0.5f;
};

// (29 B + 150 G + 77 R) / 65536 of each stored pixel (0 .. 0.996), row after row; empty and
// 0 × 0 for a picture that is not 32-bit ARGB.
std::vector<float> gray(const morvel::Image& image, int& width, int& height);

// Where the interest of `current` lies, as fractions of its size: motion against `previous`
// (only when both have one size) and detail. (0.5, 0.5) for a flat, still picture or one
// that cannot be measured (not ARGB, or under 3 × 3).
morvel::Point<double> interestCentre(const morvel::Image& current, const morvel::Image& previous);

// Samples of the subject every stepSeconds (at least a frame) from startSeconds while before
// endSeconds and the end of the video, smoothed. Empty without a reader, for an empty range
// or when progress cancels. Owns the reader and releases it before returning.
std::vector<ReframePoint> subjectTrack(std::unique_ptr<morvel::VideoReader> reader, double startSeconds,
                                       double endSeconds, double stepSeconds, const AnalysisProgress& progress);

// Makes the clip's picture (media of mediaWidth × mediaHeight) cover the sequence's frame and
// keys its Position X and Y, on the axes where the covering picture has room to pan, so that
// the subject sits at the centre as far as the frame stays covered. Without points the clip is
// left centred and covering. Nothing changes without a Motion effect or for sizes that are
// not positive.
void applyReframe(Clip& clip, const Sequence& sequence, int mediaWidth, int mediaHeight,
                  const std::vector<ReframePoint>& points);

}  // namespace ardel
