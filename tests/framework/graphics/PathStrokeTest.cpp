#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "framework/graphics/paths/PathStroke.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/framework/graphics/PathTestSupport.h"
#include "tests/support/TestSupport.h"

using morvel::AffineTransform;
using morvel::Path;
using morvel::PathStroke;
using namespace graphics_test;
using Cap = PathStroke::Cap;
using Join = PathStroke::Join;

namespace {

Path lineFrom(float x0, float y0, float x1, float y1) {
    Path p;
    p.startNewSubPath(x0, y0);
    p.lineTo(x1, y1);
    return p;
}

Path corner(float degrees) {  // from (−10, 0) to the origin, then off at `degrees` from the way back
    const float a = degrees * 3.14159265f / 180.0f;
    Path p;
    p.startNewSubPath(-10, 0);
    p.lineTo(0, 0);
    p.lineTo(-10 * std::cos(a), -10 * std::sin(a));
    return p;
}

int count(const Path& p, Path::Element::Kind kind) {
    int n = 0;
    for (const auto& e : p.getElements())
        n += e.kind == kind;
    return n;
}

PathStroke stroke(float thickness, Join join, Cap cap, float limit = 4.0f, std::vector<float> dashes = {},
                  float offset = 0.0f) {
    PathStroke s(thickness, join, cap, limit);
    s.dashes = std::move(dashes);
    s.dashOffset = offset;
    return s;
}

}  // namespace

TEST(PathStroke, DefaultsAreTheDrawingContexts) {
    const PathStroke s(3.0f);
    EXPECT_EQ(s.thickness, 3.0f);
    EXPECT_EQ(s.join, Join::mitre);
    EXPECT_EQ(s.cap, Cap::butt);
    EXPECT_EQ(s.mitreLimit, 4.0f);
    EXPECT_TRUE(s.dashes.empty());
    EXPECT_EQ(s.dashOffset, 0.0f);
}

TEST(PathStroke, ElementListsOfTheSimpleCases) {
    const Path straight = lineFrom(0, 0, 10, 0);
    EXPECT_EQ(PathStroke(0.0f).createStrokedPath(straight, {}, 0.2f).size(), 0u);
    EXPECT_EQ(PathStroke(-2.0f).createStrokedPath(straight, {}, 0.2f).size(), 0u);
    EXPECT_EQ(PathStroke(NAN).createStrokedPath(straight, {}, 0.2f).size(), 0u);

    expectElements(stroke(2, Join::mitre, Cap::butt).createStrokedPath(straight, {}, 0.2f),
                   {move(0, 1), line(10, 1), line(10, -1), line(0, -1), line(0, 1), close()});
    expectElements(stroke(2, Join::mitre, Cap::square).createStrokedPath(straight, {}, 0.2f),
                   {move(0, 1), line(11, 1), line(11, -1), line(-1, -1), line(-1, 1), close()});

    Path dot;
    dot.startNewSubPath(5, 5);
    for (const Path& p : {dot, lineFrom(5, 5, 5, 5)}) {
        EXPECT_EQ(stroke(2, Join::mitre, Cap::butt).createStrokedPath(p, {}, 0.2f).size(), 0u);
        Path square;
        square.addRectangle(4, 4, 2, 2);
        EXPECT_TRUE(stroke(2, Join::mitre, Cap::square).createStrokedPath(p, {}, 0.2f) == square);
        Path circle;
        circle.addEllipse(4, 4, 2, 2);
        EXPECT_TRUE(stroke(2, Join::mitre, Cap::rounded).createStrokedPath(p, {}, 0.2f) == circle);
    }
    const Path out = stroke(2, Join::mitre, Cap::butt).createStrokedPath(straight, {}, 0.2f);
    EXPECT_TRUE(out.isUsingNonZeroWinding());
}

