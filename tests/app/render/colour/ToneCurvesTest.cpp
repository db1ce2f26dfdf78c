// Tone curves: the flat form, the identity test, the monotone cubic and its tables.
#include "app/render/colour/ToneCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace ardel {
namespace {

using Points = std::vector<CurvePoint>;

// Drives CurveSet through its flat float form and back, then judges evalCurve and curveTables. In
// that form four curves stand one after another, each a point count followed by its x, y pairs,
// master first and blue last. The table test expects curveTables to equal two nested evalCurve
// calls exactly, so evaluation itself is judged by the tests that sample evalCurve directly.
TEST(ToneCurves, IdentityRoundTripsAndTablesHoldTheLevels) {
    const CurveSet identity = CurveSet::identity();
    const std::vector<float> data = identity.toData();
    EXPECT_EQ(data, (std::vector<float>{2, 0, 0, 1, 1, 2, 0, 0, 1, 1, 2, 0, 0, 1, 1, 2, 0, 0, 1, 1}));
    EXPECT_EQ(CurveSet::fromData(data), identity);
    const CurveTables tables = curveTables(identity);
    // The entries are three runs of 256 levels: entry 300 is level 44 of the second run, 44 / 255.
    for (int i = 0; i < 768; ++i)
        EXPECT_FLOAT_EQ(tables[std::size_t(i)], float(i % 256) / 255) << i;
}

TEST(ToneCurves, MalformedDataReadsAsTheIdentity) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // A well-formed curve that is not the identity, so keeping it after the second curve fails
    // would show: bad data has to discard the whole set.
    const std::vector<float> twoPoints = {2, 0, 0.1f, 1, 0.9f};
    const auto withSecond = [&](std::vector<float> second) {
        std::vector<float> d = twoPoints;
        d.insert(d.end(), second.begin(), second.end());
        return d;
    };
    // Counts need vetting as floats, since C++ leaves the conversion of NaN, infinity or an
    // out-of-range value to an integer undefined.
    const struct {
        const char* name;
        std::vector<float> data;
    } cases[] = {
        {"empty", {}},
        {"one curve only", twoPoints},
        {"second curve short of data", withSecond({3, 0, 0, 0.5f, 0.5f, 1})},
        {"a count of one point", withSecond({1.0f, 0.5f, 0.5f})},
        {"a count of NaN", withSecond({nan, 0, 0, 1, 1})},
        {"a count of infinity", withSecond({inf, 0, 0, 1, 1})},
        {"a count beyond any data", withSecond({3e9f, 0, 0, 1, 1})},
        {"a negative count", withSecond({-2, 0, 0, 1, 1})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurveSet::fromData(c.data), CurveSet::identity()) << c.name;
}

TEST(ToneCurves, ReadingTruncatesTheCountClampsAndSorts) {
    // The first count 2.9 reads as 2; its points clamp to (0.7, 1) and (0, 0.2) and then swap
    // places by x. In the last curve the NaN becomes 0, both points at x = 0.5 survive, and the
    // trailing 99 is ignored.
    const std::vector<float> data = {
        2.9f, 0.7f, 1.4f, -0.5f, 0.2f, 2, 0, 0, 1,    1,
        2,    0,    0,    1,     1,    3, 1, 1, 0.5f, std::numeric_limits<float>::quiet_NaN(),
        0.5f, 0.1f, 99};
    const CurveSet set = CurveSet::fromData(data);
    EXPECT_EQ(set.master, (Points{{0, 0.2f}, {0.7f, 1}}));
    EXPECT_EQ(set.blue, (Points{{0.5f, 0}, {0.5f, 0.1f}, {1, 1}}));
}

TEST(ToneCurves, IdentityTestAllowsATenThousandth) {
    CurveSet set = CurveSet::identity();
    set.red = {{0, 0}, {0.5f, 0.5f}, {1, 1}};
    EXPECT_TRUE(set.isIdentity());
    set.red[1].y = 0.50009f;
    EXPECT_TRUE(set.isIdentity());
    set.red[1].y = 0.5002f;
    EXPECT_FALSE(set.isIdentity());
    // An empty curve counts as the identity too, once red is back on the diagonal.
    set.green.clear();
    set.red[1].y = 0.5f;
    EXPECT_TRUE(set.isIdentity());
}

TEST(ToneCurves, EvaluationEdges) {
    // Without points x passes through unclamped; a single point makes the curve constant, and
    // outside the end points the nearest end value holds.
    EXPECT_EQ(evalCurve({}, 1.7f), 1.7f);
    EXPECT_EQ(evalCurve(Points{{0.3f, 0.6f}}, 0.9f), 0.6f);
    const Points lifted = {{0.2f, 0.3f}, {0.8f, 0.7f}};
    EXPECT_EQ(evalCurve(lifted, 0.1f), 0.3f);
    EXPECT_EQ(evalCurve(lifted, 0.95f), 0.7f);
    // A local peak gets a flat tangent: no overshoot above 1.
    const Points peak = {{0, 0}, {0.5f, 1}, {1, 0}};
    for (int i = 0; i <= 1000; ++i)
        EXPECT_LE(evalCurve(peak, float(i) / 1000), 1.0f);
    EXPECT_FLOAT_EQ(evalCurve(peak, 0.5f), 1);
    // Equal x values neither divide by zero nor leave 0 .. 1.
    const float y = evalCurve(Points{{0, 0}, {0.5f, 0.2f}, {0.5f, 0.9f}, {1, 1}}, 0.5f);
    // Written as one positive condition so that NaN fails it.
    EXPECT_TRUE(y >= 0 && y <= 1);
}

TEST(ToneCurves, MonotonePointsGiveMonotoneCurves) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int trial = 0; trial < 200; ++trial) {
        Points points(2 + rng() % 7);
        for (auto& p : points)
            p = {unit(rng), unit(rng)};
        std::vector<float> ys;
        for (const auto& p : points)
            ys.push_back(p.y);
        std::sort(points.begin(), points.end());
        // Sorting the heights apart from the points and dealing them back makes both coordinates
        // rise: (0.2, 0.9), (0.6, 0.1) becomes (0.2, 0.1), (0.6, 0.9).
        std::sort(ys.begin(), ys.end());
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i].y = ys[i];
        float previous = -1;
        for (int i = 0; i <= 4000; ++i) {
            const float y = evalCurve(points, float(i) / 4000);
            ASSERT_GE(y, 0.0f);
            ASSERT_LE(y, 1.0f);
            // The slack of 1e-6 is for float rounding between neighbouring samples.
            ASSERT_GE(y, previous - 1e-6f) << trial << " at " << i;
            previous = y;
        }
    }
    const Points bend = {{0, 0}, {0.5f, 0.8f}, {1, 1}};
    for (int i = 1; i <= 255; ++i)
        EXPECT_GE(evalCurve(bend, float(i) / 255), evalCurve(bend, float(i - 1) / 255));
}

TEST(ToneCurves, TablesApplyTheChannelCurveFirst) {
    CurveSet set = CurveSet::identity();
    // The order shows in green: near x = 0.5 the inverted channel gives 0.5 and master then 0.25,
    // while master first would end near 0.75.
    set.master = {{0, 0}, {0.5f, 0.25f}, {1, 1}};
    set.green = {{0, 1}, {1, 0}};
    const CurveTables tables = curveTables(set);
    for (int i = 0; i < 256; ++i) {
        const float x = float(i) / 255;
        EXPECT_EQ(tables[std::size_t(i)], evalCurve(set.master, evalCurve(set.red, x)));
        EXPECT_EQ(tables[256 + std::size_t(i)], evalCurve(set.master, evalCurve(set.green, x)));
    }
}

}  // namespace
}  // namespace ardel
