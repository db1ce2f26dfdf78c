#include "framework/graphics/raster/internal/Rasterizer.h"

#include <climits>
#include <new>

#include "framework/graphics/paths/PathFlattener.h"
#include "framework/graphics/raster/internal/RenderMath.h"

namespace morvel {

namespace {

constexpr std::size_t kFirstEdgeCapacity = 256;

// int(std::ceil(v)) for 0 ≤ v < 2^31, without the library's general rounding sequence.
inline int ceilOfNonNegative(float v) {
    const int t = int(v);
    return float(t) < v ? t + 1 : t;
}

// Where one row's cells may be non-zero: the row's extents and its blocks of 2^shift cells.
struct RowMarks {
    std::int32_t* extent;
    std::uint64_t* blocks;
    int shift;

    void mark(int c0, int c1) {
        extent[0] = std::min(extent[0], c0);
        extent[1] = std::max(extent[1], c1);
        *blocks |= (~0ull >> (63 - (c1 >> shift))) & (~0ull << (c0 >> shift));
    }
    void nextRow() {
        extent += 2;
        ++blocks;
    }
};

// Adds the areas of a row segment that lies within [0, W] in x: it spans M … N (M ≤ N) and
// carries the signed height s. The amounts added sum to s.
inline void addInnerSegment(float* row, RowMarks& marks, float m, float n, float s) {
    const int c0 = int(m);
    const int c1 = ceilOfNonNegative(n);
    if (c0 + 1 >= c1) {
        const float p = (m + n) * 0.5f - float(c0);
        row[c0] += s * (1.0f - p);
        row[c0 + 1] += s * p;
        marks.mark(c0, c0 + 1);
        return;
    }
    const float r = 1.0f / (n - m);
    const float fm = m - float(c0);
    const float a0 = (1.0f - fm) * (1.0f - fm) * r * 0.5f;
    row[c0] += s * a0;
    float q = a0;
    if (c1 != c0 + 2) {
        const float second = r * (1.5f - fm);
        row[c0 + 1] += s * (second - a0);
        const float sr = s * r;
        float* cell = row + c0 + 2;
        float* const end = row + c1 - 1;
        for (; cell + 4 <= end; cell += 4) {
            cell[0] += sr;
            cell[1] += sr;
            cell[2] += sr;
            cell[3] += sr;
        }
        for (; cell < end; ++cell)
            *cell += sr;
        q = second + float(c1 - c0 - 3) * r;
    }
    const float tail = n - float(c1 - 1);
    const float v = tail * tail * r * 0.5f;
    row[c1 - 1] += s * (1.0f - q - v);
    row[c1] += s * v;
    marks.mark(c0, c1);
}

// One row segment from x = xa to x = xb with signed height s, in an area of width w. The
// parts left of 0 and right of w are cut off first: the left part's height goes to cell 0
// (it covers every pixel of the row), the right part's to cell w (it covers none), so the
// inner part alone is spread over the columns it crosses.
__attribute__((always_inline)) inline void addRowSegment(float* row, RowMarks& marks, float xa, float xb, float s,
                                                         int w) {
    const float lo = std::min(xa, xb), hi = std::max(xa, xb);
    const float width = float(w);
    if (hi <= 0.0f) {
        row[0] += s;
        marks.mark(0, 0);
        return;
    }
    if (lo >= width) {
        row[w] += s;
        marks.mark(w, w);
        return;
    }
    if (lo >= 0.0f && hi <= width) {
        addInnerSegment(row, marks, lo, hi, s);
        return;
    }
    const float span = hi - lo;
    const float leftPart = lo < 0.0f ? std::min(-lo / span, 1.0f) : 0.0f;
    const float rightPart = hi > width ? std::min((hi - width) / span, 1.0f) : 0.0f;
    const float sLeft = s * leftPart, sRight = s * rightPart;
    if (lo < 0.0f) {
        row[0] += sLeft;
        marks.mark(0, 0);
    }
    if (hi > width) {
        row[w] += sRight;
        marks.mark(w, w);
    }
    const float m = std::max(lo, 0.0f), n = std::min(hi, width);
    if (n > m)
        addInnerSegment(row, marks, m, n, s - sLeft - sRight);
}

// One edge's signed areas in rows [bandBegin, bandEnd) of the area (device y originY at its
// top, column 0 at device x originX), added to the band's cells of stride width + 2 and to its
// rows' extents; the band's buffers start with its first row. Every row gets exactly what a walk
// of the whole edge gives it: each row's exit x is worked out from the edge's own end. Inlined
// into prepareBand's loop: the area's figures are worked out once, not per edge.
__attribute__((always_inline)) inline void accumulateEdge(float* cells, std::int32_t* extents, std::uint64_t* blocks,
                                                          int shift, const Rasterizer::Edge& e, float originX,
                                                          float originY, int width, int height, int bandBegin,
                                                          int bandEnd) {
    const float ya = e.y0 - originY, yb = e.y1 - originY;
    const float xa = e.x0 - originX, xb = e.x1 - originX;
    const bool down = ya <= yb;
    const float direction = down ? 1.0f : -1.0f;
    const float top = down ? ya : yb, bottom = down ? yb : ya;
    const float xTop = down ? xa : xb, xBottom = down ? xb : xa;
    if (!(bottom > top))
        return;
    const float f = std::max(top, 0.0f), g = std::min(bottom, float(height));
    if (!(f < g))
        return;
    const int edgeFirstRow = int(f), edgeEndRow = ceilOfNonNegative(g);
    const int firstRow = std::max(edgeFirstRow, bandBegin), endRow = std::min(edgeEndRow, bandEnd);
    if (firstRow >= endRow)
        return;
    const std::size_t stride = std::size_t(width) + 2;
    const std::size_t bandRow = std::size_t(firstRow - bandBegin);
    float* row = cells + stride * bandRow;
    RowMarks marks{extents + bandRow * 2, blocks + bandRow, shift};
    // Most edges of flattened curves lie within one row and the area's height: they run from
    // end to end, and need no slope.
    if (edgeEndRow == edgeFirstRow + 1 && !(top < 0.0f) && !(bottom > float(height))) {
        addRowSegment(row, marks, xTop, xBottom, direction * (bottom - top), width);
        return;
    }
    if (xTop == xBottom && xTop > 0.0f && xTop < float(width)) {
        // A vertical edge inside the area: in every row the segment is one point, shared out
        // between the same two cells as addInnerSegment does.
        const int c = int(xTop);
        const float p = (xTop + xTop) * 0.5f - float(c);
        const float q = 1.0f - p;
        for (int r = firstRow; r < endRow; ++r, row += stride, marks.nextRow()) {
            const float rowTop = std::max(f, float(r)), rowBottom = std::min(g, float(r + 1));
            const float s = direction * (rowBottom - rowTop);
            row[c] += s * q;
            row[c + 1] += s * p;
            marks.mark(c, c + 1);
        }
        return;
    }
    const float slope = (xBottom - xTop) / (bottom - top);
    // Entering a later band, the x the row above left off at.
    float x = firstRow > edgeFirstRow ? xTop + (float(firstRow) - top) * slope
              : top < 0.0f            ? xTop + (-top) * slope
                                      : xTop;
    for (int r = firstRow; r < endRow; ++r, row += stride, marks.nextRow()) {
        const float rowTop = std::max(f, float(r)), rowBottom = std::min(g, float(r + 1));
        const float dy = rowBottom - rowTop;
        // The exit x from the edge's own end, so long edges do not drift.
        const float next = rowBottom >= bottom ? xBottom : xTop + (rowBottom - top) * slope;
        addRowSegment(row, marks, x, next, direction * dy, width);
        x = next;
    }
}

}  // namespace

Rasterizer& Rasterizer::getThreadInstance() {
    thread_local Rasterizer instance;
    return instance;
}

void Rasterizer::reset(const Rectangle<int>& clip) {
    clip_ = clip;
    edgeCount_ = 0;
    hasBounds_ = false;
}

void Rasterizer::addLine(float x0, float y0, float x1, float y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || y0 == y1)
        return;
    const double top = clip_.y, bottom = double(clip_.y) + clip_.height;
    if (double(std::max(y0, y1)) <= top || double(std::min(y0, y1)) >= bottom)
        return;
    if (edgeCount_ == edges_.size())
        edges_.resize(edges_.empty() ? kFirstEdgeCapacity : edges_.size() * 2);
    edges_[edgeCount_++] = {x0, y0, x1, y1};
    if (!hasBounds_) {
        minX_ = std::min(x0, x1);
        maxX_ = std::max(x0, x1);
        minY_ = std::min(y0, y1);
        maxY_ = std::max(y0, y1);
        hasBounds_ = true;
    } else {
        minX_ = std::min({minX_, x0, x1});
        maxX_ = std::max({maxX_, x0, x1});
        minY_ = std::min({minY_, y0, y1});
        maxY_ = std::max({maxY_, y0, y1});
    }
}

