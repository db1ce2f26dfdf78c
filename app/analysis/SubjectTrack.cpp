// Auto reframe's measure: where the interest of a picture lies, sampled along a video.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "app/analysis/AutoReframe.h"
#include "app/analysis/internal/SourceTiming.h"
#include "app/analysis/internal/TrackSmoothing.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

// Samples on either side that the moving average takes in.
constexpr int kSmoothingReach = 2;
constexpr int kSmoothingPasses = 2;

// s = weight × (4 × motion + detail) over the inner pixels, the weight falling from 1 in the
// middle to 0.4 in the corners (never below 0.2).
morvel::Point<double> centreOf(const std::vector<float>& c, int w, int h, const std::vector<float>& p, int pw, int ph) {
    if (c.empty() || w < 3 || h < 3)
        return {0.5, 0.5};
    const bool withMotion = pw == w && ph == h && p.size() == c.size();
    std::vector<float> dx2(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        const float dx = (float(x) + 0.5f) / float(w) - 0.5f;
        dx2[std::size_t(x)] = dx * dx;
    }
    double total = 0, sx = 0, sy = 0;
    for (int y = 1; y < h - 1; ++y) {
        const float dy = (float(y) + 0.5f) / float(h) - 0.5f;
        const float dy2 = dy * dy;
        const float* above = c.data() + std::ptrdiff_t(y - 1) * w;
        const float* row = above + w;
        const float* below = row + w;
        const float* before = withMotion ? p.data() + std::ptrdiff_t(y) * w : nullptr;
        double rowTotal = 0, rowX = 0;
        for (int x = 1; x < w - 1; ++x) {
            const float detail = std::fabs(row[x + 1] - row[x - 1]) + std::fabs(below[x] - above[x]);
            const float motion = before != nullptr ? std::fabs(row[x] - before[x]) : 0.0f;
            const float weight = std::max(1.0f - 1.2f * (dx2[std::size_t(x)] + dy2), 0.2f);
            const double s = double(weight * (4.0f * motion + detail));
            rowTotal += s;
            rowX += s * (double(x) + 0.5);
        }
        total += rowTotal;
        sx += rowX;
        sy += rowTotal * (double(y) + 0.5);
    }
    if (!(total > 0.000001))
        return {0.5, 0.5};
    return {sx / total / double(w), sy / total / double(h)};
}

}  // namespace

std::vector<float> gray(const morvel::Image& image, int& width, int& height) {
    width = height = 0;
    if (image.isNull() || !image.isARGB())
        return {};
    const auto bd = image.getBitmapDataForReading();
    width = bd.width;
    height = bd.height;
    std::vector<float> out(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bd.getLinePointer(y));
        float* line = out.data() + std::ptrdiff_t(y) * width;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            line[x] = float(29 * (p & 0xff) + 150 * ((p >> 8) & 0xff) + 77 * ((p >> 16) & 0xff)) / 65536.0f;
        }
    }
    return out;
}

morvel::Point<double> interestCentre(const morvel::Image& current, const morvel::Image& previous) {
    int w = 0, h = 0, pw = 0, ph = 0;
    const std::vector<float> c = gray(current, w, h);
    const std::vector<float> p = gray(previous, pw, ph);
    return centreOf(c, w, h, p, pw, ph);
}

namespace detail {

void smoothTrack(std::vector<ReframePoint>& points) {
    const std::ptrdiff_t n = std::ptrdiff_t(points.size());
    std::vector<double> x(points.size()), y(points.size()), sx(points.size()), sy(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        x[i] = points[i].x;
        y[i] = points[i].y;
    }
    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            const std::ptrdiff_t from = std::max<std::ptrdiff_t>(i - kSmoothingReach, 0);
            const std::ptrdiff_t to = std::min<std::ptrdiff_t>(i + kSmoothingReach, n - 1);
            double ax = 0, ay = 0;
            for (std::ptrdiff_t j = from; j <= to; ++j) {
                ax += x[std::size_t(j)];
                ay += y[std::size_t(j)];
            }
            sx[std::size_t(i)] = ax / double(to - from + 1);
            sy[std::size_t(i)] = ay / double(to - from + 1);
        }
        x.swap(sx);
        y.swap(sy);
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].x = float(x[i]);
        points[i].y = float(y[i]);
    }
}

}  // namespace detail

std::vector<ReframePoint> subjectTrack(std::unique_ptr<morvel::VideoReader> reader, double startSeconds,
                                       double endSeconds, double stepSeconds, const AnalysisProgress& progress) {
    const std::optional<detail::ScanRange> range = detail::scanRange(reader.get(), startSeconds, endSeconds);
    if (!range)
        return {};
    const double r = range->rate, stop = range->stop;
    const double step = stepSeconds > 1 / r ? stepSeconds : 1 / r;
    // Samples before 0 hold no picture: the first one at or after 0 keeps the time grid and
    // never walks an absurdly negative start.
    const std::int64_t firstSample =
        startSeconds >= 0 ? 0 : std::max<std::int64_t>(morvel::floorToInt64(-startSeconds / step), 0);
    const auto sampleTime = [startSeconds, step](std::int64_t k) { return startSeconds + double(k) * step; };
    // Each sample reads the frame shown at its time, a quarter of a frame into it.
    const auto frameTime = [r](double t) { return (double(morvel::floorToInt64(t * r + 0.000001)) + 0.25) / r; };
    // One or two planned past the end do no harm: a plan may be left early.
    const std::int64_t samples = morvel::floorToInt64WithHeadroom((stop - startSeconds) / step) + 2 - firstSample;
    reader->readAhead({std::max<std::int64_t>(samples, 0),
                       [=](std::int64_t k) { return frameTime(sampleTime(firstSample + k)); }, kReframeFrameWidth,
                       kReframeFrameHeight});
    std::int64_t k = firstSample;
    std::vector<ReframePoint> points;
    std::vector<float> previous;
    int pw = 0, ph = 0;
    for (double t = sampleTime(k); t < stop; t = sampleTime(++k)) {
        const double at = frameTime(t);
        const morvel::Image picture = reader->frameAt(at, kReframeFrameWidth, kReframeFrameHeight);
        if (!picture.isNull()) {
            int w = 0, h = 0;
            std::vector<float> current = gray(picture, w, h);
            const morvel::Point<double> centre = centreOf(current, w, h, previous, pw, ph);
            points.push_back({t, float(centre.x), float(centre.y)});
            previous = std::move(current);
            pw = w;
            ph = h;
        }
        if (progress && !progress(float((t - startSeconds) / (stop - startSeconds))))
            return {};
    }
    detail::smoothTrack(points);
    if (progress)
        progress(1.0f);
    return points;
}

}  // namespace ardel
