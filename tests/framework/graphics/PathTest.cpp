#include <gtest/gtest.h>

#include <vector>

#include "framework/graphics/paths/Path.h"
#include "tests/framework/graphics/PathTestSupport.h"

using morvel::Path;
using morvel::Point;
using namespace graphics_test;

TEST(PathBuilders, ElementRules) {
    Path p;
    p.lineTo(3, 4);
    expectElements(p, {move(0, 0), line(3, 4)});

    Path moves;
    moves.startNewSubPath(1, 1);
    moves.startNewSubPath(2, 2);
    expectElements(moves, {move(2, 2)});
    EXPECT_TRUE(moves.isEmpty());

    Path closes;
    closes.closeSubPath();
    EXPECT_EQ(closes.size(), 0u);
    closes.startNewSubPath(4, 5);
    closes.lineTo(9, 9);
    closes.closeSubPath();
    closes.closeSubPath();
    EXPECT_EQ(closes.getCurrentPosition(), (Point<float>(4, 5)));
    EXPECT_FALSE(closes.isSubPathOpen());
    closes.lineTo(5, 5);
    expectElements(closes, {move(4, 5), line(9, 9), close(), move(0, 0), line(5, 5)});

    Path curves;
    curves.quadraticTo(1, 2, 3, 4);
    curves.cubicTo(5, 6, 7, 8, 9, 10);
    expectElements(curves, {move(0, 0), quad(1, 2, 3, 4), cubic(5, 6, 7, 8, 9, 10)});
    EXPECT_FALSE(curves.isEmpty());
}

// addLines writes the elements that startNewSubPath, lineTo and closeSubPath would, with the
// same state after: a trailing move replaced, the current point, an open or closed sub-path.
TEST(PathBuilders, AddLinesMatchesTheElementBuilders) {
    const std::vector<Point<float>> pts{{1, 2}, {3, 4}, {5, 0}};
    for (const bool close : {false, true}) {
        Path bulk, single;
        bulk.startNewSubPath(9, 9);
        single.startNewSubPath(9, 9);
        bulk.addLines(pts, close);
        single.startNewSubPath(pts[0]);
        for (std::size_t i = 1; i < pts.size(); ++i)
            single.lineTo(pts[i]);
        if (close)
            single.closeSubPath();
        EXPECT_TRUE(bulk == single);
        EXPECT_EQ(bulk.getCurrentPosition(), single.getCurrentPosition());
        EXPECT_EQ(bulk.isSubPathOpen(), !close);
    }
    Path lone;
    lone.addLines(std::vector<Point<float>>{{7, 7}}, true);
    expectElements(lone, {move(7, 7), close()});
    Path none;
    none.addLines({}, true);
    EXPECT_EQ(none.size(), 0u);
}

TEST(PathBuilders, RectanglesAndEllipses) {
    Path r;
    r.addRectangle(0, 0, 10, 20);
    expectElements(r, {move(0, 0), line(10, 0), line(10, 20), line(0, 20), close()});

    Path rounded;
    rounded.addRoundedRectangle(0, 0, 10, 10, 8, 8);
    const float k = 5 * 0.5522848f;
    expectElements(
        rounded,
        {move(0, 5), cubic(0, 5 - k, 5 - k, 0, 5, 0), line(5, 0), cubic(5 + k, 0, 10, 5 - k, 10, 5), line(10, 5),
         cubic(10, 5 + k, 5 + k, 10, 5, 10), line(5, 10), cubic(5 - k, 10, 0, 5 + k, 0, 5), close()},
        1e-5f);
    Path flat;
    flat.addRoundedRectangle(0, 0, 10, 10, 8, 0);
    expectElements(flat, {move(0, 0), line(10, 0), line(10, 10), line(0, 10), close()});
    Path someCorners;  // top-left and bottom-right curved only
    someCorners.addRoundedRectangle(0, 0, 10, 10, 2, 2, true, false, false, true);
    EXPECT_EQ(someCorners.size(), 1u + 1 + 1 + 2 + 1 + 1);

    Path corners;
    corners.addRoundedRectangle(morvel::Rectangle<float>(0, 0, 20, 10), 0, 3, 100, 1);
    const float q = 0.44771522f;
    expectElements(corners,
                   {move(0, 0), line(17, 0), cubic(20 - 3 * q, 0, 20, 3 * q, 20, 3), line(20, 5),
                    cubic(20, 10 - 5 * q, 20 - 5 * q, 10, 15, 10), line(1, 10), cubic(q, 10, 0, 10 - q, 0, 9), close()},
                   1e-5f);

    Path e;
    e.addEllipse(0, 0, 2, 2);
    ASSERT_GE(e.size(), 2u);
    expectElements(e,
                   {move(1, 0), cubic(1.5522848f, 0, 2, 0.4477152f, 2, 1), cubic(2, 1.5522848f, 1.5522848f, 2, 1, 2),
                    cubic(0.4477152f, 2, 0, 1.5522848f, 0, 1), cubic(0, 0.4477152f, 0.4477152f, 0, 1, 0), close()},
                   1e-6f);
}

