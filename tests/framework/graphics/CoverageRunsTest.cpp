// The half-covered runs of an outline against the image they stand for: each outline filled
// white into a cleared ARGB image by Graphics::fillPath and its alpha scanned for pixels of at
// least 128, row by row. The runs must be exactly those, for every row of the area.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/graphics/raster/CoverageRuns.h"
#include "framework/graphics/raster/Graphics.h"

using namespace morvel;

namespace {

using Rows = std::vector<std::vector<PixelRun>>;

Rows maskScan(const Path& path, const AffineTransform& transform, int width, int height) {
    Image mask(Image::ARGB, width, height, true);
    {
        Graphics g(mask);
        g.setColour(Colour(0xffffffffu));
        g.fillPath(path, transform);
    }
    Rows rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            while (x < width && mask.getPixelAt(x, y).getAlpha() < 128)
                ++x;
            const int start = x;
            while (x < width && mask.getPixelAt(x, y).getAlpha() >= 128)
                ++x;
            if (x > start)
                rows[std::size_t(y)].push_back({start, x});
        }
    }
    return rows;
}

Rows coverageRuns(const Path& path, const AffineTransform& transform, int width, int height) {
    Rows rows;
    forEachHalfCoveredRow(path, transform, {0, 0, width, height}, [&](int y, const std::vector<PixelRun>& runs) {
        EXPECT_EQ(y, int(rows.size())) << "rows are visited once each, top to bottom";
        rows.push_back(runs);
    });
    return rows;
}

Path card(float width, float height) {
    Path p;
    p.addRoundedRectangle(12.0f, 12.0f, width - 24.0f, height - 24.0f, 22.0f, 22.0f);
    return p;
}

// A rounded frame around an ellipse drawn the same way round: a hole only under even-odd.
Path ring(bool nonZero, bool innerReversed) {
    Path p;
    p.addRoundedRectangle(4.5f, 3.25f, 90.0f, 60.0f, 10.0f, 10.0f);
    Path inner;
    inner.addEllipse(25.0f, 15.0f, 50.0f, 36.0f);
    p.addPath(inner, innerReversed ? AffineTransform::scale(1.0f, -1.0f, 0.0f, 33.0f) : AffineTransform());
    p.setUsingNonZeroWinding(nonZero);
    return p;
}

Path star(bool nonZero) {
    Path p;
    p.addStar({40.3f, 38.7f}, 7, 12.0f, 36.0f, 0.3f);
    p.addPolygon({40.3f, 38.7f}, 5, 20.0f);
    p.setUsingNonZeroWinding(nonZero);
    return p;
}

Path ellipse(float x, float y, float w, float h) {
    Path p;
    p.addEllipse(x, y, w, h);
    return p;
}

struct Case {
    std::string name;
    std::function<Path()> outline;
    float scale;
    int logicalWidth, logicalHeight;
    std::size_t mostRunsInARow;  // shows the outline is the one meant (a hole gives two)
};

std::size_t mostRuns(const Rows& rows) {
    std::size_t most = 0;
    for (const auto& runs : rows)
        most = std::max(most, runs.size());
    return most;
}

}  // namespace

TEST(CoverageRuns, EqualTheHalfCoveredPixelsOfTheFilledImage) {
    const std::vector<Case> cases = {
        {"splash card", [] { return card(640, 420); }, 1.0f, 640, 420, 1},
        {"splash card at 1.25", [] { return card(640, 420); }, 1.25f, 640, 420, 1},
        {"splash card at 1.5", [] { return card(640, 420); }, 1.5f, 640, 420, 1},
        {"ellipse", [] { return ellipse(3.3f, 2.7f, 90.1f, 61.4f); }, 1.0f, 101, 77, 1},
        {"ellipse at 1.25", [] { return ellipse(3.3f, 2.7f, 90.1f, 61.4f); }, 1.25f, 101, 77, 1},
        {"hole, even-odd", [] { return ring(false, false); }, 1.0f, 100, 70, 2},
        {"no hole, non-zero", [] { return ring(true, false); }, 1.0f, 100, 70, 1},
        {"hole, non-zero reversed", [] { return ring(true, true); }, 1.5f, 100, 70, 2},
        {"star, even-odd", [] { return star(false); }, 1.25f, 80, 80, 4},
        {"star, non-zero", [] { return star(true); }, 1.25f, 80, 80, 3},
        {"partly outside", [] { return ellipse(-30.5f, -12.25f, 80.0f, 140.0f); }, 1.5f, 60, 50, 1},
        {"outside", [] { return ellipse(70.0f, 10.0f, 20.0f, 20.0f); }, 1.0f, 60, 50, 0},
        {"empty path", [] { return Path(); }, 1.0f, 40, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = int(std::ceil(float(c.logicalWidth) * c.scale));
        const int height = int(std::ceil(float(c.logicalHeight) * c.scale));
        const Path path = c.outline();
        const AffineTransform transform = AffineTransform::scale(c.scale, c.scale);
        const Rows expected = maskScan(path, transform, width, height);
        ASSERT_EQ(expected.size(), std::size_t(height));
        EXPECT_EQ(mostRuns(expected), c.mostRunsInARow);
        EXPECT_EQ(coverageRuns(path, transform, width, height), expected);
    }
}

TEST(CoverageRuns, VisitTheRowsOfTheAreaInDeviceCoordinates) {
    // An area away from the origin: rows and columns stay device ones, nothing outside it.
    Path square;
    square.addRectangle(0.0f, 0.0f, 20.0f, 20.0f);
    std::vector<int> ys;
    std::vector<std::vector<PixelRun>> rows;
    forEachHalfCoveredRow(square, AffineTransform(), {15, 10, 10, 4}, [&](int y, const std::vector<PixelRun>& runs) {
        ys.push_back(y);
        rows.push_back(runs);
    });
    EXPECT_EQ(ys, (std::vector<int>{10, 11, 12, 13}));
    for (const auto& runs : rows)
        EXPECT_EQ(runs, (std::vector<PixelRun>{{15, 20}}));
    forEachHalfCoveredRow(square, AffineTransform(), {0, 0, 0, 5},
                          [](int, const std::vector<PixelRun>&) { ADD_FAILURE() << "an empty area has no rows"; });
}