TEST(PathStroke, JoinsAndMitreLimit) {
    // A right angle: ratio 1.414, drawn as a mitre; 20 degrees: ratio 5.76, bevelled.
    const Path right = stroke(2, Join::mitre, Cap::butt).createStrokedPath(corner(90), {}, 0.2f);
    const Path sharp = stroke(2, Join::mitre, Cap::butt).createStrokedPath(corner(20), {}, 0.2f);
    const Path bevel = stroke(2, Join::bevel, Cap::butt).createStrokedPath(corner(20), {}, 0.2f);
    EXPECT_TRUE(sharp == bevel);
    EXPECT_EQ(stroke(2, Join::mitre, Cap::butt, 6.0f).createStrokedPath(corner(20), {}, 0.2f).size(), sharp.size() + 1);
    const auto pointsAt = [](const Path& p, float distance) {
        int n = 0;
        for (const auto& e : p.getElements())
            n += e.kind != Path::Element::close &&
                 std::fabs(std::hypot(e.points[0].x, e.points[0].y) - distance) < 1e-5f;
        return n;
    };
    // The right angle's mitre point outside and the inner edges' meeting point inside, both at
    // ratio·h = 1.414 from the vertex. At 20 degrees the inner edges would meet 5.67 from it,
    // past half of each 10-long segment, so the inside goes through the vertex.
    EXPECT_EQ(pointsAt(right, 1.4142135f), 2);
    EXPECT_EQ(pointsAt(right, 0.0f), 0);
    EXPECT_EQ(pointsAt(sharp, 0.0f), 1);
    // Rounded caps of half a turn with thickness 10 and tolerance 0.2: 2·acos(0.96) per chord, six chords.
    const Path capped = stroke(10, Join::mitre, Cap::rounded).createStrokedPath(lineFrom(0, 0, 50, 0), {}, 0.2f);
    // move, then per cap: the side point, five chord points and the far side point; close
    EXPECT_EQ(capped.size(), 1u + 7 + 7 + 1);
    // The device scale sets the precision: more chords when the outline will be drawn larger.
    const Path big = stroke(10, Join::mitre, Cap::rounded)
                         .createStrokedPath(lineFrom(0, 0, 50, 0), AffineTransform::scale(10), 0.2f);
    EXPECT_GT(big.size(), capped.size());
}

TEST(PathStroke, ClosedPolylines) {
    Path triangle;
    triangle.addTriangle({0, 0}, {20, 0}, {0, 20});
    const Path t = stroke(2, Join::bevel, Cap::butt).createStrokedPath(triangle, {}, 0.2f);
    EXPECT_EQ(count(t, Path::Element::move), 2);
    EXPECT_EQ(count(t, Path::Element::close), 2);
    Path pair;  // two distinct points closed: an open line with caps
    pair.startNewSubPath(0, 0);
    pair.lineTo(10, 0);
    pair.closeSubPath();
    EXPECT_TRUE(stroke(2, Join::mitre, Cap::square).createStrokedPath(pair, {}, 0.2f) ==
                stroke(2, Join::mitre, Cap::square).createStrokedPath(lineFrom(0, 0, 10, 0), {}, 0.2f));
}

TEST(PathStroke, Dashes) {
    const Path straight = lineFrom(0, 0, 10, 0);
    expectElements(stroke(2, Join::mitre, Cap::butt, 4, {4, 2}).createStrokedPath(straight, {}, 0.2f),
                   {move(0, 1), line(4, 1), line(4, -1), line(0, -1), line(0, 1), close(),  //
                    move(6, 1), line(10, 1), line(10, -1), line(6, -1), line(6, 1), close()});
    expectElements(stroke(2, Join::mitre, Cap::butt, 4, {4, 2}, 5).createStrokedPath(straight, {}, 0.2f),
                   {move(1, 1), line(5, 1), line(5, -1), line(1, -1), line(1, 1), close(),  //
                    move(7, 1), line(10, 1), line(10, -1), line(7, -1), line(7, 1), close()});
    const Path solid = stroke(2, Join::mitre, Cap::butt).createStrokedPath(straight, {}, 0.2f);
    EXPECT_TRUE(stroke(2, Join::mitre, Cap::butt, 4, {0, 0}).createStrokedPath(straight, {}, 0.2f) == solid);
    // Negative lengths count as 0: zero-length dashes every 3 units, dots with round caps.
    EXPECT_EQ(stroke(2, Join::mitre, Cap::butt, 4, {-5, 3}).createStrokedPath(straight, {}, 0.2f).size(), 0u);
    EXPECT_EQ(count(stroke(2, Join::mitre, Cap::rounded, 4, {-5, 3}).createStrokedPath(straight, {}, 0.2f),
                    Path::Element::move),
              3);
    // The pattern restarts on every sub-path and runs through the closing edge.
    Path square;
    square.addRectangle(0, 0, 10, 10);
    EXPECT_EQ(
        count(stroke(1, Join::mitre, Cap::butt, 4, {5, 5}).createStrokedPath(square, {}, 0.2f), Path::Element::move),
        4);
}

