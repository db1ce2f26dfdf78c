// The software renderer's filling, image and line operations and the span machinery under
// them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/graphics/raster/SoftwareRenderer.h"
#include "framework/graphics/raster/internal/Rasterizer.h"
#include "framework/graphics/raster/internal/RenderMath.h"
#include "framework/graphics/raster/internal/RendererScratch.h"
#include "framework/graphics/raster/internal/SpanBlend.h"

namespace morvel {

namespace {

// fillAlignedRect handles device edges strictly inside ±this; farther rectangles go through
// the rasteriser, whose edges are clipped exactly.
constexpr float kAlignedLimit = 1000000.0f;

using spanblend::mul;
using spanblend::mulPixel;

inline std::uint8_t coverageByte(float c) {
    return std::uint8_t(int(c * 255.0f + 0.5f));
}

// The coverage of one row of an axis-aligned rectangle, columns D + k relative to D: one
// leading byte, a middle byte for columns 1 … n − 1 and two trailing bytes when n ≥ 2;
// otherwise n + 2 leading bytes.
struct RowProfile {
    int leadCount = 0;
    std::uint8_t lead[3] = {};
    bool hasMiddle = false;
    std::uint8_t middle = 0;
    std::uint8_t trail[2] = {};

    // v is the row's vertical coverage, lf and rr the left and right edges relative to column D,
    // and n the whole part of rr. For edges 2.25 and 5.5, D = 2, lf = 0.25, rr = 3.5 and n = 3;
    // with v = 1 the lead is 0.75 → 191, columns 1 and 2 are 255 and the first trailing byte is
    // 0.5 → 128.
    RowProfile(float v, float lf, float rr, int n) {
        // The part of column k, which spans k … k + 1, that lies between lf and rr. The outer max
        // turns a column wholly outside the edges into 0 instead of a negative length.
        auto overlap = [&](int k) { return std::max(0.0f, std::min(rr, float(k + 1)) - std::max(lf, float(k))); };
        if (n >= 2) {
            leadCount = 1;
            lead[0] = coverageByte(v * overlap(0));
            hasMiddle = true;
            middle = coverageByte(v);
            trail[0] = coverageByte(v * overlap(n));
            trail[1] = 0;
        } else {
            // With n of 0 or 1 both edges may share a column, so each column is measured by
            // itself. At most three bytes are needed, which is the size of lead; rr < n + 1 makes
            // the last of them 0.
            leadCount = n + 2;
            for (int k = 0; k < leadCount; ++k)
                lead[k] = coverageByte(v * overlap(k));
        }
    }