TEST(PathBuilders, ArcsAndPies) {
    Path none;
    none.addCentredArc(0, 0, 0, 5, 0, 0, 1, true);
    none.addCentredArc(0, 0, NAN, 5, 0, 0, 1, true);
    EXPECT_EQ(none.size(), 0u);

    Path degenerate;
    degenerate.addCentredArc(5, 5, 2, 2, 0, 1, 1, true);
    ASSERT_EQ(degenerate.size(), 2u);
    EXPECT_EQ(degenerate.getElements()[1].kind, Path::Element::cubic);

    Path half;
    half.addArc(0, 0, 20, 20, 0, 3.1415927f, true);
    EXPECT_EQ(half.size(), 3u);  // move + two cubics
    EXPECT_NEAR(half.getElements()[0].points[0].x, 10, 1e-5);
    EXPECT_NEAR(half.getElements()[0].points[0].y, 0, 1e-5);
    EXPECT_NEAR(half.getCurrentPosition().x, 10, 1e-4);
    EXPECT_NEAR(half.getCurrentPosition().y, 20, 1e-4);
    EXPECT_NEAR(half.getElements()[1].points[2].x, 20, 1e-5);  // clockwise: 3 o'clock first

    Path full;
    full.addCentredArc(0, 0, 5, 5, 0, 0, 6.2831855f, true);
    EXPECT_EQ(full.size(), 5u);
    Path rotated;  // a quarter turn of rotation takes 12 o'clock to 3 o'clock
    rotated.addCentredArc(0, 0, 5, 2, 1.5707964f, 0, 1, true);
    EXPECT_NEAR(rotated.getElements()[0].points[0].x, 2, 1e-5);
    EXPECT_NEAR(rotated.getElements()[0].points[0].y, 0, 1e-5);

    Path hostile;  // a sweep of 1e30 radians is cut into a bounded number of cubics
    hostile.addCentredArc(0, 0, 5, 5, 0, 0, 1e30f, true);
    EXPECT_EQ(hostile.size(), std::size_t(Path::kMaxArcSegments) + 1);

    Path continued;
    continued.startNewSubPath(0, 0);
    continued.addCentredArc(10, 10, 5, 5, 0, 0, 1, false);
    EXPECT_EQ(continued.getElements()[1].kind, Path::Element::line);

    Path pie;
    pie.addPieSegment(0, 0, 10, 10, 0, 1.5707964f, 0);
    EXPECT_EQ(pie.getElements()[pie.size() - 2].kind, Path::Element::line);
    EXPECT_EQ(pie.getElements()[pie.size() - 2].points[0], (Point<float>(5, 5)));
    EXPECT_EQ(pie.getElements().back().kind, Path::Element::close);
    Path ring;
    ring.addPieSegment(0, 0, 10, 10, 0, 1.5707964f, 0.5f);
    // move, outer cubic, line to the inner arc's start, inner cubic, close
    EXPECT_EQ(ring.size(), 5u);
    EXPECT_NEAR(ring.getElements()[2].points[0].x, 7.5f, 1e-5);
    EXPECT_NEAR(ring.getElements()[2].points[0].y, 5, 1e-5);
}

TEST(PathBuilders, PolygonsStarsLinesAndArrows) {
    Path none;
    none.addPolygon({0, 0}, 2, 1);
    none.addStar({0, 0}, 1, 1, 2);
    EXPECT_EQ(none.size(), 0u);
    Path square;
    square.addPolygon({0, 0}, 4, 1, 0);
    expectElements(square, {move(0, -1), line(1, 0), line(0, 1), line(-1, 0), close()}, 1e-6f);
    Path star;
    star.addStar({0, 0}, 5, 1, 2);
    EXPECT_EQ(star.size(), 11u);  // move, nine lines, close
    EXPECT_NEAR(star.getElements()[0].points[0].y, -2, 1e-6);

    Path zero;
    zero.addLineSegment({3, 3, 3, 3}, 2);
    zero.addArrow({1, 1, 1, 1}, 2, 4, 4);
    EXPECT_EQ(zero.size(), 0u);
    Path band;
    band.addLineSegment({0, 0, 10, 0}, 2);
    expectElements(band, {move(0, 1), line(10, 1), line(10, -1), line(0, -1), close()});
    Path arrow;
    arrow.addArrow({0, 0, 10, 0}, 2, 6, 20);  // the head is cut to 0.8 of the line
    expectElements(arrow,
                   {move(0, 1), line(2, 1), line(2, 3), line(10, 0), line(2, -3), line(2, -1), line(0, -1), close()},
                   1e-5f);
}

TEST(PathWhole, AddPathTransformAndEquality) {
    Path a;
    a.addRectangle(0, 0, 1, 1);
    a.setUsingNonZeroWinding(false);
    Path b;
    b.addPath(a, morvel::AffineTransform::translation(5, 0));
    EXPECT_TRUE(b.isUsingNonZeroWinding());
    expectElements(b, {move(5, 0), line(6, 0), line(6, 1), line(5, 1), close()});
    b.addPath(b);  // adding a path to itself
    EXPECT_EQ(b.size(), 10u);

    Path c = a;
    EXPECT_TRUE(c == a);
    c.setUsingNonZeroWinding(true);
    EXPECT_FALSE(c == a);
    Path open;
    open.startNewSubPath(0, 0);
    open.lineTo(1, 1);
    Path closed = open;
    closed.closeSubPath();
    EXPECT_FALSE(open == closed);
    Path nan;
    nan.lineTo(NAN, 0);
    EXPECT_FALSE(nan == nan);

    Path t;
    t.quadraticTo(1, 0, 2, 0);
    t.applyTransform(morvel::AffineTransform::scale(2, 3));
    expectElements(t, {move(0, 0), quad(2, 0, 4, 0)});
    EXPECT_EQ(t.getCurrentPosition(), (Point<float>(4, 0)));

    Path cleared = a;
    cleared.clear();
    EXPECT_EQ(cleared.size(), 0u);
    EXPECT_TRUE(cleared.isUsingNonZeroWinding());
    EXPECT_FALSE(cleared.isSubPathOpen());
}
