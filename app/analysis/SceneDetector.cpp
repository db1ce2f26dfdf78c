#include "app/analysis/SceneDetector.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/analysis/internal/SourceTiming.h"
#include "framework/core/Saturating.h"

namespace ardel {

SceneDetector::Signature SceneDetector::signatureOf(const morvel::Image& image) {
    Signature s;
    if (image.isNull() || !image.isARGB())
        return s;
    const auto bd = image.getBitmapDataForReading();
    const int w = bd.width, h = bd.height;
    if (w <= 0 || h <= 0)
        return s;
    std::array<std::uint32_t, 3 * kHistogramBins> counts{};
    std::array<std::uint64_t, kGridBands * kGridColumns> sums{};
    std::array<std::uint32_t, kGridBands * kGridColumns> cells{};
    std::vector<int> columnOf(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
        columnOf[std::size_t(x)] = std::min(int(std::int64_t(kGridColumns) * x / w), kGridColumns - 1);
    for (int y = 0; y < h; ++y) {
        const int band = std::min(int(std::int64_t(kGridBands) * y / h), kGridBands - 1);
        std::uint64_t* bandSums = sums.data() + band * kGridColumns;
        std::uint32_t* bandCells = cells.data() + band * kGridColumns;
        const auto* row = reinterpret_cast<const std::uint32_t*>(bd.getLinePointer(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t b = p & 0xff, g = (p >> 8) & 0xff, r = (p >> 16) & 0xff;
            ++counts[b >> 4];
            ++counts[kHistogramBins + (g >> 4)];
            ++counts[2 * kHistogramBins + (r >> 4)];
            const int column = columnOf[std::size_t(x)];
            bandSums[column] += (29 * b + 150 * g + 77 * r) >> 8;
            ++bandCells[column];
        }
    }
    const float pixels = float(std::int64_t(w) * h);
    for (std::size_t i = 0; i < counts.size(); ++i)
        s.histogram[i] = float(counts[i]) / pixels;
    for (std::size_t i = 0; i < sums.size(); ++i)
        s.grid[i] = cells[i] == 0 ? 0 : std::uint8_t(sums[i] / cells[i]);
    return s;
}

double SceneDetector::difference(const Signature& a, const Signature& b) {
    double h = 0;
    for (std::size_t i = 0; i < a.histogram.size(); ++i)
        h += std::fabs(double(a.histogram[i]) - double(b.histogram[i]));
    std::int64_t g = 0;
    for (std::size_t i = 0; i < a.grid.size(); ++i)
        g += std::abs(int(a.grid[i]) - int(b.grid[i]));
    const double cells = double(a.grid.size());
    const double score = 0.6 * h / 6 + 0.4 * std::min(3 * double(g) / (cells * 255), 1.0);
    return std::clamp(score, 0.0, 1.0);
}

bool SceneDetector::push(const morvel::Image& image) {
    const Signature s = signatureOf(image);
    bool cut = false;
    if (hasPrevious_) {
        score_ = difference(previous_, s);
        double median = 0;
        if (!recent_.empty()) {
            std::array<double, kRecentScores> sorted{};
            std::copy(recent_.begin(), recent_.end(), sorted.begin());
            const auto end = sorted.begin() + std::ptrdiff_t(recent_.size());
            const auto middle = sorted.begin() + std::ptrdiff_t(recent_.size() / 2);
            std::nth_element(sorted.begin(), middle, end);
            median = *middle;
        }
        if (framesSinceCut_ >= kMinCutSpacing && score_ > kCutThreshold &&
            score_ > kMedianFactor * median + kMedianMargin) {
            recent_.clear();
            framesSinceCut_ = 0;
            cut = true;
        } else {
            recent_.push_back(score_);
            if (recent_.size() > kRecentScores)
                recent_.pop_front();
        }
    }
    framesSinceCut_ = std::min(framesSinceCut_ + 1, kMinCutSpacing);
    previous_ = s;
    hasPrevious_ = true;
    return cut;
}

std::vector<double> detectScenes(std::unique_ptr<morvel::VideoReader> reader, double startSeconds, double endSeconds,
                                 const AnalysisProgress& progress) {
    const std::optional<detail::ScanRange> range = detail::scanRange(reader.get(), startSeconds, endSeconds);
    if (!range)
        return {};
    const double r = range->rate, stop = range->stop;
    // Frames before 0 hold no picture; starting at 0 keeps the frame grid and never scans
    // an absurdly negative start frame by frame.
    const std::int64_t first = std::max<std::int64_t>(morvel::floorToInt64(startSeconds * r + 0.000001), 0);
    const std::int64_t last = morvel::floorToInt64(std::ceil(stop * r - 0.000001));
    const float total = float(last - first);
    // A quarter of a frame in, so that a frame's own time lies safely behind the request.
    const auto timeOf = [first, r](std::int64_t k) { return (double(first + k) + 0.25) / r; };
    reader->readAhead({std::max<std::int64_t>(last - first, 0), timeOf, kSceneFrameWidth, kSceneFrameHeight});
    SceneDetector detector;
    std::vector<double> cuts;
    for (std::int64_t i = first, k = 0; i < last; ++i, ++k) {
        const morvel::Image picture = reader->frameAt(timeOf(k), kSceneFrameWidth, kSceneFrameHeight);
        if (!picture.isNull() && detector.push(picture) && i > first)
            cuts.push_back(double(i) / r);
        if (progress && k % 8 == 0 && !progress(float(k) / total))
            return {};
    }
    if (progress)
        progress(1.0f);
    return cuts;
}

}  // namespace ardel
