// The stabiliser's analysis: block matching between consecutive small grey frames and the
// accumulated camera path.
#include "app/analysis/Stabilization.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/analysis/internal/SimilarityFit.h"
#include "app/analysis/internal/SourceTiming.h"
#include "app/analysis/internal/Upright.h"
#include "framework/core/Saturating.h"
#include "framework/video/PixelBuffer.h"

namespace ardel {

namespace {

constexpr int kBlock = 16;
constexpr int kBlockRows = 6, kBlockColumns = 8;
constexpr int kSearch = 12;
// A block starts this far in from the edge: the search then stays inside the picture.
constexpr int kInset = 14;
constexpr int kMinMatches = 4;
constexpr double kMinVariance = 20;

struct Match {
    double x0, y0;  // block centre relative to the picture's centre
    double dx, dy;  // displacement to the matching block in the current frame
};

struct Fit {
    double a = 1, b = 0, tx = 0, ty = 0;
};

// Least-squares similarity (a −b; b a) + t from the matches' points p to p + d.
Fit fitSimilarity(const std::vector<Match>& matches) {
    const detail::PairMoments m = detail::pairMoments(matches.size(), [&matches](std::size_t i) {
        const Match& k = matches[i];
        return std::array<double, 4>{k.x0, k.y0, k.x0 + k.dx, k.y0 + k.dy};
    });
    Fit fit;
    if (m.s > 1e-9) {
        fit.a = m.dot / m.s;
        fit.b = m.cross / m.s;
    }
    fit.tx = m.nx - (fit.a * m.mx - fit.b * m.my);
    fit.ty = m.ny - (fit.b * m.mx + fit.a * m.my);
    return fit;
}

// The block's sum of absolute differences against the current frame displaced by (dx, dy),
// given up once a complete row brings it to `limit` or above.
float blockCost(const float* previous, const float* current, int width, int left, int top, int dx, int dy,
                float limit) {
    float sum = 0;
    for (int y = 0; y < kBlock; ++y) {
        const float* p = previous + std::ptrdiff_t(top + y) * width + left;
        const float* q = current + std::ptrdiff_t(top + y + dy) * width + left + dx;
        float row = 0;
        for (int x = 0; x < kBlock; ++x)
            row += std::fabs(p[x] - q[x]);
        sum += row;
        if (sum >= limit)
            return sum;
    }
    return sum;
}

// The mean of squared deviations from the block's mean.
double blockVariance(const float* grey, int width, int left, int top) {
    const auto at = [&](int x, int y) { return double(grey[std::ptrdiff_t(top + y) * width + left + x]); };
    constexpr double n = kBlock * kBlock;
    double sum = 0;
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x)
            sum += at(x, y);
    const double mean = sum / n;
    double squares = 0;
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x)
            squares += (at(x, y) - mean) * (at(x, y) - mean);
    return squares / n;
}

// The vertex offset of the parabola through three costs, within half a step.
double parabolaOffset(double minus, double centre, double plus) {
    const double c = minus + plus - 2 * centre;
    return c > 1e-9 ? std::clamp((minus - plus) / (2 * c), -0.5, 0.5) : 0.0;
}

std::vector<Match> matchBlocks(const float* previous, const float* current, int w, int h) {
    std::vector<Match> matches;
    for (int i = 0; i < kBlockRows; ++i) {
        const int top = kInset + int(std::floor(double(i) * (h - 44) / (kBlockRows - 1)));
        if (top < kInset || top + kBlock + kInset > h)
            continue;
        for (int j = 0; j < kBlockColumns; ++j) {
            const int left = kInset + int(std::floor(double(j) * (w - 44) / (kBlockColumns - 1)));
            if (left < kInset || left + kBlock + kInset > w)
                continue;
            if (!(blockVariance(previous, w, left, top) >= kMinVariance))
                continue;
            float best = 1e30f;
            int bx = 0, by = 0;
            for (int dy = -kSearch; dy <= kSearch && best > 0; ++dy)
                for (int dx = -kSearch; dx <= kSearch; ++dx) {
                    const float cost = blockCost(previous, current, w, left, top, dx, dy, best);
                    if (cost < best) {
                        best = cost;
                        bx = dx;
                        by = dy;
                        if (best == 0)
                            break;
                    }
                }
            if (std::abs(bx) == kSearch || std::abs(by) == kSearch)
                continue;
            const auto full = [&](int dx, int dy) {
                return double(blockCost(previous, current, w, left, top, dx, dy, 1e30f));
            };
            const double centre = best;
            matches.push_back({left + kBlock / 2 - w / 2.0, top + kBlock / 2 - h / 2.0,
                               bx + parabolaOffset(full(bx - 1, by), centre, full(bx + 1, by)),
                               by + parabolaOffset(full(bx, by - 1), centre, full(bx, by + 1))});
        }
    }
    return matches;
}

