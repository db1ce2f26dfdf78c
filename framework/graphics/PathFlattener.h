#pragma once
// Curves to straight segments: the two segment-count functions that every flattening site
// shares (at least 1 and at most kMaxCurveSegments per curve, tolerance floored at
// kMinTolerance), curve sampling at evenly spaced t, and whole paths to polylines.
#include <vector>

#include "framework/graphics/AffineTransform.h"
#include "framework/graphics/Path.h"
#include "framework/graphics/Point.h"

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

}  // namespace detail

struct PathFlattener {
    // One flattened sub-path. A closed polyline does not repeat its first point at its end;
    // a polyline may hold a single point (a sub-path with nothing drawn).
    struct Polyline {
        std::vector<Point<float>> points;
        bool closed = false;
    };

    // One polyline per move of the path, in path order, every point mapped through
    // transform; the tolerance is measured after mapping.
    static std::vector<Polyline> toPolylines(const Path& path, const AffineTransform& transform, float tolerance);
};

}  // namespace morvel