void Rasterizer::addPath(const Path& path, const AffineTransform& t, float tolerance) {
    Point<float> start, current;
    bool open = false;
    auto lineTo = [&](Point<float> p) {
        addLine(current.x, current.y, p.x, p.y);
        current = p;
    };
    auto closeOpen = [&] {
        if (open && !(current == start))
            addLine(current.x, current.y, start.x, start.y);
        current = start;
        open = false;
    };
    for (const auto& e : path.getElements()) {
        switch (e.kind) {
            case Path::Element::move:
                closeOpen();
                start = current = t.transformPoint(e.points[0]);
                open = true;
                break;
            case Path::Element::line:
                lineTo(t.transformPoint(e.points[0]));
                open = true;
                break;
            case Path::Element::quadratic: {
                const Point<float> c = t.transformPoint(e.points[0]), p = t.transformPoint(e.points[1]);
                const int n = detail::quadSegments(current, c, p, tolerance);
                detail::sampleQuadratic(current, c, p, n, lineTo);
                open = true;
                break;
            }
            case Path::Element::cubic: {
                const Point<float> c1 = t.transformPoint(e.points[0]), c2 = t.transformPoint(e.points[1]);
                const Point<float> p = t.transformPoint(e.points[2]);
                const int n = detail::cubicSegments(current, c1, c2, p, tolerance);
                const Point<float> p0 = current;
                detail::sampleCubic(p0, c1, c2, p, n, lineTo);
                open = true;
                break;
            }
            case Path::Element::close:
                closeOpen();
                break;
        }
    }
    closeOpen();
}