// Tiny dashes used to hang the walk (a dash far below the float spacing of the position never
// moved it) or make millions of segments: patterns below the tolerance now stroke solid, the
// walk stops when the position stops advancing, and one call makes a bounded number of dashes.
TEST(PathStroke, TinyAndHostileDashesEnd) {
    const Path longLine = lineFrom(0, 0, 1e7f, 0);
    const Path solid = stroke(2, Join::mitre, Cap::butt).createStrokedPath(longLine, {}, 0.2f);
    EXPECT_TRUE(stroke(2, Join::mitre, Cap::butt, 4, {1e-3f, 1e-3f}).createStrokedPath(longLine, {}, 0.2f) == solid);
    for (const auto& dashes :
         {std::vector<float>{1e-3f, 1e-3f}, std::vector<float>{1e-30f, 1.0f}, std::vector<float>{5, 5}}) {
        // Seen through a transform that makes the pattern visible, the walk must still end.
        const Path dashed = stroke(2, Join::mitre, Cap::butt, 4, dashes)
                                .createStrokedPath(longLine, AffineTransform::scale(1e4f), 0.2f);
        EXPECT_LE(std::size_t(count(dashed, Path::Element::move)), PathStroke::kMaxDashes + 1);
        EXPECT_GT(count(dashed, Path::Element::move), 1);
        EXPECT_NEAR(dashed.getBounds().getRight(), 1e7f, 1.0f);  // the rest is stroked solid
    }
    for (float offset : {NAN, INFINITY, -1e30f}) {
        const Path p =
            stroke(2, Join::mitre, Cap::butt, 4, {3, 1}, offset).createStrokedPath(lineFrom(0, 0, 8, 0), {}, 0.2f);
        EXPECT_GE(count(p, Path::Element::move), 1) << offset;
    }
    Path huge;
    huge.startNewSubPath(-1e30f, 5);
    huge.lineTo(1e30f, 5);
    huge.lineTo(INFINITY, NAN);
    const Path h = stroke(3, Join::rounded, Cap::rounded, 4, {2, 1}).createStrokedPath(huge, {}, 0.2f);
    EXPECT_LE(std::size_t(count(h, Path::Element::move)), PathStroke::kMaxDashes + 2);
}

// The ink of a stroked circle drawn through Graphics, against its ring's area π·d·w. Thin strokes
// on tight curves show both faults this holds off: inner joins looping back over the vertex,
// whose overlap the rasteriser's area sums count twice in edge pixels, and chords flattened so
// coarsely that the whole ring moves inwards.
TEST(PathStroke, AThinCircleInksItsRingAreaOnce) {
    struct Case {
        float diameter, width;
    };
    for (const Case c : {Case{4, 0.5f}, Case{4, 1.3f}, Case{6, 1.6f}, Case{10, 1.0f}, Case{10, 2.5f}, Case{24, 1.3f},
                         Case{48, 0.7f}, Case{48, 4.0f}}) {
        morvel::Image image(morvel::Image::ARGB, 64, 64, true);
        {
            morvel::Graphics g(image);
            g.setColour(morvel::Colour(0xffffffff));
            Path circle;
            const float x = 31.3f - c.diameter / 2, y = 32.6f - c.diameter / 2;
            circle.addEllipse(x, y, c.diameter, c.diameter);
            g.strokePath(circle, PathStroke(c.width));
        }
        double ink = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt(x, y).getAlpha() / 255.0;
        const double area = 3.14159265358979 * c.diameter * c.width;
        EXPECT_NEAR(ink / area, 1.0, 0.01)
            << "diameter " << c.diameter << " width " << c.width << ": " << ink << " for " << area;
    }
}

