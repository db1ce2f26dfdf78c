#pragma once
// Exact anti-aliased coverage of filled outlines. Edges are kept as straight device-space
// lines; prepareBand() accumulates, cell by cell in every pixel row of a band of rows, the
// signed area each edge covers, so that a running sum along a row gives each pixel's coverage
// with no sub-sampling grid. An area is walked a band at a time, so the cells stay a few dozen
// rows however tall the area is: fresh pages cost more than the work on them. One instance per
// thread (getThreadInstance); buffers only grow and are reused.
//
// walkSpans reads row r of a band from the cells at stride × r while keeping a running sum,
// and zeroes every cell it reads plus those from the area's width up to the row's last, so the
// next band starts from zeroed cells.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/graphics/geometry/AffineTransform.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/paths/Path.h"

namespace morvel {

class Rasterizer {
public:
    struct Edge {
        float x0, y0, x1, y1;
    };

    // The curve flattening of every fill, in device pixels.
    static constexpr float kFillTolerance = 0.2f;

    // The calling thread's own instance, created on first use.
    static Rasterizer& getThreadInstance();

    // Sets the device area of interest and empties the edge list (storage kept).
    void reset(const Rectangle<int>& clip);
    // Appends one edge; non-finite, horizontal and wholly-above/below lines are ignored.
    void addLine(float x0, float y0, float x1, float y1);
    // Adds the outline of path mapped through transform, curves flattened to tolerance
    // device pixels; open sub-paths are closed.
    void addPath(const Path& path, const AffineTransform& transform, float tolerance);
    // The device rectangle that can receive coverage (clip ∩ edge bounds, one extra column
    // on the right); empty without edges.
    Rectangle<int> getBounds() const;
    bool hasEdges() const { return edgeCount_ > 0; }
    std::size_t getNumEdges() const { return edgeCount_; }
    const Rectangle<int>& getClip() const { return clip_; }

    // Coverage of a running sum: min(|s|, 1) for the non-zero rule; the triangle wave of |s|
    // with period 2 for even-odd.
    static float coverageOf(float sum, bool nonZero) {
        const float a = std::fabs(sum);
        if (nonZero)
            return std::min(a, 1.0f);
        const float m = a - 2.0f * std::floor(a * 0.5f);
        return m <= 1.0f ? m : 2.0f - m;
    }

    // Prepares area (normally getBounds()) and walks its rows, calling
    // emit(deviceX, deviceY, length, coverage) for every span with coverage: coverage points at
    // one byte per pixel, or is null for a fully covered span. Runs of at least 8 pixels that are
    // empty are skipped and fully covered ones emitted without bytes; shorter runs stay in the
    // pending partial span. Leaves every cell zero.
    template <typename Emit>
    void walkSpans(const Rectangle<int>& area, bool nonZero, Emit&& emit);

private:
    template <typename Emit>
    void walkBand(const Rectangle<int>& area, int bandBegin, int bandRows, bool nonZero, Emit& emit);

    // Bytes past the area's width in the coverage row, for walkSpans' word stores.
    static constexpr std::size_t kCoverageSlack = 8;
    // Rows of one band.
    static constexpr int kBandRows = 64;

    // Sizes the buffers for rows [bandBegin, bandBegin + bandRows) of area, empties their
    // extents and accumulates every edge's share of them; returns the cell stride (area width
    // + 2).
    std::size_t prepareBand(const Rectangle<int>& area, int bandBegin, int bandRows);

    Rectangle<int> clip_;
    float minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    bool hasBounds_ = false;
    std::vector<Edge> edges_;
    std::size_t edgeCount_ = 0;
    struct FreeCells {
        void operator()(float* cells) const { std::free(cells); }
    };
    std::unique_ptr<float[], FreeCells> cells_;  // zero between prepares
    std::size_t cellCapacity_ = 0;
    std::vector<std::uint8_t> coverageRow_;
    std::vector<std::int32_t> rowExtents_;
    // Per row, bit b set where cells [b, b + 1) << blockShift_ may be non-zero.
    std::vector<std::uint64_t> rowBlocks_;
    int blockShift_ = 4;
};

// The first cell from i on (stop at the most) that is not zero: blocks of cells whose bits
// are all zero at a time, then cell by cell.
inline int skipZeroCells(const float* row, int i, int stop) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    auto load = [row](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)); };
    auto allZero = [zero](__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi32(v, zero)) == 0xFFFF; };
    while (i + 16 <= stop &&
           allZero(_mm_or_si128(_mm_or_si128(load(i), load(i + 4)), _mm_or_si128(load(i + 8), load(i + 12)))))
        i += 16;
    while (i + 4 <= stop && allZero(load(i)))
        i += 4;
