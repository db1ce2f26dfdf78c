#pragma once
// The pixels an outline's fill covers at least half, read from the rasteriser's coverage
// spans row by row, without painting an image: what a window's shape or a hit mask needs.
#include <functional>
#include <vector>

#include "framework/graphics/geometry/AffineTransform.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/paths/Path.h"

namespace morvel {

// Columns [from, to) of one pixel row.
struct PixelRun {
    int from = 0, to = 0;
    bool operator==(const PixelRun&) const = default;
};

// visit(y, runs) for every row y of area, top to bottom; runs are left to right, apart, and
// hold the pixels whose coverage byte is at least 128 when Graphics::fillPath(path, transform)
// paints a target whose clip is area (the same rasteriser, winding rule and tolerance). visit
// must not fill paths on the calling thread (the rasteriser is walking).
using HalfCoveredRowVisitor = std::function<void(int y, const std::vector<PixelRun>& runs)>;
void forEachHalfCoveredRow(const Path& path, const AffineTransform& transform, const Rectangle<int>& area,
                           const HalfCoveredRowVisitor& visit);

}  // namespace morvel
