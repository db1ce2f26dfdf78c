// The path rasteriser: exact coverage of simple shapes, winding rules, ignored edges, edges
// outside the area, and random self-intersecting polygons against exact areas from shapely.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/raster/internal/Rasterizer.h"
#include "tests/support/TestSupport.h"

using morvel::AffineTransform;
using morvel::Path;
using morvel::Rasterizer;
using morvel::Rectangle;

namespace {

// Coverage bytes of an area, row after row, as the renderer's coverage walk produces them.
std::vector<int> rasterise(Rasterizer& r, const Rectangle<int>& area, bool nonZero) {
    std::vector<int> out(std::size_t(area.width * area.height), 0);
    const Rectangle<int> bounds = r.getBounds();
    r.walkSpans(bounds, nonZero, [&](int x, int y, int length, const std::uint8_t* cover) {
        for (int i = 0; i < length; ++i)
            out[std::size_t((y - area.y) * area.width + x + i - area.x)] = cover != nullptr ? cover[i] : 255;
    });
    return out;
}

std::vector<int> rasterise(const Path& path, const Rectangle<int>& area, bool nonZero = true) {
    Rasterizer r;
    r.reset(area);
    r.addPath(path, AffineTransform(), 0.2f);
    return rasterise(r, area, nonZero);
}

Path square(float x0, float y0, float x1, float y1, bool clockwise = true) {
    Path p;
    p.startNewSubPath(x0, y0);
    if (clockwise) {
        p.lineTo(x1, y0);
        p.lineTo(x1, y1);
        p.lineTo(x0, y1);
    } else {
        p.lineTo(x0, y1);
        p.lineTo(x1, y1);
        p.lineTo(x1, y0);
    }
    p.closeSubPath();
    return p;
}

std::vector<int> grid(std::initializer_list<int> values) {
    return values;
}

}  // namespace