Rectangle<int> Rasterizer::getBounds() const {
    if (edgeCount_ == 0 || !hasBounds_)
        return {};
    const double clipRight = double(clip_.x) + clip_.width, clipBottom = double(clip_.y) + clip_.height;
    const double left = std::max<double>(clip_.x, std::floor(double(minX_)));
    const double top = std::max<double>(clip_.y, std::floor(double(minY_)));
    const double right = std::min(clipRight, std::ceil(double(maxX_)) + 1.0);
    const double bottom = std::min(clipBottom, std::ceil(double(maxY_)));
    if (!(left < right && top < bottom))
        return {};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

std::size_t Rasterizer::prepareBand(const Rectangle<int>& area, int bandBegin, int bandRows) {
    const std::size_t width = std::size_t(std::max(area.width, 0));
    const std::size_t rows = std::size_t(std::max(bandRows, 0));
    const std::size_t stride = width + 2;
    if (cellCapacity_ < stride * rows) {
        // The cells are all zero between bands, so the old ones need no copy, and calloc's
        // fresh pages are zero without a pass over them. The headroom takes the slightly wider
        // areas that often follow (the rings of a shadow) without another allocation; pages
        // never touched cost nothing.
        const std::size_t capacity = std::max(stride * rows + stride * rows / 4, cellCapacity_ * 2);
        cells_.reset();
        cellCapacity_ = 0;
        cells_.reset(static_cast<float*>(std::calloc(capacity, sizeof(float))));
        if (!cells_)
            throw std::bad_alloc();
        cellCapacity_ = capacity;
    }
    if (coverageRow_.size() < width + kCoverageSlack)
        coverageRow_.resize(width + kCoverageSlack);
    if (rowExtents_.size() < rows * 2)
        rowExtents_.resize(rows * 2);
    if (rowBlocks_.size() < rows)
        rowBlocks_.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        rowExtents_[r * 2] = INT_MAX;
        rowExtents_[r * 2 + 1] = -1;
    }
    std::fill_n(rowBlocks_.begin(), rows, 0);
    // Blocks small enough to skip most of a row's zero cells, few enough for one word a row.
    blockShift_ = 4;
    while (((stride - 1) >> blockShift_) >= 64)
        ++blockShift_;
    if (width > 0 && rows > 0) {
        const float originX = float(area.x), originY = float(area.y);
        const int bandEnd = bandBegin + bandRows;
        float* cells = cells_.get();
        std::int32_t* extents = rowExtents_.data();
        for (std::size_t i = 0; i < edgeCount_; ++i)
            accumulateEdge(cells, extents, rowBlocks_.data(), blockShift_, edges_[i], originX, originY, area.width,
                           area.height, bandBegin, bandEnd);
    }
    return stride;
}

}  // namespace morvel
