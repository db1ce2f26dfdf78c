#pragma once
// The one vector outline type: a list of elements in drawing order (moves, lines, quadratic
// and cubic curves, closes) plus a little state for appending, and a fill rule. A plain value;
// copies are deep. Geometry is single-precision with y growing downwards; angles are radians
// measured clockwise from 12 o'clock.
//
// Builder invariants: never two moves in a row (a new sub-path replaces a trailing move),
// every drawing element follows a move of its sub-path, never a close after a close.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/core/String.h"
#include "framework/graphics/geometry/AffineTransform.h"
#include "framework/graphics/geometry/Justification.h"
#include "framework/graphics/geometry/Line.h"
#include "framework/graphics/geometry/Point.h"
#include "framework/graphics/geometry/Rectangle.h"

namespace morvel {

class Path {
public:
    struct Element {
        enum Kind : std::uint8_t { move = 0, line = 1, quadratic = 2, cubic = 3, close = 4 };
        Kind kind = move;
        // move, line: [0] the point; quadratic: [0] control, [1] end; cubic: [0], [1]
        // controls, [2] end. Unused slots hold 0.
        Point<float> points[3];
    };

    // Limits of the builders, so hostile angles cannot make unbounded paths.
    static constexpr int kMaxArcSegments = 4096;  // cubics of one addCentredArc

    // --- Element builders ---
    // Begins a sub-path at (x, y), replacing a trailing move; an open sub-path stays open.
    void startNewSubPath(float x, float y);
    void startNewSubPath(Point<float> p) { startNewSubPath(p.x, p.y); }
    // Starts a sub-path at (0, 0) unless one is open.
    void ensureStart();
    void lineTo(float x, float y);
    void lineTo(Point<float> p) { lineTo(p.x, p.y); }
    void quadraticTo(float cx, float cy, float x, float y);
    void quadraticTo(Point<float> c, Point<float> p) { quadraticTo(c.x, c.y, p.x, p.y); }
    void cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void cubicTo(Point<float> c1, Point<float> c2, Point<float> p) { cubicTo(c1.x, c1.y, c2.x, c2.y, p.x, p.y); }
    // Closes the open sub-path (nothing when none is open or the last element is a close).
    void closeSubPath();
    // startNewSubPath(points[0]), lineTo each further point, then closeSubPath when close: the
    // same elements, written in one go (nothing for no points).
    void addLines(std::span<const Point<float>> points, bool close);

    // --- Shape builders (each starts a new sub-path and closes it unless said otherwise) ---
    void addRectangle(float x, float y, float w, float h);
    void addRectangle(const Rectangle<float>& r) { addRectangle(r.x, r.y, r.width, r.height); }
    // Radii clamped to half the sides; a plain rectangle when either is then 0. Flag order:
    // top-left, top-right, bottom-left, bottom-right.
    void addRoundedRectangle(float x, float y, float w, float h, float rx, float ry, bool curveTopLeft = true,
                             bool curveTopRight = true, bool curveBottomLeft = true, bool curveBottomRight = true);
    // One radius per corner (clamped to half the shorter side), in the order top-left,
    // top-right, bottom-right, bottom-left.
    void addRoundedRectangle(const Rectangle<float>& r, float topLeft, float topRight, float bottomRight,
                             float bottomLeft);
    // The inscribed ellipse as four cubics, clockwise from the top centre.
    void addEllipse(float x, float y, float w, float h);
    void addEllipse(const Rectangle<float>& r) { addEllipse(r.x, r.y, r.width, r.height); }
    void addTriangle(Point<float> p1, Point<float> p2, Point<float> p3);
    void addQuadrilateral(Point<float> p1, Point<float> p2, Point<float> p3, Point<float> p4);
    // An open elliptical arc rotated about its centre; nothing when a radius is not positive.
    void addCentredArc(float cx, float cy, float rx, float ry, float rotation, float fromRadians, float toRadians,
                       bool startAsNewSubPath);
    void addArc(float x, float y, float w, float h, float fromRadians, float toRadians, bool startAsNewSubPath);
    // A pie slice, with a hole of innerProportion of the radii when that is above 0.
    void addPieSegment(float x, float y, float w, float h, float fromRadians, float toRadians, float innerProportion);
    // A regular polygon (nothing below 3 sides), vertex 0 at startAngle.
    void addPolygon(Point<float> centre, int sides, float radius, float startAngle = 0.0f);
    // A star of `points` tips (nothing below 2), tip 0 at startAngle.
    void addStar(Point<float> centre, int points, float innerRadius, float outerRadius, float startAngle = 0.0f);
    // A straight band of the thickness centred on the line (nothing for a zero-length line).
    void addLineSegment(const Line<float>& line, float thickness);
    // A line with an arrow head at its end (nothing for a zero-length line).
    void addArrow(const Line<float>& line, float lineThickness, float arrowheadWidth, float arrowheadLength);
    // Replays other's elements through the builders, mapped by transform; the fill rule stays.
    void addPath(const Path& other);
    void addPath(const Path& other, const AffineTransform& transform);

