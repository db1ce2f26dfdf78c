#pragma once
// Scene edit detection: the cuts inside one video. Each tiny decoded frame is summed up as a
// signature (colour histograms and a coarse brightness grid) and compared with the frame
// before; a change counts as a cut only when it is large in itself and against the median
// change of the frames since the last cut, and not too soon after that cut.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "app/analysis/AnalysisProgress.h"
#include "framework/graphics/image/Image.h"
#include "framework/video/VideoReader.h"

namespace ardel {

// The size frames are decoded at for the detection.
inline constexpr int kSceneFrameWidth = 96;
inline constexpr int kSceneFrameHeight = 54;

class SceneDetector {
public:
    static constexpr int kHistogramBins = 16;
    static constexpr int kGridBands = 9;
    static constexpr int kGridColumns = 16;
    // A cut needs a score above this, above kMedianFactor × the recent median + kMedianMargin,
    // and at least kMinCutSpacing pictures since the previous cut.
    static constexpr double kCutThreshold = 0.18;
    static constexpr double kMedianFactor = 3.0;
    static constexpr double kMedianMargin = 0.08;
    static constexpr int kMinCutSpacing = 6;
    static constexpr std::size_t kRecentScores = 12;

    // The fingerprint of one picture.
    struct Signature {
        // Blue, green and red histograms (bin = byte / 16), each divided by the pixel count.
        std::array<float, 3 * kHistogramBins> histogram{};
        // Mean brightness (29 B + 150 G + 77 R) / 256 of 9 bands × 16 columns, band after band.
        std::array<std::uint8_t, kGridBands * kGridColumns> grid{};
    };

    // Pictures that are not 32-bit ARGB (and null ones) give the all-zero signature.
    static Signature signatureOf(const morvel::Image& image);
    // 0 for equal signatures, 1 for black against white: 0.6 from the histograms, 0.4 from
    // the grid, whose term is full once the cells moved by a third of the range on average.
    static double difference(const Signature& a, const Signature& b);

    // Takes the next picture; true when a cut lies between the previous picture and this one.
    bool push(const morvel::Image& image);
    // The change score of the latest push (0 before the second).
    double score() const { return score_; }

private:
    Signature previous_;
    bool hasPrevious_ = false;
    std::deque<double> recent_;            // scores since the last cut, the newest last
    int framesSinceCut_ = kMinCutSpacing;  // counted up to kMinCutSpacing; a fresh detector may cut at once
    double score_ = 0;
};

// The cut times (the start of the first frame of each new shot, in seconds of the video's
// own time line, ascending) between startSeconds and endSeconds. Empty without a reader, for
// an empty range or when progress cancels (never a partial list). Frames that cannot be
// decoded are skipped. Owns the reader and releases it before returning.
std::vector<double> detectScenes(std::unique_ptr<morvel::VideoReader> reader, double startSeconds, double endSeconds,
                                 const AnalysisProgress& progress);

}  // namespace ardel
