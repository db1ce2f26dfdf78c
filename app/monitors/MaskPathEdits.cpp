#include "app/monitors/MaskPathEdits.h"

#include <cmath>

namespace ardel {

namespace {

using Pt = morvel::Point<float>;

bool isCorner(const MaskVertex& v) {
    return v.inX == 0.0f && v.inY == 0.0f && v.outX == 0.0f && v.outY == 0.0f;
}

Pt lerp(Pt a, Pt b, float t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

struct Segment {
    Pt p0, p1, p2, p3;
};

Segment segmentOf(const MaskPath& path, int index) {
    const MaskVertex& a = path.vertices[std::size_t(index)];
    const MaskVertex& b = path.vertices[std::size_t(index + 1) % path.vertices.size()];
    return {{a.x, a.y}, {a.x + a.outX, a.y + a.outY}, {b.x + b.inX, b.y + b.inY}, {b.x, b.y}};
}

bool hasSegment(const MaskPath& path, int index) {
    return index >= 0 && index < int(path.vertices.size()) && path.vertices.size() >= 2;
}

}  // namespace

void toggleSmooth(MaskPath& path, int index) {
    const int n = int(path.vertices.size());
    if (index < 0 || index >= n)
        return;
    MaskVertex& v = path.vertices[std::size_t(index)];
    if (!isCorner(v)) {
        v.inX = v.inY = v.outX = v.outY = 0.0f;
        return;
    }
    const MaskVertex& prev = path.vertices[std::size_t(((index - 1) % n + n) % n)];
    const MaskVertex& next = path.vertices[std::size_t((index + 1) % n)];
    float dx = (next.x - prev.x) / 6.0f, dy = (next.y - prev.y) / 6.0f;
    if (!(std::abs(dx) + std::abs(dy) >= 0.001f))  // also catches NaN from a damaged project
        dx = 20.0f;
    if (!std::isfinite(dy))
        dy = 0.0f;
    v.outX = dx;
    v.outY = dy;
    v.inX = -dx;
    v.inY = -dy;
}

Pt segmentPoint(const MaskPath& path, int index, float t) {
    if (!hasSegment(path, index))
        return {};
    const Segment s = segmentOf(path, index);
    const Pt q0 = lerp(s.p0, s.p1, t), q1 = lerp(s.p1, s.p2, t), q2 = lerp(s.p2, s.p3, t);
    return lerp(lerp(q0, q1, t), lerp(q1, q2, t), t);
}

int splitSegment(MaskPath& path, int index, float t) {
    if (!hasSegment(path, index))
        return -1;
    const std::size_t n = path.vertices.size();
    const std::size_t bi = std::size_t(index + 1) % n;
    const Segment s = segmentOf(path, index);
    const Pt q0 = lerp(s.p0, s.p1, t), q1 = lerp(s.p1, s.p2, t), q2 = lerp(s.p2, s.p3, t);
    const Pt r0 = lerp(q0, q1, t), r1 = lerp(q1, q2, t), split = lerp(r0, r1, t);
    MaskVertex added{split.x, split.y, 0, 0, 0, 0};
    MaskVertex& a = path.vertices[std::size_t(index)];
    MaskVertex& b = path.vertices[bi];
    if (!isCorner(a) || !isCorner(b)) {
        a.outX = q0.x - s.p0.x;
        a.outY = q0.y - s.p0.y;
        b.inX = q2.x - s.p3.x;
        b.inY = q2.y - s.p3.y;
        added.inX = r0.x - split.x;
        added.inY = r0.y - split.y;
        added.outX = r1.x - split.x;
        added.outY = r1.y - split.y;
    }
    path.vertices.insert(path.vertices.begin() + index + 1, added);
    return index + 1;
}

}  // namespace ardel