    // The byte of column k (0 … n + 1).
    std::uint8_t at(int k, int n) const {
        // n must be the value given to the constructor: without a middle, lead holds n + 2 bytes,
        // and with one, k − n picks between the two trailing bytes.
        if (!hasMiddle)
            return lead[k];
        if (k == 0)
            return lead[0];
        if (k < n)
            return middle;
        return trail[k - n];
    }
};

// One solid span that lies inside an ARGB target: the kernel its coverage, the colour's
// alpha and `replace` call for.
inline void solidSpanInside(PixelARGB* dst, const std::uint8_t* coverage, std::size_t length, PixelARGB colour,
                            bool replace) {
    // With coverage and replace the kernel has to mix old and new pixels; without coverage a
    // replacing or opaque colour needs no read of the destination at all.
    if (coverage != nullptr) {
        if (replace)
            spanblend::replaceSolidMask(dst, coverage, length, colour);
        else
            spanblend::blendSolidMask(dst, coverage, length, colour);
    } else if (replace || pixelAlpha(colour) == 255) {
        // replace is tested before the colour so that a fully transparent colour still overwrites
        // the pixels. Only when blending is a zero pixel skipped, as premultiplied zero adds
        // nothing and hides nothing.
        spanblend::fill(dst, length, colour);
    } else if (colour != 0) {
        spanblend::blendSolid(dst, length, colour);
    }
}

}  // namespace

void SoftwareRenderer::fillPath(const Path& path, const AffineTransform& t) {
    // Leaves before the rasteriser is set up when the clip is empty or the fill could not change a
    // pixel.
    if (!isVisible())
        return;
    fillPathWith(path, t.andThen(getTransform()), makeFill(), false);
}

void SoftwareRenderer::fillPathWith(const Path& path, const AffineTransform& device, const FillGenerator& generator,
                                    bool replace) {
    // The rasteriser belongs to the thread, not to this renderer, so one shape must be filled
    // completely before the next is added. It is reset to the clip's bounds before the path goes
    // in, and fillRasterized relies on that.
    Rasterizer& rasterizer = Rasterizer::getThreadInstance();
    rasterizer.reset(getCurrentClip().getBounds());
    rasterizer.addPath(path, device, Rasterizer::kFillTolerance);
    fillRasterized(rasterizer, path.isUsingNonZeroWinding(), generator, replace);
}

void SoftwareRenderer::fillRasterized(Rasterizer& rasterizer, bool nonZero, const FillGenerator& generator,
                                      bool replace) {
    // Returning here comes before beginDraw, which raises the image's change count, so a shape
    // without edges leaves that count alone.
    if (!rasterizer.hasEdges())
        return;
    const Target target = beginDraw();
    const ClipRegion& region = getCurrentClip();
    const Rectangle<int> area = rasterizer.getBounds();
    if (area.isEmpty())
        return;
    // A clip of one plain rectangle equals its own bounds, to which the rasteriser was reset, so
    // its spans need no further clipping. A caller that resets the rasteriser to a larger area
    // would draw outside the clip here.
    if (!region.hasMask() && region.rects.getNumRectangles() == 1) {
        const Rectangle<int> targetArea{target.originX, target.originY, target.width, target.height};
        // The single containment test for the whole area stands in for the test of each span,
        // because the spans come from within that area. Without it pixelAt could point outside the
        // image.
        if (generator.kind == FillType::solidColour && !replace && target.format == Image::ARGB &&
            targetArea.contains(area)) {
            // Spans inside an ARGB target, without solidSpan's tests per span: outlines give two
            // short spans a row.
            const PixelARGB c = generator.solidPixel;
            rasterizer.walkSpans(area, nonZero, [&](int x, int y, int length, const std::uint8_t* cover) {
                solidSpanInside(target.pixelAt(x, y), cover, std::size_t(length), c, false);
            });
            return;
        }
        rasterizer.walkSpans(area, nonZero, [&](int x, int y, int length, const std::uint8_t* cover) {
            fillSpan(target, generator, x, y, length, cover, replace);
        });
        return;
    }
    // Room for one row of shape coverage combined with the clip. The area's width is enough
    // because a span is no wider than the area, and fillSpan asks the scratch only for its pixel
    // row, so the two buffers do not collide.
    std::uint8_t* products = detail::RendererScratch::get().coverageFor(std::size_t(std::max(area.width, 1)));
    rasterizer.walkSpans(area, nonZero, [&](int x, int y, int length, const std::uint8_t* cover) {
        region.clipSpan(y, x, x + length, cover, products,
                        [&](int px, int pieceLength, const std::uint8_t* pieceCover) {
                            fillSpan(target, generator, px, y, pieceLength, pieceCover, replace);
                        });
    });
}

// Sends a solid colour to solidSpan and has other fills generate premultiplied pixels first. It
// may be called with a span that leaves the target: such a span fails the inside test and ends in
// blendGeneric, which cuts it to the image.
void SoftwareRenderer::fillSpan(const Target& target, const FillGenerator& generator, int x, int y, int length,
                                const std::uint8_t* coverage, bool replace) {
    if (length <= 0)
        return;
    if (generator.kind == FillType::solidColour) {
        solidSpan(target, x, y, length, generator.solidPixel, coverage, replace);
        return;
    }
    const bool inside = target.format == Image::ARGB && target.contains(x, y, length);
    // Here the result does not depend on the old pixels, so the generator can write straight into
    // the image and the scratch row is saved. With partial coverage or a translucent fill the old
    // pixels are still needed.
    if (coverage == nullptr && inside && (replace || generator.isOpaque)) {
        generator.generate(x, y, length, target.pixelAt(x, y));
        return;
    }
    PixelARGB* row = detail::RendererScratch::get().pixelsFor(std::size_t(length));
    generator.generate(x, y, length, row);
    // Coverage together with replace is kept out of this branch: blendPixelsMask draws over the
    // old pixels, whereas replacing has to fade them out by coverage even when the new pixel is
    // transparent. blendGeneric does that for ARGB.
    if (inside && !(coverage != nullptr && replace)) {
        PixelARGB* dst = target.pixelAt(x, y);
        if (coverage != nullptr)
            spanblend::blendPixelsMask(dst, row, coverage, std::size_t(length));
        else if (replace)
            std::memcpy(dst, row, std::size_t(length) * sizeof(PixelARGB));
        else
            spanblend::blendPixels(dst, row, std::size_t(length));
        return;
    }
    blendGeneric(target, x, y, length, row, 0, coverage, replace);
}

void SoftwareRenderer::solidSpan(const Target& target, int x, int y, int length, PixelARGB colour,
                                 const std::uint8_t* coverage, bool replace) {
    if (target.format == Image::ARGB && target.contains(x, y, length)) {
        solidSpanInside(target.pixelAt(x, y), coverage, std::size_t(length), colour, replace);
        return;
    }
    // The null pixel row makes blendGeneric use the one colour for the whole span.
    blendGeneric(target, x, y, length, nullptr, colour, coverage, replace);
}

void SoftwareRenderer::blendGeneric(const Target& target, int x, int y, int length, const PixelARGB* pixels,
                                    PixelARGB colour, const std::uint8_t* coverage, bool replace) {
    // Rows outside the image are dropped before the row pointer is formed. The sum is taken in 64
    // bits so that an origin near the int limit cannot wrap.
    if (target.data == nullptr || y < target.originY || std::int64_t(y) >= std::int64_t(target.originY) + target.height)
        return;
    // Cuts the span to the image's columns. For x = −3, length 10 and an image of width 5 at
    // origin 0, the loop runs over px 0 … 4.
    const std::int64_t from = std::max<std::int64_t>(x, target.originX);
    const std::int64_t to =
        std::min<std::int64_t>(std::int64_t(x) + length, std::int64_t(target.originX) + target.width);
    std::uint8_t* row = target.data + std::ptrdiff_t(y - target.originY) * target.lineStride;
    for (std::int64_t px = from; px < to; ++px) {
        // Pixels and coverage are indexed from the uncut start of the span, so they stay aligned
        // after the cut: with x = −3, px = 0 reads element 3.
        const std::size_t i = std::size_t(px - x);
        const PixelARGB s = pixels != nullptr ? pixels[i] : colour;
        const std::uint32_t k = coverage != nullptr ? coverage[i] : 255u;
        const std::size_t column = std::size_t(px - target.originX);
        switch (target.format) {
            case Image::ARGB: {
                auto* d = reinterpret_cast<PixelARGB*>(row) + column;
                // Replacing is a weighted mix, k parts of the new pixel and 255 − k of the old,
                // whatever the new pixel's alpha. Blending scales the source by k first and then
                // keeps the old pixel by what the scaled alpha leaves free.
                if (replace) {
                    *d = k == 255 ? s : mulPixel(s, k) + mulPixel(*d, 255 - k);
                } else if (k != 0) {
                    const PixelARGB sk = k == 255 ? s : mulPixel(s, k);
                    *d = sk + mulPixel(*d, 255 - pixelAlpha(sk));
                }
                break;
            }
            case Image::RGB: {
                std::uint8_t* d = row + column * 3;
                // Without coverage the pixel stays as it is, for replacing and blending alike.
                if (k == 0)
                    break;
                if (replace && k == 255) {
                    d[0] = pixelRed(s);
                    d[1] = pixelGreen(s);
                    d[2] = pixelBlue(s);
                    break;
                }
                const PixelARGB sk = mulPixel(s, k);
                // The old colour is kept by the alpha left after coverage. An opaque source at k =
                // 255 gives keep = 0, so nothing of the old colour remains. The target has no
                // alpha to update.
                const std::uint32_t keep = 255 - pixelAlpha(sk);
                d[0] = std::uint8_t(pixelRed(sk) + mul(d[0], keep));
                d[1] = std::uint8_t(pixelGreen(sk) + mul(d[1], keep));
                d[2] = std::uint8_t(pixelBlue(sk) + mul(d[2], keep));
                break;
            }
            case Image::SingleChannel: {
                std::uint8_t* d = row + column;
                if (replace) {
                    *d = std::uint8_t(mul(pixelAlpha(s), k));
                } else {
                    // Only the source's alpha matters to this format; its colour channels are
                    // dropped. The alpha is scaled by coverage and then laid over the stored
                    // value.
                    const std::uint32_t a = mul(pixelAlpha(s), k);
                    *d = std::uint8_t(a + mul(*d, 255 - a));
                }
                break;
            }
            default:
                return;
        }
    }
}

// Fills a rectangle of whole device pixels without the rasteriser, as its edges need no partial
// coverage. The rectangle may reach beyond both clip and target; each branch cuts it down itself.
void SoftwareRenderer::fillDeviceRect(const Rectangle<int>& device, const FillGenerator& generator, bool replace) {
    const Target target = beginDraw();
    const ClipRegion& region = getCurrentClip();
    if (region.hasMask()) {
        const int top = std::max(device.y, region.bounds.y);
        // The far edges are summed in 64 bits and then capped, so a rectangle ending past the int
        // range cannot wrap to a negative edge and vanish.
        const int bottom =
            int(std::min<std::int64_t>(std::int64_t(device.y) + device.height, region.bounds.getBottom()));
        const int right = int(std::min<std::int64_t>(std::int64_t(device.x) + device.width, INT_MAX));
        for (int y = top; y < bottom; ++y)
            splitMaskRow(*region.mask, region.bounds, y, device.x, right, nullptr, nullptr,
                         [&](int x, int length, const std::uint8_t* cover) {
                             fillSpan(target, generator, x, y, length, cover, replace);
                         });
        return;
    }
    const Rectangle<int> targetArea{target.originX, target.originY, target.width, target.height};
    const bool solidARGB = target.format == Image::ARGB && generator.kind == FillType::solidColour;
    const PixelARGB c = generator.solidPixel;
    // Each clip rectangle is filled by itself, so a translucent colour comes out right only as
    // long as the clip's rectangles do not overlap; a shared pixel would be blended twice.
    for (const auto& clip : region.rects) {
        // The cut to the target is what permits the direct pointer below, since the rectangle
        // kernels get no bounds to check against.
        const Rectangle<int> piece = device.getIntersection(clip).getIntersection(targetArea);
        if (piece.isEmpty())
            continue;
        if (!solidARGB) {
            for (int y = piece.y; y < piece.getBottom(); ++y)
                fillSpan(target, generator, piece.x, y, piece.width, nullptr, replace);
            continue;
        }
        PixelARGB* dst = target.pixelAt(piece.x, piece.y);
        if (replace || pixelAlpha(c) == 255)
            spanblend::fillRect(dst, target.lineStride, std::size_t(piece.width), std::size_t(piece.height), c);
        else if (c != 0)
            spanblend::blendSolidRect(dst, target.lineStride, std::size_t(piece.width), std::size_t(piece.height), c);
    }
}

// Draws an upright rectangle with fractional edges from computed coverage instead of edges in the
// rasteriser. True means the rectangle is dealt with, even if nothing was visible; false means
// nothing was drawn and the caller must take the path route, so no pixel is blended twice.
bool SoftwareRenderer::fillAlignedRect(const Rectangle<float>& r, const AffineTransform& t,
                                       const FillGenerator& generator, bool replace) {
    // Rotation, skew and mirroring are left to the rasteriser. Written as a negated conjunction,
    // the test also turns away NaN, for which the comparisons are false.
    if (!(t.m01 == 0.0f && t.m10 == 0.0f && t.m00 > 0.0f && t.m11 > 0.0f))
        return false;
    const float left = t.m02 + t.m00 * r.x, right = t.m02 + t.m00 * (r.x + r.width);
    const float top = t.m12 + t.m11 * r.y, bottom = t.m12 + t.m11 * (r.y + r.height);
    // Empty and NaN extents fail here as well. The limit also keeps the int conversions and sums
    // such as d + n + 2 below far from overflow.
    if (!(right > left && bottom > top && left > -kAlignedLimit && top > -kAlignedLimit && right < kAlignedLimit &&
          bottom < kAlignedLimit))
        return false;
    const float floorLeft = std::floor(left), floorTop = std::floor(top);
    const int d = int(floorLeft), f = int(floorTop);
    const float lf = left - floorLeft, tf = top - floorTop, rr = right - floorLeft, bb = bottom - floorTop;
    // With all four edges on pixel boundaries each covered pixel is fully covered, so the
    // whole-pixel fill gives the same result without profiles.
    if (lf == 0.0f && tf == 0.0f && rr == std::floor(rr) && bb == std::floor(bb)) {
        fillDeviceRect({d, f, int(rr), int(bb)}, generator, replace);
        return true;
    }
    const int n = int(rr);
    // Rounded up so that a partly covered last row counts. For top 1.5 and bottom 4.25, f = 1, tf
    // = 0.5, bb = 3.25 and rows = 4: the first row has coverage 0.5, two middle rows have 1 and
    // the last 3.25 − 3 = 0.25.
    const int rows = int(std::ceil(bb));
    const ClipRegion& region = getCurrentClip();
    const Rectangle<int> clipBounds = region.getBounds();
    if (!Rectangle<int>(d, f, n + 2, rows).intersects(clipBounds))
        return true;

    // Row F, rows F + 1 … F + J − 2 and row F + J − 1 (when J ≥ 2) each have one profile.
    const RowProfile firstRow(std::min(bb, 1.0f) - tf, lf, rr, n);
    const RowProfile middleRows(1.0f, lf, rr, n);
    const RowProfile lastRow(bb - float(rows - 1), lf, rr, n);
    struct Band {
        int top, bottom;
        const RowProfile* profile;
    };
    const Band bands[3] = {
        {f, f + 1, &firstRow}, {f + 1, f + rows - 1, &middleRows}, {f + rows - 1, f + rows, &lastRow}};
    // A rectangle within one row uses the first profile alone, whose min(bb, 1) − tf already
    // accounts for both edges. With two rows the middle band is empty and its loops do nothing.
    const int bandCount = rows >= 2 ? 3 : 1;
    const Target target = beginDraw();

    if (target.format == Image::ARGB && generator.kind == FillType::solidColour && !replace && !region.hasMask()) {
        const PixelARGB c = generator.solidPixel;
        const Rectangle<int> targetArea{target.originX, target.originY, target.width, target.height};
        for (const auto& clipRect : region.rects) {
            // From here the clip rectangle also lies within the target, so a column test against
            // it is enough to keep the edge pixels inside the image.
            const Rectangle<int> clip = clipRect.getIntersection(targetArea);
            if (clip.isEmpty())
                continue;
            for (int b = 0; b < bandCount; ++b) {
                const int y0 = std::max(bands[b].top, clip.y), y1 = std::min(bands[b].bottom, clip.getBottom());
                if (y0 >= y1)
                    continue;
                const RowProfile& p = *bands[b].profile;
                const std::uint8_t middleByte = p.hasMiddle ? p.middle : 0;
                int runStart, runEnd;
                if (p.hasMiddle) {
                    // The run is the stretch of middle columns inside the clip. Taking the end no
                    // lower than the start keeps the width from going negative when the clip lies
                    // wholly to one side.
                    runStart = std::max(d + p.leadCount, clip.x);
                    runEnd = std::max(std::min(d + n, clip.getRight()), runStart);
                } else {
                    // Without middle columns the run is empty and only serves as the point from
                    // which the edge offsets are counted.
                    runStart = runEnd = clip.x;
                }
                if (middleByte == 0)
                    runEnd = runStart;
                spanblend::EdgePixel edges[5];
                std::size_t edgeCount = 0;
                // Offsets are relative to runStart and may be negative: with d = 2, n = 3 and an
                // open clip, the run is columns 3 and 4, the left edge has offset −1 and the right
                // edge, column 5, offset 2. Zero bytes are left out, so at most three entries are
                // used.
                auto addEdge = [&](int column, std::uint8_t byte) {
                    if (byte != 0 && column >= clip.x && column < clip.getRight())
                        edges[edgeCount++] = {column - runStart, mulPixel(c, byte)};
                };
                for (int k = 0; k < p.leadCount; ++k)
                    addEdge(d + k, p.lead[k]);
                if (p.hasMiddle) {
                    addEdge(d + n, p.trail[0]);
                    addEdge(d + n + 1, p.trail[1]);
                }
                if (edgeCount == 0 && runEnd == runStart)
                    continue;
                // True when the clip, and so the image, has at least one pixel before the run and
                // two after it. For a run of columns 3 and 4 the clip must include columns 2 … 6.
                const bool allowFastPath = clip.x < runStart && clip.getRight() >= runEnd + 2;
                // Coverage is multiplied into the colour once per band, as it is the same in each
                // of the band's rows. If only the left edge is visible, runStart may be just past
                // the clip, and the pixel is reached through offset −1.
                spanblend::fillRectWithEdges(target.pixelAt(runStart, y0), target.lineStride,
                                             std::size_t(runEnd - runStart), std::size_t(y1 - y0),
                                             mulPixel(c, middleByte), edges, edgeCount, allowFastPath);
            }
        }
        return true;
    }

    // General route: each row with its profile's bytes, clipped span by span.
    const std::size_t columns = std::size_t(n) + 2;
    // The profile bytes and the clip products need separate buffers, because the profiles are read
    // again for later rows while the products are rewritten for each span.
    auto& scratch = detail::RendererScratch::get();
    std::uint8_t* profileBytes = scratch.coverage2For(columns * 3);
    std::uint8_t* products = scratch.coverageFor(columns);
    for (int b = 0; b < bandCount; ++b)
        for (int k = 0; k < n + 2; ++k)
            profileBytes[std::size_t(b) * columns + std::size_t(k)] = bands[b].profile->at(k, n);
    // The profile covers columns d … d + n + 1; the cut to the clip's bounds is applied to each
    // piece below.
    const int x0 = std::max(clipBounds.x, d), x1 = std::min(d + n + 2, clipBounds.getRight());
    if (x0 >= x1)
        return true;
    const int rowFrom = std::max(f, clipBounds.y), rowTo = std::min(f + rows, clipBounds.getBottom());
    for (int y = rowFrom; y < rowTo; ++y) {
        const int b = y == f ? 0 : (y == f + rows - 1 ? 2 : 1);
        const RowProfile& p = *bands[bandCount == 1 ? 0 : b].profile;
        const std::uint8_t* bytes = profileBytes + std::size_t(bandCount == 1 ? 0 : b) * columns;  // from column d
        // Cuts a stretch of columns to x0 … x1 before taking the coverage pointer, so that bytes +
        // (a − d) still refers to the first column drawn.
        auto piece = [&](int a, int e, bool withCoverage) {
            a = std::max(a, x0);
            e = std::min(e, x1);
            if (a >= e)
                return;
            region.clipSpan(y, a, e, withCoverage ? bytes + (a - d) : nullptr, products,
                            [&](int px, int length, const std::uint8_t* cover) {
                                fillSpan(target, generator, px, y, length, cover, replace);
                            });
        };
        // Fully covered middle columns are passed without coverage, which lets fillSpan write
        // opaque or replacing fills directly. In a partly covered row the middle needs its bytes
        // too, so the row goes as one piece.
        if (p.hasMiddle && p.middle == 255) {
            piece(d, d + p.leadCount, true);
            piece(d + p.leadCount, d + n, false);
            piece(d + n, d + n + 2, true);
        } else {
            piece(d, d + n + 2, true);
        }
    }
    return true;
}

void SoftwareRenderer::fillRectThroughPath(const Rectangle<float>& r, const AffineTransform& t,
                                           const FillGenerator& generator, bool replace) {
    // The scratch path is shared with fillRectList and drawLine. It must stay untouched from the
    // clear until the rasteriser has taken its edges.
    Path& path = detail::RendererScratch::get().path;
    path.clear();
    path.addRectangle(r);
    fillPathWith(path, t, generator, replace);
}

void SoftwareRenderer::fillRect(const Rectangle<int>& r, bool replace) {
    // Only the clip is tested, not isVisible, because replacing with a transparent fill does
    // change pixels.
    if (isClipEmpty())
        return;
    const AffineTransform& t = getTransform();
    if (detail::isWholePixelTranslation(t)) {
        // Adds in 64 bits and holds the position to half the int range; with the size capped
        // likewise, x + width is at most INT_MAX − 1 and cannot overflow.
        const long long x = std::clamp<long long>(static_cast<long long>(r.x) + int(t.m02), INT_MIN / 2, INT_MAX / 2);
        const long long y = std::clamp<long long>(static_cast<long long>(r.y) + int(t.m12), INT_MIN / 2, INT_MAX / 2);
        fillDeviceRect({int(x), int(y), std::min(r.width, INT_MAX / 2), std::min(r.height, INT_MAX / 2)}, makeFill(),
                       replace);
        return;
    }
    // Ordinary blending goes to the float overload, which has its own visibility test; the steps
    // below remain for replacing under a scale, rotation or fractional shift.
    if (!replace) {
        fillRect(r.toFloat());
        return;
    }
    const FillGenerator generator = makeFill();
    if (!fillAlignedRect(r.toFloat(), t, generator, true))
        fillRectThroughPath(r.toFloat(), t, generator, true);
}

void SoftwareRenderer::fillRect(const Rectangle<float>& r) {
    if (!isVisible())
        return;
    const FillGenerator generator = makeFill();
    if (!fillAlignedRect(r, getTransform(), generator, false))
        fillRectThroughPath(r, getTransform(), generator, false);
}

void SoftwareRenderer::fillRectList(const std::vector<Rectangle<float>>& rectangles) {
    // All rectangles go into one path and are rasterised together, so a pixel touched by several
    // of them is blended at most once; separate fills would make a translucent colour denser
    // there. The identity passed to fillPath is right because fillPath adds the current transform.
    Path& path = detail::RendererScratch::get().path;
    path.clear();
    for (const auto& r : rectangles)
        path.addRectangle(r);
    fillPath(path, AffineTransform());
}

void SoftwareRenderer::drawLine(const Line<float>& line) {
    Path& path = detail::RendererScratch::get().path;
    path.clear();
    // The thickness is divided by the scale so that the line comes out one device pixel wide: at
    // scale 2 it is 0.5 user units. The lower bound avoids a division by zero for a collapsed
    // transform.
    path.addLineSegment(line, 1.0f / std::max(getTransform().getScaleFactor(), 0.000001f));
    fillPath(path, AffineTransform());
}

void SoftwareRenderer::drawImage(const Image& image, const AffineTransform& t) {
    if (image.isNull() || isClipEmpty())
        return;
    if (image.isSingleChannel()) {
        // A single-channel image acts as a stencil: its alpha narrows the clip and the current
        // fill is painted through it. The saved state confines that clip to this call, so the
        // restore must follow on the same path.
        saveState();
        clipToImageAlpha(image, t);
        Path outline;
        outline.addRectangle(image.getBounds().toFloat());
        fillPath(outline, t);
        restoreState();
        return;
    }
    const AffineTransform full = t.andThen(getTransform());
    // A whole-pixel shift maps source pixels one to one onto device pixels, so they can be copied
    // or blended without resampling.
    if (detail::isWholePixelTranslation(full)) {
        drawImageUnscaled(image, int(full.m02), int(full.m12));
        return;
    }
    // The image becomes the fill and its bounds the shape, so fractional or rotated borders get
    // the same edge coverage as an ordinary rectangle.
    const FillGenerator generator(image, full, getOpacity(), false, getCurrentState().quality != low);
    const Rectangle<float> bounds = image.getBounds().toFloat();
    if (!fillAlignedRect(bounds, full, generator, false))
        fillRectThroughPath(bounds, full, generator, false);
}

void SoftwareRenderer::drawImageUnscaled(const Image& image, int x, int y) {
    const auto alpha = detail::opacityToByte(getOpacity());
    const Target target = beginDraw();
    auto& scratch = detail::RendererScratch::get();
    // Holds coverage scaled by opacity. The image's width suffices, since the spans below are cut
    // to the image's area.
    std::uint8_t* coverageRow = scratch.coverage2For(std::size_t(image.getWidth()));
    const Image::BitmapData src = image.getBitmapDataForReading();
    const bool rgb = src.pixelFormat == Image::RGB;
    const Rectangle<int> area{x, y, src.width, src.height};

    // Draws one run of a row. The run must lie within area: the source pointer is computed from
    // row − y and x0 − x without a check. The target side needs no such promise, as runs that
    // leave it go to blendGeneric.
    auto span = [&](int x0, int row, int length, const std::uint8_t* cover) {
        const std::uint8_t* line = src.getLinePointer(row - y);
        const PixelARGB* pixels;
        if (rgb) {
            // RGB sources are widened to ARGB with alpha 255, so the same kernels serve both
            // formats and the pixels count as premultiplied.
            PixelARGB* converted = scratch.pixelsFor(std::size_t(length));
            const std::uint8_t* p = line + std::ptrdiff_t(x0 - x) * 3;
            for (int i = 0; i < length; ++i, p += 3)
                converted[i] = 0xFF000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
            pixels = converted;
        } else {
            pixels = reinterpret_cast<const PixelARGB*>(line) + (x0 - x);
        }
        const bool inside = target.format == Image::ARGB && target.contains(x0, row, length);
        // Opacity is folded into the coverage, or handed to a kernel that takes it directly. Where
        // neither fits, a constant row stands in for it: at opacity byte 128 each coverage byte is
        // 128.
        if (alpha != 255) {
            if (cover != nullptr) {
                spanblend::scaleMask(coverageRow, cover, alpha, std::size_t(length));
                cover = coverageRow;
            } else if (inside) {
                spanblend::blendPixelsAlpha(target.pixelAt(x0, row), pixels, std::size_t(length), alpha);
                return;
            } else {
                std::memset(coverageRow, alpha, std::size_t(length));
                cover = coverageRow;
            }
        }
        // At this point cover already includes the opacity. A null cover therefore means full
        // strength, which is why opaque RGB pixels can simply be copied while ARGB pixels still
        // have to be blended.
        if (inside) {
            PixelARGB* dst = target.pixelAt(x0, row);
            if (cover != nullptr)
                spanblend::blendPixelsMask(dst, pixels, cover, std::size_t(length));
            else if (rgb)
                std::memcpy(dst, pixels, std::size_t(length) * sizeof(PixelARGB));
            else
                spanblend::blendPixels(dst, pixels, std::size_t(length));
            return;
        }
        blendGeneric(target, x0, row, length, pixels, 0, cover, false);
    };

    const ClipRegion& region = getCurrentClip();
    if (region.hasMask()) {
        // Only rows shared by the image and the mask's bounds are visited; splitMaskRow then
        // breaks each row into runs with the coverage the mask gives them.
        const int top = std::max(area.y, region.bounds.y),
                  bottom = std::min(area.getBottom(), region.bounds.getBottom());
        for (int row = top; row < bottom; ++row)
            splitMaskRow(*region.mask, region.bounds, row, area.x, area.getRight(), nullptr, nullptr,
                         [&](int x0, int length, const std::uint8_t* cover) { span(x0, row, length, cover); });
        return;
    }
    // Pieces are cut to the clip and the image but not to the target; the inside test in span
    // decides whether the direct kernels may be used.
    for (const auto& clip : region.rects) {
        const Rectangle<int> piece = clip.getIntersection(area);
        for (int row = piece.y; row < piece.getBottom(); ++row)
            span(piece.x, row, piece.width, nullptr);
    }
}

}  // namespace morvel
