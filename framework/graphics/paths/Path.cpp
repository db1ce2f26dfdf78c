#include "framework/graphics/paths/Path.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Saturating.h"

namespace morvel {

namespace {

constexpr float kEllipseK = 0.5522848f;  // cubic control distance of a quarter circle of radius 1
constexpr float kCornerQ = 0.44771522f;  // 1 − kEllipseK: the same control measured from the corner

bool sameCoordinates(const Path::Element& a, const Path::Element& b) {
    for (int i = 0; i < 3; ++i)
        if (!(a.points[i].x == b.points[i].x) || !(a.points[i].y == b.points[i].y))
            return false;
    return true;
}

}  // namespace

void Path::append(Element::Kind kind, Point<float> a, Point<float> b, Point<float> c) {
    Element e;
    e.kind = kind;
    e.points[0] = a;
    e.points[1] = b;
    e.points[2] = c;
    elements_.push_back(e);
}

void Path::startNewSubPath(float x, float y) {
    if (!elements_.empty() && elements_.back().kind == Element::move)
        elements_.back().points[0] = {x, y};
    else
        append(Element::move, {x, y});
    subPathStart_ = currentPoint_ = {x, y};
    subPathOpen_ = true;
}

void Path::ensureStart() {
    if (!subPathOpen_)
        startNewSubPath(0.0f, 0.0f);
}

void Path::lineTo(float x, float y) {
    ensureStart();
    append(Element::line, {x, y});
    currentPoint_ = {x, y};
}

void Path::quadraticTo(float cx, float cy, float x, float y) {
    ensureStart();
    append(Element::quadratic, {cx, cy}, {x, y});
    currentPoint_ = {x, y};
}

void Path::cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    ensureStart();
    append(Element::cubic, {c1x, c1y}, {c2x, c2y}, {x, y});
    currentPoint_ = {x, y};
}

void Path::closeSubPath() {
    if (!subPathOpen_ || elements_.empty() || elements_.back().kind == Element::close)
        return;
    append(Element::close);
    currentPoint_ = subPathStart_;
    subPathOpen_ = false;
}

void Path::addLines(std::span<const Point<float>> points, bool close) {
    if (points.empty())
        return;
    startNewSubPath(points[0]);
    const std::size_t first = elements_.size();
    elements_.resize(first + points.size() - 1);
    for (std::size_t i = 1; i < points.size(); ++i) {
        Element& e = elements_[first + i - 1];
        e.kind = Element::line;
        e.points[0] = points[i];
    }
    currentPoint_ = points.back();
    if (close)
        closeSubPath();
}

void Path::addRectangle(float x, float y, float w, float h) {
    startNewSubPath(x, y);
    lineTo(x + w, y);
    lineTo(x + w, y + h);
    lineTo(x, y + h);
    closeSubPath();
}

void Path::addRoundedRectangle(float x, float y, float w, float h, float rx, float ry, bool curveTopLeft,
                               bool curveTopRight, bool curveBottomLeft, bool curveBottomRight) {
    rx = std::max(0.0f, std::min(rx, w * 0.5f));
    ry = std::max(0.0f, std::min(ry, h * 0.5f));
    if (rx <= 0.0f || ry <= 0.0f) {
        addRectangle(x, y, w, h);
        return;
    }
    const float kx = rx * kEllipseK, ky = ry * kEllipseK;
    const float right = x + w, bottom = y + h;
    if (curveTopLeft) {
        startNewSubPath(x, y + ry);
        cubicTo(x, y + ry - ky, x + rx - kx, y, x + rx, y);
    } else {
        startNewSubPath(x, y);
    }
    if (curveTopRight) {
        lineTo(right - rx, y);
        cubicTo(right - rx + kx, y, right, y + ry - ky, right, y + ry);
    } else {
        lineTo(right, y);
    }
    if (curveBottomRight) {
        lineTo(right, bottom - ry);
        cubicTo(right, bottom - ry + ky, right - rx + kx, bottom, right - rx, bottom);
    } else {
        lineTo(right, bottom);
    }
    if (curveBottomLeft) {
        lineTo(x + rx, bottom);
        cubicTo(x + rx - kx, bottom, x, bottom - ry + ky, x, bottom - ry);
    } else {
        lineTo(x, bottom);
    }
    closeSubPath();
}