TEST(RasterizerCoverage, SimpleShapesAreExact) {
    EXPECT_EQ(rasterise(square(0, 0, 1, 1), {0, 0, 3, 3}), grid({255, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rasterise(square(0.5f, 0, 1.5f, 1), {0, 0, 3, 1}), grid({128, 128, 0}));
    // A square cut corner to corner: the pixel gets half, its neighbours nothing.
    Path triangle;
    triangle.addTriangle({1, 1}, {2, 1}, {1, 2});
    EXPECT_EQ(rasterise(triangle, {0, 0, 3, 3}), grid({0, 0, 0, 0, 128, 0, 0, 0, 0}));
    // A triangle across two pixels: areas 1/8 + 3/8 on the first row.
    Path wide;
    wide.addTriangle({0, 0}, {2, 0}, {0, 1});
    EXPECT_EQ(rasterise(wide, {0, 0, 2, 1}), grid({191, 64}));
}

TEST(RasterizerCoverage, WindingRules) {
    struct Case {
        bool sameDirection, nonZero;
        int inner;
    } cases[] = {{true, true, 255}, {true, false, 0}, {false, true, 0}, {false, false, 0}};
    for (const auto& c : cases) {
        Path p = square(0, 0, 4, 4);
        p.addPath(square(1, 1, 3, 3, c.sameDirection));
        const auto cover = rasterise(p, {0, 0, 4, 4}, c.nonZero);
        EXPECT_EQ(cover[5], c.inner) << c.sameDirection << c.nonZero;
        EXPECT_EQ(cover[0], 255);
    }
}

TEST(RasterizerEdges, IgnoredLinesChangeNothing) {
    Rasterizer r;
    r.reset({0, 0, 10, 10});
    const float nan = std::nanf("");
    r.addLine(nan, 0, 5, 5);
    r.addLine(0, nan, 5, 5);
    r.addLine(1, 3, 8, 3);    // horizontal
    r.addLine(1, -5, 2, 0);   // wholly above
    r.addLine(1, 10, 2, 20);  // wholly below
    r.addLine(std::numeric_limits<float>::infinity(), 1, 2, 2);
    EXPECT_FALSE(r.hasEdges());
    EXPECT_TRUE(r.getBounds().isEmpty());
    Path flat;
    flat.startNewSubPath(1, 2);
    flat.lineTo(6, 2);
    flat.lineTo(3, 2);
    r.addPath(flat, AffineTransform(), 0.2f);
    EXPECT_TRUE(r.getBounds().isEmpty());
}

TEST(RasterizerEdges, OutlinesBeyondTheArea) {
    // Partly above the top row: the rows inside are shaded as if the clip were not there.
    Path tall;
    tall.addTriangle({0, -8}, {4, 4}, {0, 4});
    const auto clipped = rasterise(tall, {0, 0, 4, 4});
    const auto whole = rasterise(tall, {0, -8, 4, 12});
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(clipped[std::size_t(i)], whole[std::size_t(32 + i)]) << i;
    // Left of the area: its left pixels are fully covered.
    const auto left = rasterise(square(-50, 0.5f, 2.5f, 1.5f), {0, 0, 4, 2});
    EXPECT_EQ(left[0], 128);
    EXPECT_EQ(left[1], 128);
    EXPECT_EQ(left[2], 64);
    EXPECT_EQ(left[3], 0);
}

// Edges that cross an area side inside one row: only the part inside spreads over columns.
// The old rule spread a slanted edge from x = −4 to x = 4 as if it ran from 0 to 4.
TEST(RasterizerEdges, RowSegmentsAreSplitAtTheSides) {
    struct Case {
        float x0, x1;  // the edge's x at the row's top and bottom; the shape lies right of it
    };
    // Each pixel of a 4 × 1 area holds the area right of x(y) = x0 + (x1 − x0) y; the shape ends
    // at x = 8, right of the area.
    const Case cases[] = {{-4, 4}, {6, -2}, {2, 6}, {-3, 3}, {-20, 30}};
    for (const auto& c : cases) {
        Path p;
        p.startNewSubPath(c.x0, 0);
        p.lineTo(8, 0);
        p.lineTo(8, 1);
        p.lineTo(c.x1, 1);
        p.closeSubPath();
        const auto cover = rasterise(p, {0, 0, 4, 1});
        // Reference by fine numeric integration of the covered area of each pixel.
        for (int k = 0; k < 4; ++k) {
            double area = 0;
            const int steps = 4000;
            for (int s = 0; s < steps; ++s) {
                const double y = (s + 0.5) / steps;
                const double edge = c.x0 + (c.x1 - c.x0) * y;
                area += std::clamp(k + 1 - edge, 0.0, 1.0) / steps;
            }
            EXPECT_NEAR(cover[std::size_t(k)], area * 255, 1.0) << c.x0 << " " << c.x1 << " pixel " << k;
        }
    }
}

// Random polygons (self-intersecting, either direction, reaching past every side) under both
// rules. shapely nodes each outline into faces, finds every face's winding number and gives
// the exact area of the filled faces in each pixel. Where a pixel holds faces of more than two
// winding numbers, or two that are not neighbours, a signed-area rasteriser cannot be exact
// by its nature (it sums winding × area); those pixels are left out, and they are few.
// Random polygons against exact areas; the tall area is walked in several bands of rows, which
// the polygons' long edges cross.
TEST(RasterizerExact, RandomPolygonsMatchShapely) {
    struct Case {
        Rectangle<int> area;
        float xLow, xHigh, yLow, yHigh;
    };
    const Case cases[] = {{{3, 2, 29, 25}, -14.0f, 46.0f, -12.0f, 40.0f},
                          {{1, 5, 23, 230}, -9.0f, 33.0f, -20.0f, 260.0f}};
    for (const Case& c : cases) {
        std::mt19937 rng(20240611);
        std::uniform_real_distribution<float> xs(c.xLow, c.xHigh), ys(c.yLow, c.yHigh);
        const Rectangle<int> area = c.area;
        std::ostringstream input;
        input.precision(9);  // floats read back exactly
        std::vector<std::vector<int>> ours;
        const int polygons = 16;
        for (int i = 0; i < polygons; ++i) {
            const bool nonZero = i % 2 == 0;
            const int points = 4 + i % 6;
            Path p;
            p.setUsingNonZeroWinding(nonZero);
            input << (nonZero ? 1 : 0) << " " << points;
            for (int k = 0; k < points; ++k) {
                const float x = xs(rng), y = ys(rng);
                if (k == 0)
                    p.startNewSubPath(x, y);
                else
                    p.lineTo(x, y);
                input << " " << x << " " << y;
            }
            p.closeSubPath();
            input << "\n";
            ours.push_back(rasterise(p, area, nonZero));
        }
        const auto result = ardel::test::runPythonScript(
            "framework/graphics/shapely_coverage.py",
            {std::to_string(area.x), std::to_string(area.y), std::to_string(area.width), std::to_string(area.height)},
            input.str());
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::istringstream out(result.output);
        int compared = 0, skipped = 0;
        for (int i = 0; i < polygons; ++i) {
            for (std::size_t k = 0; k < ours[std::size_t(i)].size(); ++k) {
                std::string token;
                ASSERT_TRUE(out >> token) << "polygon " << i;
                if (token == "-") {
                    ++skipped;
                    continue;
                }
                ++compared;
                const double exact = std::stod(token) * 255.0;
                ASSERT_NEAR(ours[std::size_t(i)][k], exact, 1.0)
                    << "area height " << area.height << ", polygon " << i << " pixel " << k % std::size_t(area.width)
                    << ", " << k / std::size_t(area.width);
            }
        }
        EXPECT_GT(compared, 20 * skipped) << area.height;
    }
}

// A wide area, whose rows are walked by blocks of cells: squares far apart along the row, one
// long enough to cross many blocks, and a square cancelled by its reverse ahead of them in the
// same block (cells touched, all zero). Walked twice with one instance, the second time after
// other shapes, so cells left non-zero by the first walk would show.
TEST(RasterizerCoverage, WideRowsSkipOnlyEmptyCells) {
    struct Span {
        float x0, x1;
    };
    const std::vector<Span> squares = {{1500.25f, 1504.75f}, {200.25f, 900.75f}, {2990.5f, 2999.0f}, {7.5f, 8.0f}};
    const Rectangle<int> area{0, 0, 3000, 4};
    Rasterizer r;
    for (int pass = 0; pass < 2; ++pass) {
        r.reset(area);
        Path p;
        p.addPath(square(100.25f, 1.0f, 104.75f, 3.0f));
        p.addPath(square(100.25f, 1.0f, 104.75f, 3.0f, false));
        p.addPath(square(1510.25f, 1.0f, 1530.75f, 3.0f));  // the cancelling pair's block neighbour
        for (const Span& s : squares)
            p.addPath(square(s.x0, 1.0f, s.x1, 3.0f));
        if (pass == 1)
            p.addPath(square(2500.5f, 0.5f, 2600.5f, 3.5f));
        r.addPath(p, AffineTransform(), 0.2f);
        const std::vector<int> got = rasterise(r, area, true);
        std::vector<Span> all = squares;
        all.push_back({1510.25f, 1530.75f});
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x) {
                double cover = 0.0;
                const double rowPart = y >= 1 && y < 3 ? 1.0 : 0.0;
                for (const Span& s : all)
                    cover += rowPart * std::max(0.0, std::min<double>(s.x1, x + 1) - std::max<double>(s.x0, x));
                if (pass == 1 && x >= 2500 && x <= 2600)
                    cover += (y == 0 || y == 3 ? 0.5 : 1.0) *
                             std::max(0.0, std::min(2600.5, x + 1.0) - std::max(2500.5, double(x)));
                ASSERT_NEAR(got[std::size_t(y * area.width + x)], std::min(cover, 1.0) * 255.0, 1.0)
                    << "pass " << pass << " pixel " << x << ", " << y;
            }
    }
}