#endif
    while (i < stop && row[i] == 0.0f)
        ++i;
    return i;
}

// skipZeroCells over the blocks of 2^shift cells that blocks marks, jumping over the others.
inline int skipZeroBlocks(const float* row, int i, int stop, std::uint64_t blocks, int shift) {
    while (i < stop) {
        const int b = i >> shift;
        const std::uint64_t ahead = blocks & (~0ull << b);
        if (ahead == 0)
            return stop;
        const int marked = __builtin_ctzll(ahead);
        const int from = std::max(i, marked << shift);
        const int to = std::min(stop, (marked + 1) << shift);
        if (from >= stop)
            return stop;
        i = skipZeroCells(row, from, to);
        if (i < to)
            return i;
    }
    return stop;
}

template <typename Emit>
void Rasterizer::walkSpans(const Rectangle<int>& area, bool nonZero, Emit&& emit) {
    if (area.isEmpty() || edgeCount_ == 0)
        return;
    for (int band = 0; band < area.height; band += kBandRows)
        walkBand(area, band, std::min(kBandRows, area.height - band), nonZero, emit);
}

template <typename Emit>
void Rasterizer::walkBand(const Rectangle<int>& area, int bandBegin, int bandRows, bool nonZero, Emit& emit) {
    const std::size_t stride = prepareBand(area, bandBegin, bandRows);
    const int width = area.width;
    std::uint8_t* cover = coverageRow_.data();
    for (int r = 0; r < bandRows; ++r) {
        const int first = rowExtents_[std::size_t(r) * 2];
        const int last = rowExtents_[std::size_t(r) * 2 + 1];
        if (last < first)
            continue;
        float* row = cells_.get() + stride * std::size_t(r);
        const int y = area.y + bandBegin + r;
        const int stop = std::min(last + 1, width);
        float sum = 0.0f;
        int pendingStart = -1, pendingEnd = -1;
        int pos = first;
        while (pos < stop) {
            sum += row[pos];
            row[pos] = 0.0f;
            const auto v = int(coverageOf(sum, nonZero) * 255.0f + 0.5f);
            int next = pos + 1;
            // Where every cell carries an edge, the run is this cell alone.
            if (next < stop && row[next] != 0.0f) {
                cover[pos] = std::uint8_t(v);
                if (v != 0) {
                    if (pendingStart < 0)
                        pendingStart = pos;
                    pendingEnd = next;
                }
                pos = next;
                continue;
            }
            next = skipZeroBlocks(row, next, stop, rowBlocks_[std::size_t(r)], blockShift_);
            const int runLength = next - pos;
            if (runLength < 8 || (v != 0 && v != 255)) {
                if (runLength < 8) {
                    // One word store; the row has room for it (kCoverageSlack), and bytes past
                    // the run are written again before any span reads them.
                    const std::uint64_t bytes = 0x0101010101010101ull * std::uint64_t(v);
                    std::memcpy(cover + pos, &bytes, sizeof bytes);
                } else {
                    std::memset(cover + pos, v, std::size_t(runLength));
                }
                if (v != 0) {
                    if (pendingStart < 0)
                        pendingStart = pos;
                    pendingEnd = next;
                }
            } else {
                if (pendingStart >= 0) {
                    emit(area.x + pendingStart, y, pendingEnd - pendingStart, cover + pendingStart);
                    pendingStart = -1;
                }
                if (v == 255)
                    emit(area.x + pos, y, runLength, static_cast<const std::uint8_t*>(nullptr));
            }
            pos = next;
        }
        if (pendingStart >= 0)
            emit(area.x + pendingStart, y, pendingEnd - pendingStart, cover + pendingStart);
        if (last >= width)
            std::fill(row + width, row + last + 1, 0.0f);
    }
}

}  // namespace morvel
