#include "framework/graphics/text/GlyphArrangement.h"

#include <algorithm>

#include "framework/graphics/fonts/TypefaceRegistry.h"
#include "framework/graphics/text/internal/DecodeUtf8.h"

namespace morvel {

bool PositionedGlyph::isWhitespace() const {
    return GlyphArrangement::isWhitespace(character);
}

Path PositionedGlyph::getPath() const {
    Path path;
    const std::shared_ptr<const Typeface>& typeface = font.getTypeface();
    if (typeface == nullptr || isWhitespace())
        return path;
    const float h = font.getHeight();
    const float slant = font.isItalic() && !typeface->getFont().isItalic() ? -0.2f * h : 0.0f;
    path.addPath(*typeface->getGlyphPath(glyph), AffineTransform(h * font.getHorizontalScale(), slant, x, 0.0f, h, y));
    return path;
}

float GlyphArrangement::shapeRun(const Font& font, std::string_view text, float x, float y,
                                 std::vector<PositionedGlyph>& out) const {
    // Grown by doubling: reserving just this run's room would move every glyph of the earlier
    // lines once more for each line added.
    if (out.capacity() - out.size() < text.size())
        out.reserve(std::max(out.size() + text.size(), 2 * out.capacity()));
    const std::shared_ptr<const Typeface>& typeface = font.getTypeface();
    const float height = font.getHeight();
    const float scale = height * font.getHorizontalScale();
    const float extraSpacing = font.getExtraSpacing();
    const bool kerning = font.isKerningEnabled();

    // The font of the last fallback face, reused while consecutive characters fall back to it.
    std::shared_ptr<const Typeface> fallbackFace;
    Font fallbackFont(std::shared_ptr<const Typeface>(), height, font.getStyleFlags());

    uint32_t previousGlyph = 0;
    const Typeface* previousFace = nullptr;
    for (size_t pos = 0; pos < text.size();) {
        const uint32_t c = decodeUtf8(text, pos);
        if (c == '\r')
            continue;
        uint32_t glyph = typeface != nullptr ? typeface->getGlyphIndex(c) : 0;
        const Typeface* face = typeface.get();
        const Font* glyphFont = &font;
        if (glyph == 0 && typeface != nullptr && c >= 0x21 && c != 0xFEFF) {
            std::shared_ptr<const Typeface> other = TypefaceRegistry::getInstance().findForCharacter(c, typeface);
            if (other != nullptr && other != typeface) {
                if (other != fallbackFace) {
                    fallbackFont =
                        Font(other, height, font.getStyleFlags()).withHorizontalScale(font.getHorizontalScale());
                    fallbackFace = std::move(other);
                }
                glyph = fallbackFace->getGlyphIndex(c);
                face = fallbackFace.get();
                glyphFont = &fallbackFont;
            }
        }
        if (kerning && previousGlyph != 0 && face != nullptr && face == previousFace)
            x += face->getKerning(previousGlyph, glyph) * scale;

        float w = 0.0f;
        if (face == nullptr)
            w = c == '\t' ? scale : 0.0f;
        else if (c == '\t')
            w = 4.0f * face->getGlyphAdvance(face->getGlyphIndex(' ')) * scale;
        else if (c != '\n')
            w = (face->getGlyphAdvance(glyph) + extraSpacing) * scale;

        out.push_back({*glyphFont, glyph, c, x, y, w});
        x += w;
        previousGlyph = glyph;
        previousFace = face;
    }
    return x;
}

void GlyphArrangement::reorderRtl(std::vector<PositionedGlyph>& glyphs, size_t from) {
    const size_t n = glyphs.size();
    size_t i = from;
    while (i < n) {
        while (i < n && !isRightToLeft(glyphs[i].character))
            ++i;
        if (i >= n)
            return;
        const size_t first = i;
        size_t last = i;
        for (size_t j = i + 1; j < n; ++j) {
            const uint32_t c = glyphs[j].character;
            if (isRightToLeft(c))
                last = j;
            else if (!isWhitespace(c))
                break;
        }
        float position = glyphs[last].x + glyphs[last].w;
        for (size_t k = first; k <= last; ++k) {
            position -= glyphs[k].w;
            glyphs[k].x = position;
        }
        std::reverse(glyphs.begin() + std::ptrdiff_t(first), glyphs.begin() + std::ptrdiff_t(last) + 1);
        i = last + 1;
    }
}

void GlyphArrangement::addLineOfText(const Font& font, std::string_view text, float x, float y) {
    const size_t start = glyphs_.size();
    shapeRun(font, text, x, y, glyphs_);
    reorderRtl(glyphs_, start);
}

void GlyphArrangement::addCurtailedLineOfText(const Font& font, std::string_view text, float x, float y, float maxWidth,
                                              bool useEllipsis) {
    const size_t start = glyphs_.size();
    const float end = shapeRun(font, text, x, y, glyphs_);
    if (end - x > maxWidth) {
        std::vector<PositionedGlyph> ellipsis;
        const float ellipsisWidth = useEllipsis ? shapeRun(font, "...", 0.0f, y, ellipsis) : 0.0f;
        while (glyphs_.size() > start && glyphs_.back().x + glyphs_.back().w - x > maxWidth - ellipsisWidth)
            glyphs_.pop_back();
        while (glyphs_.size() > start && glyphs_.back().isWhitespace())
            glyphs_.pop_back();
        const float shift = glyphs_.size() > start ? glyphs_.back().x + glyphs_.back().w : x;
        for (PositionedGlyph& g : ellipsis) {
            g.x += shift;
            glyphs_.push_back(std::move(g));
        }
    }
    reorderRtl(glyphs_, start);
}

void GlyphArrangement::clampRange(size_t start, size_t count, size_t& begin, size_t& end) const {
    begin = std::min(start, glyphs_.size());
    end = count > glyphs_.size() - begin ? glyphs_.size() : begin + count;
}

Rectangle<float> GlyphArrangement::getBoundingBox(size_t start, size_t count, bool includeWhitespace) const {
    size_t begin = 0, end = 0;
    clampRange(start, count, begin, end);
    Rectangle<float> box;
    for (size_t i = begin; i < end; ++i) {
        const PositionedGlyph& g = glyphs_[i];
        if (!includeWhitespace && g.isWhitespace())
            continue;
        const std::shared_ptr<const Typeface>& typeface = g.font.getTypeface();
        const float ascent = typeface != nullptr ? typeface->getAscent() : 0.8f;
        const float descent = typeface != nullptr ? typeface->getDescent() : 0.2f;
        const float h = g.font.getHeight();
        const Rectangle<float> glyphBox(g.x, g.y - ascent * h, g.w, (ascent + descent) * h);
        if (!glyphBox.isEmpty())
            box = box.getUnion(glyphBox);
    }
    return box;
}

void GlyphArrangement::justifyGlyphs(size_t start, size_t count, float x, float y, float width, float height,
                                     Justification justification) {
    if (count == 0 || start >= glyphs_.size())
        return;
    Rectangle<float> box = getBoundingBox(start, count, false);
    if (box.isEmpty())
        box = getBoundingBox(start, count, true);
    float dx = 0.0f, dy = 0.0f;
    if (justification.testFlags(Justification::horizontallyCentred))
        dx = (width - box.width) * 0.5f;
    else if (justification.testFlags(Justification::right))
        dx = width - box.width;
    if (justification.testFlags(Justification::verticallyCentred))
        dy = (height - box.height) * 0.5f;
    else if (justification.testFlags(Justification::bottom))
        dy = height - box.height;
    moveRangeOfGlyphs(start, count, x + dx - box.x, y + dy - box.y);
}

void GlyphArrangement::moveRangeOfGlyphs(size_t start, size_t count, float dx, float dy) {
    size_t begin = 0, end = 0;
    clampRange(start, count, begin, end);
    for (size_t i = begin; i < end; ++i) {
        glyphs_[i].x += dx;
        glyphs_[i].y += dy;
    }
}

void GlyphArrangement::createPath(Path& path) const {
    for (const PositionedGlyph& g : glyphs_)
        path.addPath(g.getPath());
}

}  // namespace morvel
