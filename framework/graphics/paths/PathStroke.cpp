#include "framework/graphics/paths/PathStroke.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "framework/core/Saturating.h"
#include "framework/graphics/paths/ExactHypot.h"
#include "framework/graphics/paths/PathFlattener.h"

namespace morvel {

namespace {

using Polyline = PathFlattener::Polyline;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
// The share of the tolerance the centre line is flattened to. Chords lie inside a curve, so
// their error moves the whole stroke inwards, which a thin stroke shows at both its edges.
constexpr float kCentreLineShare = 0.25f;

Point<float> normalOf(Point<float> d) {
    return {-d.y, d.x};
}

// The buffers of one thread's strokes, kept from call to call so that a stroke allocates
// only its result.
struct Scratch {
    PathFlattener::Flattened centreLine;
    std::vector<Point<float>> contour;  // the outline points of the contour being built
    std::vector<Point<float>> dirs;
    std::vector<float> lengths;
};

Scratch& scratch() {
    thread_local Scratch buffers;
    return buffers;
}

// Appends the outline around the vertices and ends of polylines. Each contour's points go to
// a flat buffer first and into the path in one go; each segment's direction and length are
// worked out once.
class Builder {
public:
    Builder(Path& out, const PathStroke& stroke, float arcStep, Scratch& buffers)
        : contour_(buffers.contour),
          dirs_(buffers.dirs),
          lengths_(buffers.lengths),
          out_(out),
          h_(stroke.thickness / 2),
          join_(stroke.join),
          cap_(stroke.cap),
          mitreLimit_(stroke.mitreLimit),
          arcStep_(arcStep) {
        contour_.clear();  // a stroke that threw (out of memory) may have left points behind
    }

    void emit(Point<float> p) { contour_.push_back(p); }

    void endContour() {
        out_.addLines(contour_, true);
        contour_.clear();
    }

    void joinAt(Point<float> p, Point<float> dirOut, Point<float> nIn, Point<float> nOut, float room) {
        const Point<float> a = p + nIn * h_, b = p + nOut * h_;
        if (std::fabs(nIn.x - nOut.x) < 1e-6f && std::fabs(nIn.y - nOut.y) < 1e-6f) {
            emit(a);
            return;
        }
        if (nIn.getDotProduct(dirOut) >= 0.0f) {  // inside of the turn
            // The offset edges meet in one point when that lies within room of the vertex, so
            // the outline covers the corner once. Otherwise it goes through the vertex: the
            // non-zero rule fills that loop all the same, but the rasteriser's area sums count
            // a loop twice in the edge pixels it shares, which makes thin curves heavy.
            const float c = nIn.getDotProduct(nOut);
            const float sine = std::fabs(nIn.x * nOut.y - nOut.x * nIn.y);
            if (1.0f + c > 1e-3f && h_ * sine <= room * (1.0f + c)) {
                emit(p + (nIn + nOut) * (h_ / (1.0f + c)));
                return;
            }
            emit(a);
            emit(p);
            emit(b);
            return;
        }
        switch (join_) {
            case PathStroke::Join::rounded:
                emit(a);
                arc(p, nIn, nOut, nIn.x * nOut.y - nOut.x * nIn.y >= 0.0f ? 1 : -1);
                return;
            case PathStroke::Join::bevel:
                emit(a);
                emit(b);
                return;
            case PathStroke::Join::mitre: {
                const Point<float> sum = nIn + nOut;
                const float m = detail::exactHypot(sum.x, sum.y);
                const float ratio = m > 1e-6f ? 2.0f / m : 1e9f;
                emit(a);
                if (ratio <= mitreLimit_)
                    emit(p + sum * (ratio * h_ / m));
                emit(b);
                return;
            }
        }
    }

    void capAt(Point<float> p, Point<float> dir, Point<float> n) {
        switch (cap_) {
            case PathStroke::Cap::rounded:
                emit(p + n * h_);
                arc(p, n, -n, std::sin(std::atan2(dir.y, dir.x) - std::atan2(n.y, n.x)) >= 0.0f ? 1 : -1);
                return;
            case PathStroke::Cap::square:
                emit(p + n * h_ + dir * h_);
                emit(p - n * h_ + dir * h_);
                return;
            case PathStroke::Cap::butt:
                emit(p + n * h_);
                emit(p - n * h_);
                return;
        }
    }

