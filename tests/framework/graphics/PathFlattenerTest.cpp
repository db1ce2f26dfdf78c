#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "framework/graphics/paths/ExactHypot.h"
#include "framework/graphics/paths/PathFlattener.h"
#include "tests/framework/graphics/PathTestSupport.h"

using morvel::AffineTransform;
using morvel::Path;
using morvel::PathFlattener;
using P = morvel::Point<float>;
using namespace graphics_test;

TEST(PathFlattenerCounts, SegmentCountsAndLimits) {
    using morvel::detail::cubicSegments;
    using morvel::detail::quadSegments;
    EXPECT_EQ(quadSegments({0, 0}, {5, 0}, {10, 0}, 0.2f), 1);
    EXPECT_EQ(quadSegments({0, 0}, {50, 100}, {100, 0}, 0.25f), 15);
    EXPECT_EQ(quadSegments({0, 0}, {50, 100}, {100, 0}, 0.0f), quadSegments({0, 0}, {50, 100}, {100, 0}, 0.0001f));
    EXPECT_EQ(quadSegments({0, 0}, {50, 100}, {100, 0}, -5.0f), quadSegments({0, 0}, {50, 100}, {100, 0}, 0.0001f));
    EXPECT_EQ(quadSegments({0, 0}, {1e30f, 1e30f}, {0, 0}, 0.2f), 1000);
    EXPECT_EQ(cubicSegments({0, 0}, {0, 100}, {100, 100}, {100, 0}, 0.2f), 24);
    EXPECT_EQ(cubicSegments({0, 0}, {1, 1}, {2, 2}, {3, 3}, 0.2f), 1);
    EXPECT_EQ(cubicSegments({0, 0}, {INFINITY, 0}, {0, 0}, {1, 1}, 0.2f), 1000);
    const int nanCount = cubicSegments({0, 0}, {NAN, 0}, {0, 0}, {1, 1}, NAN);
    EXPECT_GE(nanCount, 1);
    EXPECT_LE(nanCount, 1000);
}

// The strokes' and flattener's hypot stands in for the library's, so it must give its bits:
// exact squares, halfway roundings, subnormals, the float range's ends and the special values.
TEST(PathFlattenerCounts, ExactHypotGivesTheLibrarysBits) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float cases[][2] = {{3, 4},      {1, 1},           {0.1f, 0.2f},   {-5, 12},        {0, -0.0f},
                              {1e-45f, 0}, {1e-40f, 3e-41f}, {3e38f, 3e38f}, {1e19f, 1e-19f}, {16777215, 1},
                              {inf, nan},  {nan, -inf},      {nan, 1},       {-inf, 2}};
    for (const auto& c : cases) {
        const float ours = morvel::detail::exactHypot(c[0], c[1]), library = std::hypot(c[0], c[1]);
        if (std::isnan(library))
            EXPECT_TRUE(std::isnan(ours)) << c[0] << ", " << c[1];
        else
            EXPECT_EQ(std::bit_cast<std::uint32_t>(ours), std::bit_cast<std::uint32_t>(library))
                << c[0] << ", " << c[1];
    }
    std::uint32_t state = 12345;
    for (int i = 0; i < 100000; ++i) {
        state = state * 1664525u + 1013904223u;
        const float x = std::bit_cast<float>(state & 0xff7fffffu);  // an even exponent: never inf or NaN
        state = state * 1664525u + 1013904223u;
        const float y = std::bit_cast<float>(state & 0xff7fffffu);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(morvel::detail::exactHypot(x, y)),
                  std::bit_cast<std::uint32_t>(std::hypot(x, y)))
            << x << ", " << y;
    }
}