    // --- Whole-path operations ---
    // Empties the path keeping its storage; the fill rule becomes non-zero winding.
    void clear();
    void preallocateSpace(std::size_t elementCount) { elements_.reserve(elementCount); }
    // True when there is nothing to draw (only moves and closes, or no elements).
    bool isEmpty() const;
    // Maps every point slot of every element, the current point and the sub-path start.
    void applyTransform(const AffineTransform& transform);
    // Same element count, fill rule, kinds and coordinates (a NaN never compares equal).
    bool operator==(const Path& other) const;

    const std::vector<Element>& getElements() const { return elements_; }
    std::size_t size() const { return elements_.size(); }
    Point<float> getCurrentPosition() const { return currentPoint_; }
    Point<float> getSubPathStart() const { return subPathStart_; }
    bool isSubPathOpen() const { return subPathOpen_; }
    bool isUsingNonZeroWinding() const { return nonZeroWinding_; }
    void setUsingNonZeroWinding(bool nonZero) { nonZeroWinding_ = nonZero; }

    // --- SVG path data ---
    // The path of an SVG "d" attribute; no value on any syntax error (no partial result).
    static std::optional<Path> fromSvgPathData(std::string_view text);
    // A compact text that fromSvgPathData reads back: "M 10 20 L 30.5 40 Z".
    String toSvgPathData() const;

    // --- Flattening ---
    // Lines only, curves cut by the segment counts of PathFlattener; same fill rule.
    Path flattened(float tolerance) const;
    // Every corner of the flattened outline cut back by up to radius (never more than half
    // of either edge) and joined by a quadratic through the corner.
    Path createPathWithRoundedCorners(float radius) const;

    // --- Bounds, hit testing and measuring (tolerances in path units) ---
    Rectangle<float> getBounds() const;
    // The bounds of the outline mapped through transform (curves by their flattened form).
    Rectangle<float> getBoundsTransformed(const AffineTransform& transform) const;
    // The transform that fits the bounds into area.
    AffineTransform getTransformToScaleToFit(const Rectangle<float>& area, bool preserveProportions,
                                             Justification justification = Justification::centred) const;
    // Whether (x, y) is inside by the fill rule; open sub-paths count as closed.
    bool contains(float x, float y, float tolerance = 1.0f) const;
    bool contains(Point<float> p, float tolerance = 1.0f) const { return contains(p.x, p.y, tolerance); }
    // The length of the outline (open sub-paths are not closed).
    float getLength(float tolerance = 1.0f) const;
    // The point that far along the outline.
    Point<float> getPointAlongPath(float distance, float tolerance = 1.0f) const;
    // The outline's point nearest to target (open sub-paths count as closed).
    Point<float> getNearestPoint(Point<float> target, float tolerance = 1.0f) const;

private:
    void append(Element::Kind kind, Point<float> a = {}, Point<float> b = {}, Point<float> c = {});

    std::vector<Element> elements_;
    Point<float> currentPoint_;
    Point<float> subPathStart_;
    bool subPathOpen_ = false;
    bool nonZeroWinding_ = true;
};

}  // namespace morvel