    // A circular arc of radius h about p from direction `from` to direction `to`.
    void arc(Point<float> p, Point<float> from, Point<float> to, int sign) {
        const float a0 = std::atan2(from.y, from.x);
        float d = std::atan2(to.y, to.x) - a0;
        if (sign > 0)
            while (d < 0.0f)
                d += kTwoPi;
        else
            while (d > 0.0f)
                d -= kTwoPi;
        const int count = clampToInt(std::ceil(double(std::fabs(d) / arcStep_)), 0, 1 << 16);
        for (int i = 1; i < count; ++i) {
            const float a = a0 + d * float(i) / float(count);
            emit(p + Point<float>(std::cos(a), std::sin(a)) * h_);
        }
        emit(p + to * h_);
    }

    void strokePolyline(std::span<Point<float>> pts, bool closed) {
        pts = pts.first(std::size_t(std::unique(pts.begin(), pts.end()) - pts.begin()));
        if (closed && pts.size() >= 2 && pts.back() == pts.front())
            pts = pts.first(pts.size() - 1);
        const std::size_t n = pts.size();
        if (n == 0)
            return;
        if (n == 1) {
            const Point<float> c = pts[0];
            if (cap_ == PathStroke::Cap::square)
                out_.addRectangle(c.x - h_, c.y - h_, 2 * h_, 2 * h_);
            else if (cap_ == PathStroke::Cap::rounded)
                out_.addEllipse(c.x - h_, c.y - h_, 2 * h_, 2 * h_);
            return;
        }
        if (closed && n >= 3) {
            closedContour(pts);
            std::reverse(pts.begin(), pts.end());
            closedContour(pts);
            return;
        }
        measureSegments(pts, false);
        // Walking back, a segment keeps its length; its direction is divided out afresh, as
        // negating the forward one would turn its zero components into negative zeros.
        auto back = [this, &pts](std::size_t i) {
            return lengths_[i] > 0.0f ? (pts[i] - pts[i + 1]) / lengths_[i] : Point<float>();
        };
        emit(pts[0] + normalOf(dirs_[0]) * h_);
        for (std::size_t k = 1; k + 1 < n; ++k)
            joinAt(pts[k], dirs_[k], normalOf(dirs_[k - 1]), normalOf(dirs_[k]), roomAt(k - 1, k));
        capAt(pts[n - 1], dirs_[n - 2], normalOf(dirs_[n - 2]));
        for (std::size_t k = n - 2; k >= 1; --k)
            joinAt(pts[k], back(k - 1), normalOf(back(k)), normalOf(back(k - 1)), roomAt(k - 1, k));
        capAt(pts[0], back(0), normalOf(back(0)));
        endContour();
    }

private:
    // dirs_[i] and lengths_[i]: the unit direction and length of the segment from pts[i] to
    // the next point (the first again after the last when wrapping).
    void measureSegments(std::span<const Point<float>> pts, bool wrap) {
        const std::size_t n = pts.size(), count = wrap ? n : n - 1;
        dirs_.resize(count);
        lengths_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const Point<float> d = pts[i + 1 < n ? i + 1 : 0] - pts[i];
            const float len = detail::exactHypot(d.x, d.y);
            lengths_[i] = len;
            dirs_[i] = len > 0.0f ? d / len : Point<float>();
        }
    }

    // How far along each of two neighbouring segments an inner join may reach: half the
    // shorter one, so that neighbouring joins never cross.
    float roomAt(std::size_t before, std::size_t after) const {
        return 0.5f * std::min(lengths_[before], lengths_[after]);
    }

    void closedContour(std::span<const Point<float>> pts) {
        const std::size_t n = pts.size();
        measureSegments(pts, true);
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t before = j == 0 ? n - 1 : j - 1;
            joinAt(pts[j], dirs_[j], normalOf(dirs_[before]), normalOf(dirs_[j]), roomAt(before, j));
        }
        endContour();
    }

    std::vector<Point<float>>& contour_;
    std::vector<Point<float>>& dirs_;
    std::vector<float>& lengths_;
    Path& out_;
    const float h_;
    const PathStroke::Join join_;
    const PathStroke::Cap cap_;
    const float mitreLimit_;
    const float arcStep_;
};

// Cuts polylines into dashes. The walk ends a segment early when adding a dash length no
// longer moves the float position, and after kMaxDashes dashes the rest is left solid, so
// tiny or hostile patterns cannot hang or explode.
class Dasher {
public:
    Dasher(std::vector<float> entries, float phase) : entries_(std::move(entries)), phase_(phase) {}

