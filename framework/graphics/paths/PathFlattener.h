#pragma once
// Curves to straight segments: the two segment-count functions that every flattening site
// shares (at least 1 and at most kMaxCurveSegments per curve, tolerance floored at
// kMinTolerance), curve sampling at evenly spaced t, the walk of a whole flattened outline,
// and whole paths to polylines.
#include <cstddef>
#include <span>
#include <vector>

#include "framework/graphics/geometry/AffineTransform.h"
#include "framework/graphics/geometry/Point.h"
#include "framework/graphics/paths/Path.h"

namespace morvel {

namespace detail {

inline constexpr int kMaxCurveSegments = 1000;
inline constexpr float kMinTolerance = 0.0001f;

// ceil(sqrt(|p0 − 2·p1 + p2| / (4·tolerance))), clamped to 1 … kMaxCurveSegments.
int quadSegments(Point<float> p0, Point<float> p1, Point<float> p2, float tolerance);
// ceil(sqrt(0.75·max(|p0 − 2·p1 + p2|, |p1 − 2·p2 + p3|) / tolerance)), clamped likewise.
int cubicSegments(Point<float> p0, Point<float> p1, Point<float> p2, Point<float> p3, float tolerance);

inline Point<float> quadraticAt(Point<float> p0, Point<float> p1, Point<float> p2, float t) {
    const float mt = 1.0f - t;
    const float a = mt * mt, b = 2.0f * t * mt, c = t * t;
    return {a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y};
}

inline Point<float> cubicAt(Point<float> p0, Point<float> p1, Point<float> p2, Point<float> p3, float t) {
    const float mt = 1.0f - t;
    const float a = mt * mt * mt, b = 3.0f * t * mt * mt, c = 3.0f * t * t * mt, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// Calls emit for the ends of the n segments of a curve: the samples at t = i/n for
// i = 1 … n − 1, then the exact end point (the start point is not repeated).
template <typename Emit>
void sampleQuadratic(Point<float> p0, Point<float> p1, Point<float> p2, int n, Emit&& emit) {
    for (int i = 1; i < n; ++i)
        emit(quadraticAt(p0, p1, p2, float(i) / float(n)));
    emit(p2);
}

template <typename Emit>
void sampleCubic(Point<float> p0, Point<float> p1, Point<float> p2, Point<float> p3, int n, Emit&& emit) {
    for (int i = 1; i < n; ++i)
        emit(cubicAt(p0, p1, p2, p3, float(i) / float(n)));
    emit(p3);
}

// Walks a path's outline with its curves flattened: move(p) at each move, lineTo(p) at the end
// of each line and of each segment of a curve, close() at each close (the outline is then back
// at the sub-path's start). Every point passes through map first, and the tolerance is
// measured after mapping.
template <typename Map, typename Move, typename LineTo, typename Close>
void flattenPath(const Path& path, float tolerance, Map&& map, Move&& move, LineTo&& lineTo, Close&& close) {
    using Element = Path::Element;
    Point<float> current, start;
    for (const auto& e : path.getElements()) {
        switch (e.kind) {
            case Element::move:
                current = start = map(e.points[0]);
                move(current);
                break;
            case Element::line:
                current = map(e.points[0]);
                lineTo(current);
                break;
            case Element::quadratic: {
                const Point<float> c = map(e.points[0]), end = map(e.points[1]);
                sampleQuadratic(current, c, end, quadSegments(current, c, end, tolerance), lineTo);
                current = end;
                break;
            }
            case Element::cubic: {
                const Point<float> c1 = map(e.points[0]), c2 = map(e.points[1]), end = map(e.points[2]);
                sampleCubic(current, c1, c2, end, cubicSegments(current, c1, c2, end, tolerance), lineTo);
                current = end;
                break;
            }
            case Element::close:
                close();
                current = start;
                break;
        }
    }
}

}  // namespace detail

struct PathFlattener {
    // One flattened sub-path. A closed polyline does not repeat its first point at its end;
    // a polyline may hold a single point (a sub-path with nothing drawn).
    struct Polyline {
        std::vector<Point<float>> points;
        bool closed = false;
    };

    // Every flattened sub-path of a path in one buffer, so that a caller that keeps it from
    // call to call allocates only to grow it. Sub-path i is points[starts[i]] up to the next
    // start; unlike a Polyline, a closed one may end on its first point again.
    struct Flattened {
        std::vector<Point<float>> points;
        std::vector<std::size_t> starts;
        std::vector<bool> closed;

        std::size_t size() const noexcept { return starts.size(); }
        std::span<Point<float>> subPath(std::size_t i) noexcept {
            const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : points.size();
            return std::span(points).subspan(starts[i], end - starts[i]);
        }
    };

    // One sub-path per move of the path, in path order, every point mapped through transform;
    // the tolerance is measured after mapping. `out` is cleared first.
    static void flattenInto(const Path& path, const AffineTransform& transform, float tolerance, Flattened& out);

    // flattenInto's sub-paths as polylines.
    static std::vector<Polyline> toPolylines(const Path& path, const AffineTransform& transform, float tolerance);
};

}  // namespace morvel
