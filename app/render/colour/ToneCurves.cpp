/*
 * Turns lists of points into smooth curves and samples them into lookup tables. fromData() clamps
 * and sorts the points, which gives MonotoneCubic the order by x that it relies on but does not
 * check. That evaluator works out its tangents in the constructor and keeps only a view of the
 * points, so they must outlive it. curveTables() builds each evaluator once and then samples it
 * 256 times or more.
 */
#include "app/render/colour/ToneCurves.h"

#include <algorithm>
#include <cmath>

namespace ardel {

namespace {

// NaN fails the first comparison and so becomes 0.
float clampUnit(float v) noexcept {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// A curve with its tangents worked out once, for evaluating many inputs.
class MonotoneCubic {
public:
    explicit MonotoneCubic(std::span<const CurvePoint> points) : points_(points) {
        const std::size_t n = points.size();
        if (n < 2)
            return;
        std::vector<float> secant(n - 1);
        // The least width of 1e-6 keeps two points with the same x from dividing by zero.
        for (std::size_t k = 0; k + 1 < n; ++k)
            secant[k] = (points[k + 1].y - points[k].y) / std::max(points[k + 1].x - points[k].x, 1e-6f);
        tangent_.resize(n);
        tangent_[0] = secant[0];
        tangent_[n - 1] = secant[n - 2];
        // Where the slope changes sign the point is a peak or a dip, and a zero tangent keeps the
        // curve from overshooting it.
        for (std::size_t k = 1; k + 1 < n; ++k)
            tangent_[k] = secant[k - 1] * secant[k] <= 0 ? 0.0f : (secant[k - 1] + secant[k]) / 2;
        for (std::size_t k = 0; k + 1 < n; ++k) {
            // A level segment needs level ends, and its secant could not be divided by below.
            if (std::fabs(secant[k]) < 1e-9f) {
                tangent_[k] = tangent_[k + 1] = 0;
                continue;
            }
            const float a = tangent_[k] / secant[k], b = tangent_[k + 1] / secant[k];
            const float length = a * a + b * b;
            // Tangents too steep for their segment are scaled back, or the curve would overshoot.
            // Points (0, 0), (0.5, 0.1), (1, 1) have secants 0.2 and 1.8 and a middle tangent of
            // 1; in the first segment a = 1, b = 5 and length = 26, so the middle tangent falls to
            // about 0.59.
            if (length > 9) {
                const float t = 3 / std::sqrt(length);
                tangent_[k] = t * a * secant[k];
                tangent_[k + 1] = t * b * secant[k];
            }
        }
    }

    float operator()(float x) const {
        const std::size_t n = points_.size();
        if (n == 0)
            return x;
        if (x <= points_[0].x)
            return points_[0].y;
        if (x >= points_[n - 1].x)
            return points_[n - 1].y;
        // The first k with x <= x[k + 1], at most n − 2 here (x < the last x).
        const auto after = std::lower_bound(points_.begin() + 1, points_.end(), x,
                                            [](const CurvePoint& p, float value) { return p.x < value; });
        const std::size_t k = std::min(std::size_t(after - points_.begin()) - 1, n - 2);
        const CurvePoint p0 = points_[k], p1 = points_[k + 1];
        const float h = std::max(p1.x - p0.x, 1e-6f), t = (x - p0.x) / h;
        const float t2 = t * t, t3 = t2 * t;
        // The cubic Hermite form: tangents are per unit of x, so h scales them to t, which runs
        // from 0 to 1 across the segment.
        const float y = (2 * t3 - 3 * t2 + 1) * p0.y + (t3 - 2 * t2 + t) * h * tangent_[k] + (-2 * t3 + 3 * t2) * p1.y +
                        (t3 - t2) * h * tangent_[k + 1];
        return clampUnit(y);
    }

private:
    std::span<const CurvePoint> points_;
    std::vector<float> tangent_;
};

std::vector<CurvePoint> diagonal() {
    return {{0, 0}, {1, 1}};
}

}  // namespace

CurveSet CurveSet::identity() {
    return {diagonal(), diagonal(), diagonal(), diagonal()};
}

CurveSet CurveSet::fromData(std::span<const float> data) {
    CurveSet set;
    std::size_t pos = 0;
    for (std::vector<CurvePoint>* curve : {&set.master, &set.red, &set.green, &set.blue}) {
        if (pos >= data.size())
            return identity();
        // The count is checked as a float first: one larger than the data is short data.
        const float count = data[pos];
        const std::size_t available = (data.size() - pos - 1) / 2;
        // Written so that NaN fails. With room for 3 points, a count of 3.5 passes and is cut to
        // 3, while 4 fails.
        if (!(count >= 2) || !(double(count) < double(available) + 1))
            return identity();
        const std::size_t n = std::size_t(count);
        curve->resize(n);
        for (std::size_t i = 0; i < n; ++i)
            (*curve)[i] = {clampUnit(data[pos + 1 + 2 * i]), clampUnit(data[pos + 2 + 2 * i])};
        std::sort(curve->begin(), curve->end());
        pos += 1 + 2 * n;
    }
    return set;
}

std::vector<float> CurveSet::toData() const {
    std::vector<float> data;
    for (const auto* curve : {&master, &red, &green, &blue}) {
        data.push_back(float(curve->size()));
        for (const CurvePoint& p : *curve) {
            data.push_back(p.x);
            data.push_back(p.y);
        }
    }
    return data;
}

bool CurveSet::isIdentity() const {
    for (const auto* curve : {&master, &red, &green, &blue})
        for (const CurvePoint& p : *curve)
            if (!(std::fabs(p.x - p.y) <= 0.0001f))
                return false;
    return true;
}

float evalCurve(std::span<const CurvePoint> points, float x) {
    return MonotoneCubic(points)(x);
}

CurveTables curveTables(const CurveSet& set) {
    CurveTables tables{};
    const MonotoneCubic master(set.master);
    const std::vector<CurvePoint>* channels[] = {&set.red, &set.green, &set.blue};
    for (std::size_t c = 0; c < 3; ++c) {
        const MonotoneCubic curve(*channels[c]);
        // The channel curve runs first and the master curve on its result: entry 384 is
        // master(green(128 / 255)).
        for (int i = 0; i < 256; ++i)
            tables[c * 256 + std::size_t(i)] = master(curve(float(i) / 255));
    }
    return tables;
}

}  // namespace ardel