    void dash(std::span<const Point<float>> points, bool closed, std::vector<Polyline>& out) {
        if (solid_) {
            out.push_back({{points.begin(), points.end()}, closed});
            return;
        }
        std::vector<Point<float>> pts(points.begin(), points.end());
        // A closed one ends on its first point once (a lone point is drawn as a segment).
        if (closed && !pts.empty() && (pts.size() == 1 || pts.back() != pts.front()))
            pts.push_back(pts.front());
        if (pts.size() < 2)
            return;
        std::size_t g = 0;
        float r = phase_;
        // One pass through the pattern takes away its total, which phase is below; the bound
        // only guards against rounding.
        for (std::size_t steps = 0; r >= entries_[g] && steps < 2 * entries_.size(); ++steps) {
            r -= entries_[g];
            g = (g + 1) % entries_.size();
        }
        float left = std::max(entries_[g] - r, 0.0f);
        bool on = g % 2 == 0;
        std::vector<Point<float>> run;
        if (on)
            run.push_back(pts[0]);
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const Point<float> a = pts[i], b = pts[i + 1];
            const float len = float(std::hypot(double(b.x) - a.x, double(b.y) - a.y));
            float w = 0.0f;
            while (len - w > left) {
                if (left > 0.0f && w + left <= w)  // below the float spacing at w: stop here
                    break;
                w += left;
                const Point<float> f = a + (b - a) * (w / len);
                run.push_back(f);
                if (on) {
                    if (run.size() >= 2)
                        out.push_back({run, false});
                    run.clear();
                    if (++dashCount_ >= PathStroke::kMaxDashes) {
                        finishSolid(run, f, pts, i, out);
                        return;
                    }
                }
                g = (g + 1) % entries_.size();
                on = !on;
                left = entries_[g];
            }
            left = std::max(left - (len - w), 0.0f);
            if (on)
                run.push_back(b);
        }
        if (run.size() >= 2)
            out.push_back({run, false});
    }

    // True once the dash limit was reached: later polylines stay solid.
    bool solid_ = false;

private:
    // The rest of a polyline from f on segment i, as one run.
    void finishSolid(std::vector<Point<float>>& run, Point<float> f, const std::vector<Point<float>>& pts,
                     std::size_t i, std::vector<Polyline>& out) {
        solid_ = true;
        run.assign({f});
        run.insert(run.end(), pts.begin() + std::ptrdiff_t(i) + 1, pts.end());
        if (run.size() >= 2)
            out.push_back({run, false});
    }

    std::vector<float> entries_;
    float phase_;
    std::size_t dashCount_ = 0;
};

// The dasher of the stroke's pattern, or nothing when the pattern leaves the line solid.
std::optional<Dasher> dasherOf(const PathStroke& stroke, float pathTolerance) {
    std::vector<float> entries;
    float total = 0.0f;
    for (float d : stroke.dashes) {
        entries.push_back(d > 0.0f ? d : 0.0f);
        total += entries.back();
    }
    if (!(total > 0.0f) || total < pathTolerance)
        return std::nullopt;
    float phase = std::fmod(stroke.dashOffset, total);
    if (phase < 0.0f)
        phase += total;
    if (!std::isfinite(phase))
        phase = 0.0f;
    return Dasher(std::move(entries), phase);
}

}  // namespace

Path PathStroke::createStrokedPath(const Path& path, const AffineTransform& transform, float tolerance) const {
    Path out;
    const float h = thickness / 2;
    if (!(h > 0.0f))
        return out;
    const float s = std::max(transform.getScaleFactor(), 1e-6f);
    const float centreTolerance = kCentreLineShare * tolerance / s;

    float arcStep = kHalfPi;
    if (tolerance < h * s)
        arcStep = 2.0f * std::acos(std::max(1.0f - tolerance / (h * s), 0.0f));
    arcStep = std::clamp(std::isnan(arcStep) ? kHalfPi : arcStep, 0.05f, kHalfPi);

    Scratch& buffers = scratch();
    auto& centre = buffers.centreLine;
    PathFlattener::flattenInto(path, AffineTransform(), centreTolerance, centre);
    std::optional<Dasher> dasher = dasherOf(*this, tolerance / s);
    if (dasher) {
        std::vector<Polyline> lines;
        for (std::size_t i = 0; i < centre.size(); ++i)
            dasher->dash(centre.subPath(i), centre.closed[i], lines);
        std::size_t points = 0;
        for (const auto& line : lines)
            points += line.points.size();
        out.preallocateSpace(path.size() + 4 * points + 16);
        Builder builder(out, *this, arcStep, buffers);
        for (auto& line : lines)
            builder.strokePolyline(line.points, line.closed);
        return out;
    }
    out.preallocateSpace(path.size() + 4 * centre.points.size() + 16);
    Builder builder(out, *this, arcStep, buffers);
    for (std::size_t i = 0; i < centre.size(); ++i)
        builder.strokePolyline(centre.subPath(i), centre.closed[i]);
    return out;
}

}  // namespace morvel