void Path::addRoundedRectangle(const Rectangle<float>& r, float topLeft, float topRight, float bottomRight,
                               float bottomLeft) {
    const float limit = std::min(r.width, r.height) * 0.5f;
    auto clampRadius = [limit](float v) { return std::max(0.0f, std::min(v, limit)); };
    const float tl = clampRadius(topLeft), tr = clampRadius(topRight);
    const float br = clampRadius(bottomRight), bl = clampRadius(bottomLeft);
    const float x = r.x, y = r.y, right = r.getRight(), bottom = r.getBottom();
    startNewSubPath(x, y + tl);
    if (tl > 0.0f)
        cubicTo(x, y + kCornerQ * tl, x + kCornerQ * tl, y, x + tl, y);
    lineTo(right - tr, y);
    if (tr > 0.0f)
        cubicTo(right - kCornerQ * tr, y, right, y + kCornerQ * tr, right, y + tr);
    lineTo(right, bottom - br);
    if (br > 0.0f)
        cubicTo(right, bottom - kCornerQ * br, right - kCornerQ * br, bottom, right - br, bottom);
    lineTo(x + bl, bottom);
    if (bl > 0.0f)
        cubicTo(x + kCornerQ * bl, bottom, x, bottom - kCornerQ * bl, x, bottom - bl);
    closeSubPath();
}

void Path::addEllipse(float x, float y, float w, float h) {
    const float cx = x + w / 2, cy = y + h / 2;
    const float kx = (w / 2) * kEllipseK, ky = (h / 2) * kEllipseK;
    startNewSubPath(cx, y);
    cubicTo(cx + kx, y, x + w, cy - ky, x + w, cy);
    cubicTo(x + w, cy + ky, cx + kx, y + h, cx, y + h);
    cubicTo(cx - kx, y + h, x, cy + ky, x, cy);
    cubicTo(x, cy - ky, cx - kx, y, cx, y);
    closeSubPath();
}

void Path::addTriangle(Point<float> p1, Point<float> p2, Point<float> p3) {
    startNewSubPath(p1);
    lineTo(p2);
    lineTo(p3);
    closeSubPath();
}

void Path::addQuadrilateral(Point<float> p1, Point<float> p2, Point<float> p3, Point<float> p4) {
    startNewSubPath(p1);
    lineTo(p2);
    lineTo(p3);
    lineTo(p4);
    closeSubPath();
}

void Path::addCentredArc(float cx, float cy, float rx, float ry, float rotation, float fromRadians, float toRadians,
                         bool startAsNewSubPath) {
    if (!(rx > 0.0f) || !(ry > 0.0f))
        return;
    const AffineTransform turn = AffineTransform::rotation(rotation, cx, cy);
    auto pointAt = [&](float a) { return turn.transformPoint({cx + rx * std::sin(a), cy - ry * std::cos(a)}); };
    auto derivativeAt = [&](float a) {
        const float dx = rx * std::cos(a), dy = ry * std::sin(a);
        return Point<float>(turn.m00 * dx + turn.m01 * dy, turn.m10 * dx + turn.m11 * dy);
    };
    const float sweep = toRadians - fromRadians;
    const int n = clampToInt(std::ceil(double(std::fabs(sweep) / 1.5707964f - 0.0001f)), 1, kMaxArcSegments);
    const float delta = sweep / float(n);
    const float t = std::tan(delta / 4.0f) * 1.3333334f;

    const Point<float> start = pointAt(fromRadians);
    if (startAsNewSubPath || !subPathOpen_)
        startNewSubPath(start);
    else
        lineTo(start);
    float a0 = fromRadians;
    Point<float> p0 = start, d0 = derivativeAt(a0);
    for (int i = 0; i < n; ++i) {
        const float a1 = a0 + delta;
        const Point<float> p1 = pointAt(a1), d1 = derivativeAt(a1);
        cubicTo(p0 + d0 * t, p1 - d1 * t, p1);
        a0 = a1;
        p0 = p1;
        d0 = d1;
    }
}

void Path::addArc(float x, float y, float w, float h, float fromRadians, float toRadians, bool startAsNewSubPath) {
    addCentredArc(x + w / 2, y + h / 2, w / 2, h / 2, 0.0f, fromRadians, toRadians, startAsNewSubPath);
}

