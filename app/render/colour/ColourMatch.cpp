/*
 * Builds tone curves that give one image the tonal distribution of another, channel by channel.
 * Both images are counted into 256-bin histograms, and equal quantiles of the two are paired as
 * curve points: the image's value is x, the reference's is y. The points are then thinned, kept
 * from falling and extended to both ends of the range. The channel means come from the same
 * histograms.
 */
#include "app/render/colour/ColourMatch.h"

#include <algorithm>
#include <vector>

namespace ardel {

namespace {

// The levels must ascend, since matchChannel relies on x not decreasing from point to point.
constexpr float kQuantileLevels[] = {0.02f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 0.98f};
// Points closer than this in x are merged, and curves end this near 0 and 1.
constexpr float kMinGap = 0.02f;

using Histogram = std::array<double, 256>;

// Rows are read as PixelARGB, so callers must check isARGB first.
std::array<Histogram, 3> channelHistograms(const morvel::Image& image) {
    std::array<Histogram, 3> h{};
    const auto bd = image.getBitmapDataForReading();
    for (int y = 0; y < bd.height; ++y) {
        const auto* row = reinterpret_cast<const morvel::PixelARGB*>(bd.getLinePointer(y));
        for (int x = 0; x < bd.width; ++x) {
            h[0][morvel::pixelRed(row[x])] += 1;
            h[1][morvel::pixelGreen(row[x])] += 1;
            h[2][morvel::pixelBlue(row[x])] += 1;
        }
    }
    return h;
}

// On the scale bin / 256; q itself for an empty histogram.
float quantile(const Histogram& h, float q) {
    double total = 0;
    for (double count : h)
        total += count;
    if (total <= 0)
        return q;
    const double target = q * total;
    double running = 0;
    for (int j = 0; j < 256; ++j) {
        if (running + h[std::size_t(j)] >= target) {
            // Interpolates within the bin: if all 100 pixels sit in bin 128, q = 0.5 has the
            // target 50 and gives 128.5 / 256 = 0.502.
            const double fraction = h[std::size_t(j)] > 0 ? (target - running) / h[std::size_t(j)] : 0.0;
            return float((j + fraction) / 256);
        }
        running += h[std::size_t(j)];
    }
    return 1;
}

std::vector<CurvePoint> matchChannel(const Histogram& image, const Histogram& reference) {
    std::vector<CurvePoint> points;
    for (float q : kQuantileLevels) {
        const float x = quantile(image, q), y = quantile(reference, q);
        // Skipping close points keeps x strictly rising and avoids near-vertical jumps.
        if (!points.empty() && x <= points.back().x + kMinGap)
            continue;
        // Raising y to the previous point's value keeps the curve from falling, so tones are not
        // reversed.
        points.push_back({x, std::max(y, points.empty() ? 0.0f : points.back().y)});
    }
    if (points.size() >= 2) {
        if (points.front().x > kMinGap) {
            // Extends the first segment back to x = 0: points (0.1, 0.2) and (0.3, 0.3) have slope
            // 0.5, so the curve starts at y = 0.15. The limits keep it in range and still rising;
            // the other end is handled alike.
            const CurvePoint p0 = points[0], p1 = points[1];
            const float slope = (p1.y - p0.y) / std::max(p1.x - p0.x, kMinGap);
            points.insert(points.begin(), {0, std::clamp(p0.y - slope * p0.x, 0.0f, p0.y)});
        }
        if (points.back().x < 1 - kMinGap) {
            const CurvePoint pn = points.back(), pm = points[points.size() - 2];
            const float slope = (pn.y - pm.y) / std::max(pn.x - pm.x, kMinGap);
            points.push_back({1, std::clamp(pn.y + slope * (1 - pn.x), pn.y, 1.0f)});
        }
        return points;
    }
    // Too few distinct points means the image is almost one tone here. The medians then bend a
    // single curve, unless the image's median is too near 0 or 1 to leave room for a middle point.
    const float cx = quantile(image, 0.5f), cy = quantile(reference, 0.5f);
    if (cx > kMinGap && cx < 1 - kMinGap)
        return {{0, 0}, {cx, cy}, {1, 1}};
    return {{0, 0}, {1, 1}};
}

}  // namespace

CurveSet matchCurves(const morvel::Image& image, const morvel::Image& reference) {
    CurveSet set = CurveSet::identity();
    if (!image.isARGB() || !reference.isARGB())
        return set;
    const auto ours = channelHistograms(image), theirs = channelHistograms(reference);
    set.red = matchChannel(ours[0], theirs[0]);
    set.green = matchChannel(ours[1], theirs[1]);
    set.blue = matchChannel(ours[2], theirs[2]);
    return set;
}

std::array<double, 3> channelMeans(const morvel::Image& image) {
    std::array<double, 3> means{0, 0, 0};
    if (!image.isARGB())
        return means;
    const auto histograms = channelHistograms(image);
    for (std::size_t c = 0; c < 3; ++c) {
        // An empty image has a total of 0, which is tested before dividing.
        double total = 0, weighted = 0;
        for (std::size_t j = 0; j < 256; ++j) {
            total += histograms[c][j];
            weighted += double(j) * histograms[c][j];
        }
        means[c] = total > 0 ? weighted / total : 0;
    }
    return means;
}

}  // namespace ardel