TEST(PathFlattener, PolylinesPerSubPath) {
    Path dot;
    dot.startNewSubPath(3, 4);
    auto lines = PathFlattener::toPolylines(dot, {}, 0.2f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points, std::vector<P>{P(3, 4)});
    EXPECT_FALSE(lines[0].closed);

    Path rect;
    rect.addRectangle(0, 0, 10, 10);
    lines = PathFlattener::toPolylines(rect, {}, 0.2f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points, (std::vector<P>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_TRUE(lines[0].closed);

    Path explicitClose;
    explicitClose.startNewSubPath(0, 0);
    explicitClose.lineTo(10, 0);
    explicitClose.lineTo(10, 10);
    explicitClose.lineTo(0, 10);
    explicitClose.lineTo(0, 0);
    explicitClose.closeSubPath();
    explicitClose.startNewSubPath(50, 50);
    explicitClose.closeSubPath();
    lines = PathFlattener::toPolylines(explicitClose, AffineTransform::translation(1, 2), 0.2f);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points.size(), 4u);
    EXPECT_EQ(lines[0].points[0], P(1, 2));
    EXPECT_EQ(lines[1].points, std::vector<P>{P(51, 52)});
    EXPECT_TRUE(lines[1].closed);

    Path circle;
    circle.addEllipse(0, 0, 20, 20);
    const auto plain = PathFlattener::toPolylines(circle, {}, 0.2f);
    const auto scaled = PathFlattener::toPolylines(circle, AffineTransform::scale(2, 2), 0.2f);
    EXPECT_GT(scaled[0].points.size(), plain[0].points.size());
    // Every sample lies on the circle within the tolerance (the cubic's own error aside).
    for (const auto& p : plain[0].points)
        EXPECT_NEAR(std::hypot(p.x - 10, p.y - 10), 10.0f, 0.2f);
}

TEST(PathFlattener, FlattenedKeepsLinesAndRule) {
    Path p;
    p.startNewSubPath(0, 0);
    p.lineTo(5, 0);
    p.lineTo(5, 5);
    p.lineTo(0, 0);
    p.closeSubPath();
    p.startNewSubPath(9, 9);
    p.lineTo(10, 10);
    p.setUsingNonZeroWinding(false);
    const Path f = p.flattened(0.2f);
    EXPECT_FALSE(f.isUsingNonZeroWinding());
    expectElements(f, {move(0, 0), line(5, 0), line(5, 5), close(), move(9, 9), line(10, 10)});
    Path curve;
    curve.quadraticTo(50, 100, 100, 0);
    const Path fc = curve.flattened(0.25f);
    EXPECT_EQ(fc.size(), 16u);  // move + 15 lines
    EXPECT_EQ(fc.getCurrentPosition(), P(100, 0));
}

TEST(PathFlattener, RoundedCorners) {
    Path square;
    square.addRectangle(0, 0, 10, 10);
    EXPECT_TRUE(square.createPathWithRoundedCorners(0) == square);
    EXPECT_TRUE(square.createPathWithRoundedCorners(-1) == square);
    expectElements(square.createPathWithRoundedCorners(2),
                   {move(0, 2), quad(0, 0, 2, 0), line(8, 0), quad(10, 0, 10, 2), line(10, 8), quad(10, 10, 8, 10),
                    line(2, 10), quad(0, 10, 0, 8), close()});
    expectElements(square.createPathWithRoundedCorners(20),
                   {move(0, 5), quad(0, 0, 5, 0), line(5, 0), quad(10, 0, 10, 5), line(10, 5), quad(10, 10, 5, 10),
                    line(5, 10), quad(0, 10, 0, 5), close()});
    Path open;
    open.startNewSubPath(0, 0);
    open.lineTo(10, 0);
    open.lineTo(10, 10);
    expectElements(open.createPathWithRoundedCorners(1), {move(0, 0), line(9, 0), quad(10, 0, 10, 1), line(10, 10)});
    Path shortOne;
    shortOne.startNewSubPath(1, 1);
    shortOne.lineTo(2, 2);
    shortOne.closeSubPath();
    expectElements(shortOne.createPathWithRoundedCorners(1), {move(1, 1), line(2, 2)});
}
