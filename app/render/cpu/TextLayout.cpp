/*
 * Turns a styled, possibly multi-line UTF-8 string into one path of glyph outlines, together with
 * the box the whole text spans. layoutText splits the text at newlines, measures every line in
 * full and derives the block and each line's start from those full widths. A partial reveal then
 * spends a budget of code points line by line over that fixed placement, so text already shown
 * does not move as more appears.
 */
#include "app/render/cpu/internal/TextLayout.h"

#include <algorithm>
#include <vector>

#include "framework/graphics/fonts/Font.h"
#include "framework/graphics/text/GlyphArrangement.h"

namespace ardel::detail {

namespace {

bool isContinuationByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 && b <= 0xBF;
}

// The first `count` code points of the line (a multi-byte character is never cut).
std::string_view firstCodePoints(std::string_view line, std::int64_t count) {
    std::int64_t seen = 0;
    // Cuts just before the lead byte of code point number `count`. With "éa" (bytes C3 A9 61) and
    // count 1, the lead C3 raises seen to 1, A9 is skipped, and 'a' finds seen equal to 1, so the
    // first two bytes come back. A count of 0 gives an empty view.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (!isContinuationByte(line[i]) && seen++ == count)
            return line.substr(0, i);
    return line;
}

// Never returns an empty vector: empty text gives one empty line and a trailing newline adds one,
// so layoutText may subtract 1 from the line count. The views point into `text`, whose characters
// must outlive them.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(from));
            return lines;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
}

morvel::Font fontFor(const TextStyle& style, float height) {
    const int flags = (style.bold ? morvel::Font::bold : 0) | (style.italic ? morvel::Font::italic : 0);
    return style.font.isEmpty() ? morvel::Font(height, flags) : morvel::Font(style.font, height, flags);
}

}  // namespace

std::int64_t codePointCount(std::string_view text) {
    return std::int64_t(std::count_if(text.begin(), text.end(), [](char c) { return !isContinuationByte(c); }));
}

TextBlock layoutText(const TextStyle& style, float scale, float centreX, float centreY, std::int64_t maxChars,
                     bool cursor) {
    const double wanted = style.size * double(scale);
    const float h = float(wanted >= 1.0 ? wanted : 1.0);  // NaN too becomes the 1-pixel font
    const morvel::Font font = fontFor(style, h);
    const std::vector<std::string_view> lines = splitLines(style.text.toStringView());

    std::vector<float> widths;
    widths.reserve(lines.size());
    float blockWidth = 0;
    for (std::string_view line : lines) {
        widths.push_back(line.empty() ? 0.0f : font.getStringWidth(line));
        blockWidth = std::max(blockWidth, widths.back());
    }
    // Leading below 0.5 counts as 0.5, which keeps lines from collapsing onto each other or
    // running upwards.
    const float pitch = h * float(std::max(style.leading, 0.5));
    const float ascent = font.getAscent(), descent = font.getDescent();
    // Only the gaps between lines use the pitch: three lines at h 20 and leading 1.2 span 2 × 24
    // plus one ascent and one descent.
    const float blockHeight = pitch * float(lines.size() - 1) + ascent + descent;
    const float left = centreX - blockWidth / 2, top = centreY - blockHeight / 2;

    TextBlock result;
    morvel::GlyphArrangement glyphs;
    float& cursorX = result.cursorX;
    float& cursorBaseline = result.cursorBaseline;
    std::int64_t budget = maxChars;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float x = style.align == 0   ? left
                        : style.align == 2 ? left + blockWidth - widths[i]
                                           : centreX - widths[i] / 2;
        const float baseline = top + ascent + pitch * float(i);
        std::string_view shown = lines[i];
        if (maxChars >= 0) {
            if (budget <= 0 && i > 0)
                break;
            const std::int64_t count = codePointCount(shown);
            if (budget < count)
                shown = firstCodePoints(shown, std::max<std::int64_t>(budget, 0));
            cursorX = x + (shown.empty() ? 0.0f : font.getStringWidth(shown));
            cursorBaseline = baseline;
            budget -= count;
        }
        if (!shown.empty())
            glyphs.addLineOfText(font, shown, x, baseline);
    }

    glyphs.createPath(result.outline);
    // Without a reveal cursorX keeps its initial -1, so no bar is drawn even if one was asked for.
    if (cursor && cursorX >= 0)
        result.outline.addRectangle(cursorX + 0.04f * h, cursorBaseline - 0.95f * ascent, std::max(0.07f * h, 1.0f),
                                    1.1f * ascent);
    result.block = {left, top, blockWidth, blockHeight};
    return result;
}

}  // namespace ardel::detail