// The decoded frame averaged down to the analysis size: each grey pixel the mean grey of the
// source pixels it covers, then turned upright as the reader turns its pictures.
GreyImage reducedGrey(const morvel::PixelBuffer& buffer, int rotation, int width, int height) {
    rotation &= 3;
    const bool quarter = (rotation & 1) != 0;
    const int uw = quarter ? height : width, uh = quarter ? width : height;  // before turning
    const int sw = buffer.width(), sh = buffer.height();
    std::vector<int> column(static_cast<std::size_t>(sw));
    std::vector<float> count(static_cast<std::size_t>(uw), 0.0f);
    for (int x = 0; x < sw; ++x) {
        column[std::size_t(x)] = std::min(int(std::int64_t(x) * uw / sw), uw - 1);
        count[std::size_t(column[std::size_t(x)])] += 1;
    }
    GreyImage unturned(std::size_t(uw) * std::size_t(uh), 0.0f);
    for (int j = 0; j < uh; ++j) {
        const int y0 = int(std::int64_t(j) * sh / uh), y1 = std::max(int(std::int64_t(j + 1) * sh / uh), y0 + 1);
        float* out = unturned.data() + std::size_t(j) * std::size_t(uw);
        for (int y = y0; y < y1 && y < sh; ++y) {
            const std::uint8_t* p = buffer.row(y);
            for (int x = 0; x < sw; ++x, p += 4)
                out[column[std::size_t(x)]] += 0.299f * float(p[2]) + 0.587f * float(p[1]) + 0.114f * float(p[0]);
        }
        for (int i = 0; i < uw; ++i)
            out[i] /= count[std::size_t(i)] * float(std::min(y1, sh) - y0);
    }
    return detail::upright(std::move(unturned), uw, uh, rotation);
}

// The frame at t as a grey picture within 320 × 320. The reader's fitted pictures are resampled
// for display, several times the cost of the analysis itself, so its own frame is averaged down
// here where it has one; picture sequences and other sources give their fitted picture.
GreyImage analysisFrame(morvel::VideoReader& reader, double t, int& width, int& height) {
    const std::shared_ptr<morvel::VideoFrame> native = reader.nativeFrameAt(t);
    const morvel::PixelBuffer* buffer = native != nullptr ? native->pixelBuffer() : nullptr;
    if (buffer != nullptr && buffer->format() == morvel::PixelBuffer::bgra && buffer->width() > 0 &&
        buffer->height() > 0) {
        reader.fitSize(kStabilizationAnalysisSize, kStabilizationAnalysisSize, width, height);
        const bool quarter = (native->rotation & 1) != 0;
        if ((quarter ? height : width) <= buffer->width() && (quarter ? width : height) <= buffer->height())
            return reducedGrey(*buffer, native->rotation, width, height);
    }
    return greyOf(reader.frameAt(t, kStabilizationAnalysisSize, kStabilizationAnalysisSize), width, height);
}

}  // namespace

FrameMotion estimateMotion(const GreyImage& previous, const GreyImage& current, int width, int height) {
    const std::size_t cells = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0));
    if (cells == 0 || previous.size() != cells || current.size() != cells)
        return {};
    std::vector<Match> matches = matchBlocks(previous.data(), current.data(), width, height);
    if (matches.size() < kMinMatches)
        return {};
    const Fit first = fitSimilarity(matches);
    const auto residual = [&first](const Match& m) {
        const double ex = first.a * m.x0 - first.b * m.y0 + first.tx - (m.x0 + m.dx);
        const double ey = first.b * m.x0 + first.a * m.y0 + first.ty - (m.y0 + m.dy);
        return std::hypot(ex, ey);
    };
    std::vector<double> residuals;
    residuals.reserve(matches.size());
    for (const Match& m : matches)
        residuals.push_back(residual(m));
    const double threshold = detail::outlierThreshold(residuals);
    std::vector<Match> inliers;
    for (std::size_t i = 0; i < matches.size(); ++i)
        if (residuals[i] <= threshold)
            inliers.push_back(matches[i]);
    if (inliers.size() < kMinMatches)
        return {};
    const Fit fit = fitSimilarity(inliers);
    return {fit.tx, fit.ty, std::atan2(fit.b, fit.a), true};
}

std::vector<float> analyzeStabilization(std::unique_ptr<morvel::VideoReader> reader, double from, double to,
                                        double sequenceRate, const AnalysisProgress& progress) {
    if (!reader)
        return {};
    const auto proceed = [&progress](float done) { return !progress || progress(done); };
    const detail::SourceTiming timing = detail::sourceTiming(reader->info);
    const double d = timing.duration, r = timing.rate;
    const double start = !(from >= 0) ? 0.0 : std::min(from, std::max(d - 1 / r, 0.0));
    const double last = std::max(start, d - 0.5 / r);
    const double end = !(to >= start) ? start : std::min(to, last);
    const std::int64_t n =
        std::min(std::max<std::int64_t>(morvel::floorToInt64(r * (end - start)), 0), kMaxStabilizationFrames - 1) + 1;

    std::vector<float> data{1.0f, float(r), float(start), float(sequenceRate), float(n)};
    data.reserve(data.size() + 3 * std::size_t(std::min<std::int64_t>(n, 1 << 16)));
    GreyImage previous;
    int pw = 0, ph = 0;
    double x = 0, y = 0, a = 0;
    for (std::int64_t k = 0; k < n; ++k) {
        if (!proceed(float(double(k) / double(n))))
            return {};
        const double t = std::min(d - 0.25 / r, start + (double(k) + 0.5) / r);
        int w = 0, h = 0;
        GreyImage grey = analysisFrame(*reader, t, w, h);
        if (!grey.empty()) {
            if (!previous.empty() && w == pw && h == ph) {
                const FrameMotion m = estimateMotion(previous, grey, w, h);
                if (m.ok) {
                    x += m.tx / w;
                    y += m.ty / h;
                    a += m.angle;
                }
            }
            previous = std::move(grey);
            pw = w;
            ph = h;
        }
        data.insert(data.end(), {float(x), float(y), float(a)});
    }
    if (!proceed(1.0f))
        return {};
    return data;
}

std::vector<float> analyzeStabilization(const morvel::String& path, double from, double to, double sequenceRate,
                                        const AnalysisProgress& progress) {
    morvel::String error;
    return analyzeStabilization(morvel::VideoReader::open(path, error), from, to, sequenceRate, progress);
}

}  // namespace ardel
