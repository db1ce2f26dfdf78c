// The software renderer's construction, state stack, clips and transparency layers.
#include "framework/graphics/raster/SoftwareRenderer.h"
#include "framework/core/Saturating.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "framework/graphics/raster/internal/Rasterizer.h"
#include "framework/graphics/raster/internal/RenderMath.h"
#include "framework/graphics/raster/internal/RendererScratch.h"
#include "framework/graphics/raster/internal/SpanBlend.h"

namespace morvel {

namespace {

std::vector<SoftwareRenderer::Buffers>& sparePool() {
    thread_local std::vector<SoftwareRenderer::Buffers> pool;
    return pool;
}

// r moved by whole offsets, clamped so that no edge overflows.
Rectangle<int> movedBy(const Rectangle<int>& r, int dx, int dy) {
    const long long x = std::clamp<long long>(static_cast<long long>(r.x) + dx, INT_MIN / 2, INT_MAX / 2);
    const long long y = std::clamp<long long>(static_cast<long long>(r.y) + dy, INT_MIN / 2, INT_MAX / 2);
    return {int(x), int(y), std::min(r.width, INT_MAX / 2), std::min(r.height, INT_MAX / 2)};
}

// The integer rectangle from the rounded near edges to the rounded far edges of a mapped
// rectangle (a negative size becomes 0).
Rectangle<int> roundedEdges(const Rectangle<float>& f) {
    const long long l = detail::roundToInt(f.x), t = detail::roundToInt(f.y);
    const long long r = detail::roundToInt(double(f.x) + f.width), b = detail::roundToInt(double(f.y) + f.height);
    return {int(l), int(t), int(std::clamp<long long>(r - l, 0, INT_MAX)),
            int(std::clamp<long long>(b - t, 0, INT_MAX))};
}

// Floor of the near edges, ceiling of the far ones.
Rectangle<int> widenedEdges(const Rectangle<float>& f) {
    const long long l = detail::floorToInt(f.x), t = detail::floorToInt(f.y);
    const long long r = detail::ceilToInt(double(f.x) + f.width), b = detail::ceilToInt(double(f.y) + f.height);
    return {int(l), int(t), int(std::clamp<long long>(r - l, 0, INT_MAX)),
            int(std::clamp<long long>(b - t, 0, INT_MAX))};
}

}  // namespace

SoftwareRenderer::SoftwareRenderer(const Image& target, Point<int> origin, float scale) : scale_(scale) {
    auto& pool = sparePool();
    if (!pool.empty()) {
        states_ = std::move(pool.back().states);
        clips_ = std::move(pool.back().clips);
        pool.pop_back();
        states_.clear();
    }
    layers_.push_back({target, {0, 0}, 1.0f, 0, 0});
    const Rectangle<int> whole = target.isNull() ? Rectangle<int>() : target.getBounds();
    if (clips_.empty())
        clips_.emplace_back();
    clips_[0].reset(whole);
    clipsInUse_ = 1;
    AffineTransform base = AffineTransform::translation(float(origin.x), float(origin.y));
    if (scale != 1.0f)
        base.m00 = base.m11 = scale;
    states_.push_back({base, 0, FillType(), 1.0f, std::nullopt, medium});
}

const Font& SoftwareRenderer::getFont() const {
    const State& state = states_.back();
    if (!state.font.has_value())
        state.font.emplace(15.0f, Font::plain);
    return *state.font;
}

SoftwareRenderer::~SoftwareRenderer() {
    while (layers_.size() > 1)
        endTransparencyLayer();
    states_.clear();
    for (auto& clip : clips_)
        clip.releaseMask();
    auto& pool = sparePool();
    if (pool.size() < kSparePoolSize)
        pool.push_back({std::move(states_), std::move(clips_)});
}

void SoftwareRenderer::setOrigin(Point<float> origin) {
    addTransform(AffineTransform::translation(origin.x, origin.y));
}

void SoftwareRenderer::addTransform(const AffineTransform& t) {
    AffineTransform& a = states_.back().transform;
    const AffineTransform m{std::fma(a.m01, t.m10, a.m00 * t.m00),
                            std::fma(a.m01, t.m11, a.m00 * t.m01),
                            std::fma(a.m01, t.m12, std::fma(a.m00, t.m02, a.m02)),
                            std::fma(a.m11, t.m10, a.m10 * t.m00),
                            std::fma(a.m11, t.m11, a.m10 * t.m01),
                            std::fma(a.m11, t.m12, std::fma(a.m10, t.m02, a.m12))};
    a = m;
}

// ---- Clip regions shared between states ----

ClipRegion& SoftwareRenderer::writableClip() {
    const std::size_t n = states_.size();
    if (n >= 2 && states_[n - 1].clipIndex == states_[n - 2].clipIndex) {
        const std::size_t source = std::size_t(states_[n - 1].clipIndex);
        if (clipsInUse_ < clips_.size()) {
            ClipRegion& destination = clips_[std::size_t(clipsInUse_)];
            const ClipRegion& from = clips_[source];
            destination.rects.rectangles.assign(from.rects.begin(), from.rects.end());
            destination.mask = from.mask;
            destination.bounds = from.bounds;
        } else {
            ClipRegion copy = clips_[source];
            clips_.push_back(std::move(copy));
        }
        states_[n - 1].clipIndex = clipsInUse_++;
    }
    return clips_[std::size_t(states_.back().clipIndex)];
}

void SoftwareRenderer::popState() {
    const std::size_t n = states_.size();
    if (n < 2)
        return;
    if (states_[n - 1].clipIndex != states_[n - 2].clipIndex) {
        --clipsInUse_;
        clips_[std::size_t(clipsInUse_)].releaseMask();
    }
    states_.pop_back();
}

bool SoftwareRenderer::isClipEmpty() const {
    return getCurrentClip().isEmpty();
}

bool SoftwareRenderer::clipToRectangle(const Rectangle<int>& r) {
    const AffineTransform& t = states_.back().transform;
    if (detail::isWholePixelTranslation(t)) {
        writableClip().clipToRectangle(movedBy(r, int(t.m02), int(t.m12)));
    } else if (t.m01 != 0.0f || t.m10 != 0.0f) {
        Path p;
        p.addRectangle(r.toFloat());
        clipToPath(p, AffineTransform());
    } else {
        writableClip().clipToRectangle(roundedEdges(t.transformRect(r.toFloat())));
    }
    return !isClipEmpty();
}

bool SoftwareRenderer::clipToRectangleList(const RectangleList& list) {
    const AffineTransform& t = states_.back().transform;
    RectangleList device;
    if (detail::isWholePixelTranslation(t)) {
        device.rectangles.reserve(list.getNumRectangles());
        for (const auto& r : list)
            device.rectangles.push_back(movedBy(r, int(t.m02), int(t.m12)));
    } else if (t.m01 != 0.0f || t.m10 != 0.0f) {
        Path p;
        for (const auto& r : list)
            p.addRectangle(r.toFloat());
        clipToPath(p, AffineTransform());
        return !isClipEmpty();
    } else {
        for (const auto& r : list)
            device.add(roundedEdges(t.transformRect(r.toFloat())));
    }
    writableClip().clipToRectangleList(device);
    return !isClipEmpty();
}

void SoftwareRenderer::excludeClipRectangle(const Rectangle<int>& r) {
    ClipRegion& clip = writableClip();
    const AffineTransform& t = states_.back().transform;
    if (t.isOnlyTranslation()) {
        clip.excludeRectangle(movedBy(r, detail::roundToInt(t.m02), detail::roundToInt(t.m12)));
        return;
    }
    const Rectangle<float> f = t.transformRect(r.toFloat());
    clip.excludeRectangle({detail::roundToInt(f.x), detail::roundToInt(f.y), std::max(detail::roundToInt(f.width), 0),
                           std::max(detail::roundToInt(f.height), 0)});
}

Rectangle<int> SoftwareRenderer::getClipBounds() const {
    const ClipRegion& clip = getCurrentClip();
    if (clip.isEmpty())
        return {};
    const Rectangle<int> device = clip.getBounds();
    return widenedEdges(getTransform().inverted().transformRect(device.toFloat()));
}

bool SoftwareRenderer::clipRegionIntersects(const Rectangle<int>& r) {
    return getCurrentClip().intersects(widenedEdges(getTransform().transformRect(r.toFloat())));
}

void SoftwareRenderer::clipToPath(const Path& path, const AffineTransform& t) {
    const AffineTransform full = t.andThen(getTransform());
    ClipRegion& region = writableClip();
    if (region.isEmpty())
        return;
    Rasterizer& rasterizer = Rasterizer::getThreadInstance();
    rasterizer.reset(region.getBounds());
    rasterizer.addPath(path, full, Rasterizer::kFillTolerance);
    const Rectangle<int> area = rasterizer.getBounds();
    auto mask = ClipMask::acquire();
    mask->reset(area);
    if (rasterizer.hasEdges() && !mask->bounds.isEmpty()) {
        ClipMask& m = *mask;
        rasterizer.walkSpans(area, path.isUsingNonZeroWinding(),
                             [&m](int x, int y, int length, const std::uint8_t* cover) {
                                 std::uint8_t* out = m.rowBytes(y) + (x - m.bounds.x);
                                 if (cover != nullptr)
                                     std::memcpy(out, cover, std::size_t(length));
                                 else
                                     std::memset(out, 255, std::size_t(length));
                                 ClipMask::Row& row = m.rows[std::size_t(y - m.bounds.y)];
                                 if (row.left == row.right) {
                                     row.left = x;
                                     row.right = x + length;
                                 } else {
                                     row.left = std::min(row.left, x);
                                     row.right = std::max(row.right, x + length);
                                 }
                                 if (cover == nullptr && length > row.solidRight - row.solidLeft) {
                                     row.solidLeft = x;
                                     row.solidRight = x + length;
                                 }
                             });
        const int emptyAt = m.bounds.getRight();
        for (auto& row : m.rows)
            if (row.left == row.right)
                row = {emptyAt, emptyAt, m.bounds.x, m.bounds.x};
            else if (row.solidLeft == row.solidRight)
                row.solidLeft = row.solidRight = m.bounds.x;
    }
    region.clipToMask(std::move(mask), true);
}

void SoftwareRenderer::clipToImageAlpha(const Image& image, const AffineTransform& t) {
    const AffineTransform full = t.andThen(getTransform());
    ClipRegion& region = writableClip();
    if (region.isEmpty() || image.isNull())
        return;
    const Rectangle<int> area =
        widenedEdges(full.transformRect(image.getBounds().toFloat())).getIntersection(region.getBounds());
    auto mask = ClipMask::acquire();
    mask->reset(area);
    const AffineTransform inv = full.inverted();
    const Image::BitmapData bd = image.getBitmapDataForReading();
    for (int y = area.y; y < area.getBottom(); ++y) {
        std::uint8_t* out = mask->rowBytes(y);
        const float py = float(y) + 0.5f;
        for (int x = area.x; x < area.getRight(); ++x) {
            const float px = float(x) + 0.5f;
            const float sx = inv.m00 * px + inv.m01 * py + inv.m02;
            const float sy = inv.m10 * px + inv.m11 * py + inv.m12;
            const std::int64_t ix = floorToInt64WithHeadroom(sx), iy = floorToInt64WithHeadroom(sy);
            if (ix >= 0 && iy >= 0 && ix < bd.width && iy < bd.height)
                out[x - area.x] = pixelAlpha(bd.getPixelARGB(int(ix), int(iy)));
        }
    }
    region.clipToMask(std::move(mask), false);
}

// ---- States and layers ----

void SoftwareRenderer::saveState() {
    State copy = states_.back();
    states_.push_back(std::move(copy));
}

void SoftwareRenderer::restoreState() {
    if (states_.size() <= 1)
        return;
    if (layers_.size() > 1 && layers_.back().stateCount == states_.size()) {
        endTransparencyLayer();
        return;
    }
    popState();
}

void SoftwareRenderer::beginTransparencyLayer(float opacity) {
    const Rectangle<int> b = getCurrentClip().getBounds();
    Layer layer{Image(Image::ARGB, std::max(b.width, 1), std::max(b.height, 1), true),
                {b.x, b.y},
                opacity,
                states_.back().clipIndex,
                0};
    saveState();
    layer.stateCount = states_.size();
    layers_.push_back(std::move(layer));
}

void SoftwareRenderer::endTransparencyLayer() {
    if (layers_.size() <= 1)
        return;
    const Layer layer = std::move(layers_.back());
    layers_.pop_back();
    while (states_.size() >= layer.stateCount && states_.size() > 1)
        popState();
    const auto alpha = detail::opacityToByte(layer.opacity);
    const Target target = beginDraw();
    const Image::BitmapData src = layer.image.getBitmapDataForReading();
    if (src.data == nullptr || alpha == 0)
        return;
    auto& scratch = detail::RendererScratch::get();
    std::uint8_t* coverageRow = scratch.coverage2For(std::size_t(src.width));
    const ClipRegion& region = clips_[std::size_t(layer.clipIndex)];
    const Rectangle<int> area{layer.origin.x, layer.origin.y, src.width, src.height};

    auto composite = [&](int x, int y, int length, const std::uint8_t* cover) {
        const auto* pixels = reinterpret_cast<const PixelARGB*>(src.getLinePointer(y - area.y)) + (x - area.x);
        const bool inside = target.format == Image::ARGB && target.contains(x, y, length);
        if (alpha != 255) {
            if (cover != nullptr) {
                spanblend::scaleMask(coverageRow, cover, alpha, std::size_t(length));
                cover = coverageRow;
            } else if (inside) {
                spanblend::blendPixelsAlpha(target.pixelAt(x, y), pixels, std::size_t(length), alpha);
                return;
            } else {
                std::memset(coverageRow, alpha, std::size_t(length));
                cover = coverageRow;
            }
        }
        if (inside) {
            if (cover != nullptr)
                spanblend::blendPixelsMask(target.pixelAt(x, y), pixels, cover, std::size_t(length));
            else
                spanblend::blendPixels(target.pixelAt(x, y), pixels, std::size_t(length));
            return;
        }
        blendGeneric(target, x, y, length, pixels, 0, cover, false);
    };

    if (region.hasMask()) {
        const int top = std::max(area.y, region.bounds.y),
                  bottom = std::min(area.getBottom(), region.bounds.getBottom());
        for (int y = top; y < bottom; ++y)
            splitMaskRow(*region.mask, region.bounds, y, area.x, area.getRight(), nullptr, nullptr,
                         [&](int x, int length, const std::uint8_t* cover) { composite(x, y, length, cover); });
        return;
    }
    for (const auto& rect : region.rects) {
        const Rectangle<int> piece = rect.getIntersection(area);
        for (int y = piece.y; y < piece.getBottom(); ++y)
            composite(piece.x, y, piece.width, nullptr);
    }
}

SoftwareRenderer::Target SoftwareRenderer::beginDraw() {
    const Layer& layer = layers_.back();
    const Image::BitmapData bd = layer.image.getBitmapData();
    return {bd.data, bd.width, bd.height, bd.lineStride, bd.pixelFormat, layer.origin.x, layer.origin.y};
}

FillGenerator SoftwareRenderer::makeFill() const {
    const State& s = states_.back();
    return FillGenerator(s.fill, s.transform, s.opacity, true, s.quality != low);
}

bool SoftwareRenderer::isVisible() const {
    return !isClipEmpty() && !states_.back().fill.isInvisible();
}

}  // namespace morvel
