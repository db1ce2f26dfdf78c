#include "framework/graphics/paths/PathFlattener.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Saturating.h"
#include "framework/graphics/paths/ExactHypot.h"

namespace morvel {

namespace detail {

namespace {

float floorTolerance(float tolerance) {
    return tolerance > kMinTolerance ? tolerance : kMinTolerance;
}

float length(Point<float> v) {
    return exactHypot(v.x, v.y);
}

int clampSegments(float n) {
    return clampToInt(std::ceil(double(n)), 1, kMaxCurveSegments);
}

}  // namespace

int quadSegments(Point<float> p0, Point<float> p1, Point<float> p2, float tolerance) {
    const float d = length(p0 - p1 * 2.0f + p2);
    return clampSegments(std::sqrt(d / (4.0f * floorTolerance(tolerance))));
}

int cubicSegments(Point<float> p0, Point<float> p1, Point<float> p2, Point<float> p3, float tolerance) {
    const Point<float> a = p0 - p1 * 2.0f + p2, b = p1 - p2 * 2.0f + p3;
    // The larger of the two lengths with one square root: rounding a root is monotonic.
    float m;
    if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)) {
        const double sa = double(a.x) * a.x + double(a.y) * a.y, sb = double(b.x) * b.x + double(b.y) * b.y;
        m = float(std::sqrt(std::max(sa, sb)));
    } else {
        m = std::max(length(a), length(b));
    }
    return clampSegments(std::sqrt(0.75f * m / floorTolerance(tolerance)));
}

}  // namespace detail

void PathFlattener::flattenInto(const Path& path, const AffineTransform& transform, float tolerance, Flattened& out) {
    out.points.clear();
    out.starts.clear();
    out.closed.clear();
    detail::flattenPath(
        path, tolerance, [&transform](Point<float> p) { return transform.transformPoint(p); },
        [&out](Point<float> p) {
            out.starts.push_back(out.points.size());
            out.closed.push_back(false);
            out.points.push_back(p);
        },
        [&out](Point<float> p) {
            if (!out.starts.empty())
                out.points.push_back(p);
        },
        [&out] {
            if (!out.starts.empty())
                out.closed.back() = true;
        });
}

std::vector<PathFlattener::Polyline> PathFlattener::toPolylines(const Path& path, const AffineTransform& transform,
                                                                float tolerance) {
    thread_local Flattened flat;  // kept from call to call, as the stroker keeps its own
    flattenInto(path, transform, tolerance, flat);
    std::vector<Polyline> result(flat.size());
    for (std::size_t i = 0; i < flat.size(); ++i) {
        std::span<const Point<float>> pts = flat.subPath(i);
        const bool closed = flat.closed[i];
        if (closed && pts.size() >= 2 && pts.back() == pts.front())
            pts = pts.first(pts.size() - 1);
        result[i] = {{pts.begin(), pts.end()}, closed};
    }
    return result;
}

Path Path::flattened(float tolerance) const {
    Path result;
    result.setUsingNonZeroWinding(nonZeroWinding_);
    for (const auto& polyline : PathFlattener::toPolylines(*this, AffineTransform(), tolerance)) {
        if (polyline.points.empty())
            continue;
        result.startNewSubPath(polyline.points.front());
        for (std::size_t i = 1; i < polyline.points.size(); ++i)
            result.lineTo(polyline.points[i]);
        if (polyline.closed)
            result.closeSubPath();
    }
    return result;
}

Path Path::createPathWithRoundedCorners(float radius) const {
    if (!(radius > 0.0f))
        return *this;
    Path result;
    result.setUsingNonZeroWinding(nonZeroWinding_);
    // The point on the edge from p towards q, cut back by up to radius but at most half the edge.
    auto cutTowards = [radius](Point<float> p, Point<float> q) {
        const Point<float> d = q - p;
        const float len = std::hypot(d.x, d.y);
        if (len == 0.0f)
            return p;
        return p + d * (std::min(len / 2.0f, radius) / len);
    };
    for (const auto& polyline : PathFlattener::toPolylines(*this, AffineTransform(), 0.1f)) {
        const auto& pts = polyline.points;
        const std::size_t count = pts.size();
        if (count == 0)
            continue;
        if (count < 3) {
            result.startNewSubPath(pts[0]);
            if (count == 2)
                result.lineTo(pts[1]);
            continue;
        }
        const bool closed = polyline.closed;
        if (!closed)
            result.startNewSubPath(pts[0]);
        const std::size_t first = closed ? 0 : 1, last = closed ? count : count - 1;
        for (std::size_t i = first; i < last; ++i) {
            const Point<float> p = pts[i];
            const Point<float> a = pts[(i + count - 1) % count], b = pts[(i + 1) % count];
            const Point<float> entry = cutTowards(p, a), exit = cutTowards(p, b);
            if (closed && i == 0)
                result.startNewSubPath(entry);
            else
                result.lineTo(entry);
            result.quadraticTo(p, exit);
        }
        if (closed)
            result.closeSubPath();
        else
            result.lineTo(pts[count - 1]);
    }
    return result;
}

}  // namespace morvel
