// Text in the software renderer: glyph bitmaps from the shared glyph cache, placed to a
// quarter pixel horizontally and whole pixels vertically; large or transformed text is filled
// from its outlines.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "framework/graphics/GlyphArrangement.h"
#include "framework/graphics/GlyphCache.h"
#include "framework/graphics/RenderMath.h"
#include "framework/graphics/RendererScratch.h"
#include "framework/graphics/SoftwareRenderer.h"
#include "framework/graphics/SpanBlend.h"
#include "framework/graphics/TextCoverageTables.h"

namespace morvel {

namespace {

// Above this device size glyphs are filled from outlines instead of cached.
constexpr float kMaxCachedGlyphSize = 200.0f;
// Glyph boxes farther out than this cannot meet any image.
constexpr std::int64_t kFarAway = std::int64_t(1) << 30;

std::vector<std::uint8_t>& liftedRow() {
    thread_local std::vector<std::uint8_t> row;
    return row;
}

}  // namespace

void SoftwareRenderer::drawGlyphs(const PositionedGlyph* glyphs, std::size_t count, const AffineTransform& t) {
    if (glyphs == nullptr || count == 0 || !isVisible())
        return;
    const AffineTransform& s = getTransform();
    const float m00 = s.m00 * t.m00 + s.m01 * t.m10, m01 = s.m00 * t.m01 + s.m01 * t.m11;
    const float m10 = s.m10 * t.m00 + s.m11 * t.m10, m11 = s.m10 * t.m01 + s.m11 * t.m11;
    const float m02 = s.m02 + s.m00 * t.m02 + s.m01 * t.m12, m12 = s.m12 + s.m10 * t.m02 + s.m11 * t.m12;
    const bool simple = m01 == 0.0f && m10 == 0.0f && m00 > 0.0f && std::fabs(m00 - m11) < 0.0001f;

    const State& state = getCurrentState();
    const FillGenerator generator(state.fill, s, state.opacity, true, true);
    const Target target = beginDraw();
    const bool solid = generator.kind == FillType::solidColour;
    const PixelARGB colour = generator.solidPixel;
    const std::uint8_t* table = solid ? textCoverageTable(colour) : nullptr;
    const bool lightOnDark = solid && pixelAlpha(colour) != 0 && textLuminance(colour) >= 128;
    const ClipRegion& region = getCurrentClip();
    const bool fast = target.format == Image::ARGB && solid && !region.hasMask();
    const Rectangle<int> clipBounds = region.getBounds();
    const Rectangle<int> targetArea{target.originX, target.originY, target.width, target.height};
    auto& scratch = detail::RendererScratch::get();

    GlyphCache& cache = GlyphCache::getInstance();
    std::lock_guard<std::mutex> lock(cache.getMutex());
    for (std::size_t i = 0; i < count; ++i) {
        const PositionedGlyph& g = glyphs[i];
        const std::shared_ptr<const Typeface>& typeface = g.font.getTypeface();
        if (g.isWhitespace() || typeface == nullptr)
            continue;
        const float size = m00 * g.font.getHeight();
        if (!simple || !(size <= kMaxCachedGlyphSize)) {
            fillPath(g.getPath(), t);
            continue;
        }
        const bool syntheticItalic = g.font.isItalic() && !typeface->getFont().isItalic();
        const float penX = m00 * g.x + m02;
        const float floorX = std::floor(penX);
        const int phase = std::clamp(int(std::floor((penX - floorX) * 4.0f)), 0, 3);
        const std::shared_ptr<const CachedGlyph>& cached =
            cache.find(typeface.get(), g.glyph, size, g.font.getHorizontalScale(), phase, syntheticItalic, lightOnDark);
        if (cached->useOutline) {
            fillPath(g.getPath(), t);
            continue;
        }
        if (cached->width < 1 || cached->height < 1)
            continue;
        const std::int64_t left = detail::floorToInt64(penX) + cached->x;
        const std::int64_t top = detail::floorToInt64(std::round(double(m11) * g.y + m12)) + cached->y;
        if (left < -kFarAway || left > kFarAway || top < -kFarAway || top > kFarAway)
            continue;
        const Rectangle<int> box{int(left), int(top), cached->width, cached->height};
        if (!box.intersects(clipBounds))
            continue;

        const bool lift = table != nullptr && !cached->systemRendered;
        std::uint8_t* lifted = nullptr;
        if (lift) {
            auto& row = liftedRow();
            if (row.size() < std::size_t(box.width))
                row.resize(std::size_t(box.width));
            lifted = row.data();
        }
        // The coverage of glyph row r, lifted through the table when one applies.
        auto rowCoverage = [&](int r) -> const std::uint8_t* {
            const std::uint8_t* bytes = cached->coverage.data() + std::size_t(r) * std::size_t(box.width);
            if (!lift)
                return bytes;
            for (int k = 0; k < box.width; ++k)
                lifted[k] = table[bytes[k]];
            return lifted;
        };

        if (fast) {
            for (const auto& clipRect : region.rects) {
                const Rectangle<int> piece = clipRect.getIntersection(box).getIntersection(targetArea);
                for (int y = piece.y; y < piece.getBottom(); ++y) {
                    const std::uint8_t* cover = rowCoverage(y - box.y) + (piece.x - box.x);
                    spanblend::blendSolidMask(target.pixelAt(piece.x, y), cover, std::size_t(piece.width), colour);
                }
            }
            continue;
        }
        std::uint8_t* products = scratch.coverageFor(std::size_t(box.width));
        const int x0 = std::max(box.x, clipBounds.x), x1 = std::min(box.getRight(), clipBounds.getRight());
        const int y0 = std::max(box.y, clipBounds.y), y1 = std::min(box.getBottom(), clipBounds.getBottom());
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* cover = rowCoverage(y - box.y) + (x0 - box.x);
            region.clipSpan(y, x0, x1, cover, products, [&](int x, int length, const std::uint8_t* pieceCover) {
                fillSpan(target, generator, x, y, length, pieceCover, false);
            });
        }
    }
}

}  // namespace morvel