// cairo strokes the same paths with the same widths, joins, caps, mitre limits and dashes;
// both outlines are rasterised by cairo and must cover the same area.
TEST(PathStroke, OutlinesMatchCairo) {
    struct Case {
        Path path;
        PathStroke stroke;
    };
    std::vector<Case> cases;
    Path zigzag;
    zigzag.startNewSubPath(20, 150);
    zigzag.lineTo(60, 40);
    zigzag.lineTo(90, 160);
    zigzag.lineTo(120, 60);
    zigzag.lineTo(180, 70);
    Path star;
    star.addStar({100, 100}, 5, 35, 80);
    Path curve;
    curve.startNewSubPath(20, 100);
    curve.cubicTo(60, -20, 140, 220, 180, 100);
    curve.quadraticTo(150, 20, 60, 40);
    Path rect;
    rect.addRectangle(40, 50, 120, 90);
    Path ellipse;
    ellipse.addEllipse(30, 40, 140, 110);
    const Path paths[] = {zigzag, star, curve, rect, ellipse};
    const Join joins[] = {Join::mitre, Join::rounded, Join::bevel};
    const Cap caps[] = {Cap::butt, Cap::square, Cap::rounded};
    int n = 0;
    for (const Path& p : paths)
        for (float width : {1.0f, 4.0f, 11.0f})
            for (Join j : joins) {
                const Cap c = caps[std::size_t(n++ % 3)];
                cases.push_back({p, stroke(width, j, c, j == Join::mitre ? (n % 2 ? 4.0f : 10.0f) : 4.0f)});
            }
    cases.push_back({zigzag, stroke(6, Join::mitre, Cap::butt, 1.5f)});
    cases.push_back({star, stroke(3, Join::mitre, Cap::butt, 2.0f)});
    cases.push_back({zigzag, stroke(5, Join::rounded, Cap::rounded, 4, {18, 9})});
    cases.push_back({zigzag, stroke(4, Join::mitre, Cap::square, 4, {12, 6, 3, 6}, 7)});
    cases.push_back({curve, stroke(3, Join::bevel, Cap::butt, 4, {10, 5}, -3)});
    cases.push_back({ellipse, stroke(6, Join::mitre, Cap::butt, 4, {25, 10})});

    auto writePath = [](std::ostringstream& out, const Path& p) {
        for (const auto& e : p.getElements()) {
            out << "MLQCZ"[e.kind];
            const int points = e.kind == Path::Element::close       ? 0
                               : e.kind == Path::Element::cubic     ? 3
                               : e.kind == Path::Element::quadratic ? 2
                                                                    : 1;
            for (int i = 0; i < points; ++i)
                out << ' ' << e.points[i].x << ' ' << e.points[i].y;
            out << ' ';
        }
        out << '\n';
    };
    std::ostringstream input;
    input.precision(9);
    for (const auto& c : cases) {
        input << c.stroke.thickness << ' ' << int(c.stroke.join) << ' ' << int(c.stroke.cap) << ' '
              << c.stroke.mitreLimit << ' ' << c.stroke.dashOffset << ' ' << c.stroke.dashes.size();
        for (float d : c.stroke.dashes)
            input << ' ' << d;
        input << '\n';
        writePath(input, c.path);
        // Drawn four times larger, curves aim at 0.1 device pixels on both sides.
        writePath(input, c.stroke.createStrokedPath(c.path, AffineTransform::scale(4), 0.1f));
    }
    const auto result = ardel::test::runPythonScript("framework/graphics/cairo_stroke.py", {}, input.str());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream out(result.output);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        double difference, area;
        ASSERT_TRUE(out >> difference >> area) << i;
        const auto& s = cases[i].stroke;
        // Curves are flattened a little differently: allow a sliver along curved lengths.
        bool curved = false;
        for (const auto& e : cases[i].path.getElements())
            curved |= e.kind == Path::Element::quadratic || e.kind == Path::Element::cubic;
        const double allowance = 0.002 * area + (curved ? 0.03 * area / s.thickness : 0.0) + 1.0;
        EXPECT_LT(difference, allowance) << "case " << i << " width " << s.thickness << " join " << int(s.join)
                                         << " cap " << int(s.cap) << " limit " << s.mitreLimit << " dashes "
                                         << s.dashes.size() << " area " << area;
    }
}