void Path::addPieSegment(float x, float y, float w, float h, float fromRadians, float toRadians,
                         float innerProportion) {
    const float cx = x + w / 2, cy = y + h / 2, rx = w / 2, ry = h / 2;
    addCentredArc(cx, cy, rx, ry, 0.0f, fromRadians, toRadians, true);
    if (innerProportion > 0.0f) {
        const float p = std::min(innerProportion, 1.0f);
        addCentredArc(cx, cy, rx * p, ry * p, 0.0f, toRadians, fromRadians, false);
    } else {
        lineTo(cx, cy);
    }
    closeSubPath();
}

void Path::addPolygon(Point<float> centre, int sides, float radius, float startAngle) {
    if (sides < 3)
        return;
    for (int i = 0; i < sides; ++i) {
        const float a = startAngle + float(i) * 6.2831855f / float(sides);
        const Point<float> p(centre.x + radius * std::sin(a), centre.y - radius * std::cos(a));
        if (i == 0)
            startNewSubPath(p);
        else
            lineTo(p);
    }
    closeSubPath();
}

void Path::addStar(Point<float> centre, int points, float innerRadius, float outerRadius, float startAngle) {
    if (points < 2)
        return;
    for (int i = 0; i < 2 * points; ++i) {
        const float a = startAngle + float(i) * 3.1415927f / float(points);
        const float r = i % 2 == 0 ? outerRadius : innerRadius;
        const Point<float> p(centre.x + r * std::sin(a), centre.y - r * std::cos(a));
        if (i == 0)
            startNewSubPath(p);
        else
            lineTo(p);
    }
    closeSubPath();
}

void Path::addLineSegment(const Line<float>& line, float thickness) {
    const Point<float> d = line.end - line.start;
    const float len = std::hypot(d.x, d.y);
    if (!(len > 0.0f))
        return;
    const Point<float> n = Point<float>(-d.y, d.x) / len;
    const float h = thickness / 2;
    addQuadrilateral(line.start + n * h, line.end + n * h, line.end - n * h, line.start - n * h);
}

void Path::addArrow(const Line<float>& line, float lineThickness, float arrowheadWidth, float arrowheadLength) {
    const Point<float> d = line.end - line.start;
    const float len = std::hypot(d.x, d.y);
    if (!(len > 0.0f))
        return;
    const Point<float> u = d / len, n(-u.y, u.x);
    const float h = lineThickness / 2, w = arrowheadWidth / 2;
    const float headLength = std::min(len * 0.8f, arrowheadLength);
    const Point<float> base = line.end - u * headLength;
    startNewSubPath(line.start + n * h);
    lineTo(base + n * h);
    lineTo(base + n * w);
    lineTo(line.end);
    lineTo(base - n * w);
    lineTo(base - n * h);
    lineTo(line.start - n * h);
    closeSubPath();
}

void Path::addPath(const Path& other) {
    addPath(other, AffineTransform());
}

void Path::addPath(const Path& other, const AffineTransform& transform) {
    const auto source = other.elements_;  // a copy, so that adding a path to itself is safe
    for (const auto& e : source) {
        const Point<float> a = transform.transformPoint(e.points[0]);
        const Point<float> b = transform.transformPoint(e.points[1]);
        const Point<float> c = transform.transformPoint(e.points[2]);
        switch (e.kind) {
            case Element::move:
                startNewSubPath(a);
                break;
            case Element::line:
                lineTo(a);
                break;
            case Element::quadratic:
                quadraticTo(a, b);
                break;
            case Element::cubic:
                cubicTo(a, b, c);
                break;
            case Element::close:
                closeSubPath();
                break;
        }
    }
}

void Path::clear() {
    elements_.clear();
    subPathOpen_ = false;
    nonZeroWinding_ = true;
}

bool Path::isEmpty() const {
    return std::all_of(elements_.begin(), elements_.end(),
                       [](const Element& e) { return e.kind == Element::move || e.kind == Element::close; });
}

void Path::applyTransform(const AffineTransform& transform) {
    for (auto& e : elements_)
        for (auto& p : e.points)
            p = transform.transformPoint(p);
    currentPoint_ = transform.transformPoint(currentPoint_);
    subPathStart_ = transform.transformPoint(subPathStart_);
}

bool Path::operator==(const Path& other) const {
    if (elements_.size() != other.elements_.size() || nonZeroWinding_ != other.nonZeroWinding_)
        return false;
    for (std::size_t i = 0; i < elements_.size(); ++i)
        if (elements_[i].kind != other.elements_[i].kind || !sameCoordinates(elements_[i], other.elements_[i]))
            return false;
    return true;
}

}  // namespace morvel
