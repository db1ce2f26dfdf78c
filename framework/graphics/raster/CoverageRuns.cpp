#include "framework/graphics/raster/CoverageRuns.h"

#include "framework/graphics/raster/internal/Rasterizer.h"

namespace morvel {

namespace {

void addRun(std::vector<PixelRun>& runs, int from, int to) {
    if (!runs.empty() && runs.back().to == from)
        runs.back().to = to;
    else
        runs.push_back({from, to});
}

}  // namespace

void forEachHalfCoveredRow(const Path& path, const AffineTransform& transform, const Rectangle<int>& area,
                           const HalfCoveredRowVisitor& visit) {
    if (area.isEmpty())
        return;
    std::vector<PixelRun> runs;
    int row = area.y;
    const auto finishRowsBefore = [&](int y) {
        for (; row < y; ++row) {
            visit(row, runs);
            runs.clear();
        }
    };
    if (!path.getElements().empty()) {
        Rasterizer& rasterizer = Rasterizer::getThreadInstance();
        rasterizer.reset(area);
        rasterizer.addPath(path, transform, Rasterizer::kFillTolerance);
        rasterizer.walkSpans(rasterizer.getBounds(), path.isUsingNonZeroWinding(),
                             [&](int x, int y, int length, const std::uint8_t* cover) {
                                 finishRowsBefore(y);
                                 if (cover == nullptr) {
                                     addRun(runs, x, x + length);
                                     return;
                                 }
                                 for (int i = 0; i < length;) {
                                     while (i < length && cover[i] < 128)
                                         ++i;
                                     const int start = i;
                                     while (i < length && cover[i] >= 128)
                                         ++i;
                                     if (i > start)
                                         addRun(runs, x + start, x + i);
                                 }
                             });
    }
    finishRowsBefore(area.getBottom());
}

}  // namespace morvel
