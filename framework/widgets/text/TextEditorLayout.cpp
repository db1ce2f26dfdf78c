// The text editor's lines: paragraphs wrapped at the text area's width (after the last space
// that fits), every line measured by itself; after one edit only the paragraphs it touched are
// laid out again and the lines after them shifted. Also the mapping between indices and points,
// scrolling to the caret, and painting the visible lines.
#include <algorithm>
#include <cmath>

#include "framework/core/Unicode.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/text/TextEditor.h"
#include "framework/widgets/text/internal/TextBytes.h"

namespace morvel {

namespace {

// The x of each code point's edge: count + 1 entries. A stray continuation byte is a glyph of
// its own to the font but no code point: its width joins the character before it.
std::vector<float> characterEdges(const Font& font, std::string_view bytes, int count) {
    std::vector<std::uint32_t> glyphs;
    std::vector<float> xs;
    font.getGlyphPositions(bytes, glyphs, xs);
    // One position per code point plus the final edge: the font's own list already fits.
    if (int(xs.size()) == count + 1)
        return xs;
    // The zeros still number count + 1, because callers index the edges by character.
    if (xs.size() != glyphs.size() + 1)  // a font without typeface measures nothing
        return std::vector<float>(std::size_t(count) + 1, 0.0f);
    std::vector<float> edges;
    edges.reserve(std::size_t(count) + 1);
    // g counts glyphs while decodeUTF8 moves `at` over the bytes, so the two stay in step. For
    // "a", a stray byte and "b" with positions 0, 8, 12, 20, the edges are 0, 12, 20: the stray
    // byte's 4 widen the "a".
    std::size_t g = 0;
    for (std::size_t at = 0; at < bytes.size(); ++g) {
        if (!textbytes::isContinuation(bytes[at]))
            edges.push_back(xs[g]);
        unicode::decodeUTF8(bytes, at);
    }
    edges.push_back(xs.back());
    return edges;
}

// The first line index whose start is above `index`, less one: the line holding it.
std::size_t lineHolding(const std::vector<TextEditor::Line>& lines, int index) {
    const auto it = std::upper_bound(lines.begin(), lines.end(), index,
                                     [](int i, const TextEditor::Line& line) { return i < line.start; });
    return it == lines.begin() ? 0 : std::size_t(it - lines.begin()) - 1;
}

}  // namespace

// ---- Geometry ----

Rectangle<float> TextEditor::textArea() const {
    const int bw = std::max(getWidth() - borderLeft_ - borderRight_, 0);
    const int bh = std::max(getHeight() - borderTop_ - borderBottom_, 0);
    const int w = std::max(bw - 2 * indentX_, 0), h = std::max(bh - 2 * indentY_, 0);
    // Halving what the indents took gives the normal indent when there is room: 98 pixels inside
    // the borders with an indent of 4 leave w = 90, starting 4 in. When there is none, the area
    // shrinks to nothing in the middle instead of turning inside out.
    return {float(borderLeft_ + (bw - w) / 2), float(borderTop_ + (bh - h) / 2), float(w), float(h)};
}

float TextEditor::wrapWidth() const {
    if (!multiLine_ || !wordWrap_)
        return kNoWrap;
    // The same width as textArea's, but never below 1, so an editor without room still has a
    // positive width to wrap at. The two must agree, or lines would wrap at a different place from
    // the visible edge.
    const int inner = std::max(std::max(getWidth() - borderLeft_ - borderRight_, 0) - 2 * indentX_, 0);
    return float(std::max(inner, 1));
}

String TextEditor::displayText() const {
    if (passwordCharacter_ == 0)
        return String(text_);
    // One mask character per code point keeps every index the same in the shown and the real text.
    return String::repeatedString(String::fromCodepoint(passwordCharacter_).toStringView(), length_);
}

std::string TextEditor::shownBytes(int start, int end, std::size_t byteStart) const {
    // The mask depends on the number of characters alone, so byteStart plays no part here.
    if (passwordCharacter_ != 0)
        return String::repeatedString(String::fromCodepoint(passwordCharacter_).toStringView(), end - start)
            .toStdString();
    std::size_t at = byteStart;
    for (int k = start; k < end && at < text_.size(); ++k)
        at = textbytes::next(text_, at);
    return text_.substr(byteStart, at - byteStart);
}

std::size_t TextEditor::byteOffset(int index) const {
    if (index <= 0)
        return 0;
    // Both ends are answered without walking through the text.
    if (index >= length_)
        return text_.size();
    std::size_t at = 0;
    int k = 0;
    // The lines know where they start while they are valid.
    if (layoutValid_ && !lines_.empty()) {
        // Starting at the line that holds the index limits the walk to that line. While the layout
        // is out of date, the walk starts at the beginning of the text instead.
        const Line& line = lines_[lineHolding(lines_, index)];
        at = line.byteStart;
        k = line.start;
    }
    for (; k < index && at < text_.size(); ++k)
        at = textbytes::next(text_, at);
    return at;
}

// ---- Layout ----

void TextEditor::invalidateLayout() {
    layoutValid_ = false;
    // Dropping the pending edit makes the next layout rebuild every line.
    pendingEdit_.reset();
}

void TextEditor::noteEdit(int index, int removed, int inserted) {
    // Only one edit can be replayed on the old lines. A second edit before the next layout finds
    // layoutValid_ already false and drops the first, so everything is laid out again. The flag
    // must therefore be tested before it is cleared.
    if (layoutValid_)
        pendingEdit_ = PendingEdit{index, removed, inserted};
    else
        pendingEdit_.reset();
    layoutValid_ = false;
}

void TextEditor::layout() {
    if (layoutValid_)
        return;
    // Without paragraphs to split, as in a single-line or password editor, the whole text is one
    // paragraph and a partial layout would save nothing.
    if (pendingEdit_ && splitsParagraphs() && !lines_.empty())
        layoutEdited(*pendingEdit_);
    else
        layoutAll();
    pendingEdit_.reset();
    layoutValid_ = true;
}

const std::vector<TextEditor::Line>& TextEditor::getLines() {
    layout();
    return lines_;
}

void TextEditor::layoutParagraph(int start, int end, std::size_t byteStart, float y, std::vector<Line>& out) const {
    const float lineHeight = font_.getHeight();
    const float w = wrapWidth();
    const std::string shown = shownBytes(start, end, byteStart);
    const int n = end - start;
    // An empty paragraph still gets a line, so after a layout lines_ has at least one entry; the
    // hit test and the caret rely on that.
    if (n == 0 || w >= kNoWrap * 0.1f) {
        out.push_back({start, end, y, characterEdges(font_, shown, n), byteStart});
        return;
    }
    // Where each code point starts in the shown and in the real text.
    std::vector<std::uint32_t> shownAt(std::size_t(n) + 1), realAt(std::size_t(n) + 1);
    // The arrays have n + 1 entries, the last being the byte length, so a line ending at n needs
    // no special case.
    for (std::size_t k = 0, at = 0; k <= std::size_t(n); ++k) {
        shownAt[k] = std::uint32_t(at);
        if (k < std::size_t(n))
            at = textbytes::next(shown, at);
    }
    if (passwordCharacter_ == 0) {
        for (std::size_t k = 0; k <= std::size_t(n); ++k)
            realAt[k] = shownAt[k];
    } else {
        // A mask character can take a different number of bytes from the character it hides, so
        // the real offsets need a walk of their own. With a three-byte mask over ASCII text,
        // character 2 starts at byte 6 of the shown text but at byte 2 of the real one.
        for (std::size_t k = 0, at = byteStart; k <= std::size_t(n); ++k) {
            realAt[k] = std::uint32_t(at - byteStart);
            if (k < std::size_t(n))
                at = textbytes::next(text_, at);
        }
    }
    // The paragraph is measured once as a whole to find the breaks; each line is then measured
    // again, so that its own edges start at 0.
    const std::vector<float> p = characterEdges(font_, shown, n);
    for (int s = 0; s < n;) {
        int lineEnd = n, afterSpace = -1;
        for (int k = s; k < n; ++k) {
            if (p[std::size_t(k) + 1] - p[std::size_t(s)] > w) {
                // Breaks after the last space on the line, else before the character that does not
                // fit, but always takes at least one character, or the loop would never end. With
                // characters 10 wide and w = 45, "ab cd" overflows at "d" and becomes "ab " and
                // "cd", while "abcde" becomes "abcd" and "e".
                lineEnd = afterSpace > s ? afterSpace : (k > s ? k : s + 1);
                break;
            }
            if (shown[shownAt[std::size_t(k)]] == ' ')
                afterSpace = k + 1;
        }
        const std::string_view bytes = std::string_view(shown).substr(
            shownAt[std::size_t(s)], shownAt[std::size_t(lineEnd)] - shownAt[std::size_t(s)]);
        // Positions inside the paragraph become positions in the text. Each wrapped line ends
        // exactly where the next starts, and layoutEdited uses that to tell a wrap from a
        // paragraph's end.
        out.push_back({start + s, start + lineEnd, y, characterEdges(font_, bytes, lineEnd - s),
                       byteStart + realAt[std::size_t(s)]});
        y += lineHeight;
        s = lineEnd;
    }
}

void TextEditor::layoutAll() {
    lines_.clear();
    const float lineHeight = font_.getHeight();
    // Here any "\n" stays inside the one paragraph; a multi-line password editor can still wrap.
    if (!splitsParagraphs()) {
        layoutParagraph(0, length_, 0, 0.0f, lines_);
        return;
    }
    int start = 0;
    std::size_t byteStart = 0;
    for (;;) {
        // Searching bytes is enough, as "\n" never occurs inside a multi-byte UTF-8 character.
        const std::size_t newline = text_.find('\n', byteStart);
        const std::size_t byteEnd = newline == std::string::npos ? text_.size() : newline;
        const int end =
            start + int(unicode::countCodepoints(std::string_view(text_).substr(byteStart, byteEnd - byteStart)));
        layoutParagraph(start, end, byteStart, lines_.empty() ? 0.0f : lines_.back().y + lineHeight, lines_);
        if (newline == std::string::npos)
            break;
        // Skipping the "\n" leaves a gap of one between paragraphs: "ab\ncd" gives [0, 2) and [3,
        // 5). A text ending in "\n" gets a last, empty line.
        start = end + 1;
        byteStart = newline + 1;
    }
}

void TextEditor::layoutEdited(const PendingEdit& edit) {
    // The old lines of the paragraphs the edit touched: back to the first one's start, on to the
    // last one's end (a line ending where the next starts is wrapped, not a paragraph's end).
    std::size_t first = lineHolding(lines_, edit.index);
    while (first > 0 && lines_[first - 1].end == lines_[first].start)
        --first;
    // The lines still carry indices from before the edit, so the end of the removed range is
    // looked up in those terms.
    std::size_t last = lineHolding(lines_, edit.index + edit.removed);
    while (last + 1 < lines_.size() && lines_[last].end == lines_[last + 1].start)
        ++last;
    const int delta = edit.inserted - edit.removed;
    // Nothing before the edit moves, so start holds as it is, while end is carried over to the new
    // text. Replacing 1 code point by 4 gives a delta of 3, and an old region [10, 20) becomes
    // [10, 23).
    const int start = lines_[first].start, end = lines_[last].end + delta;
    const std::size_t byteStart = lines_[first].byteStart;

    std::vector<Line> fresh;
    const float lineHeight = font_.getHeight();
    int from = start;
    std::size_t at = byteStart, regionEnd = byteStart;
    for (;;) {
        // The paragraph's end: the next "\n" before the region's end, else the region's end.
        std::size_t scan = at;
        int k = from;
        // Inserted text may contain "\n", so one old paragraph can become several; a removed "\n"
        // joins two into one.
        for (; k < end && scan < text_.size() && text_[scan] != '\n'; ++k)
            scan = textbytes::next(text_, scan);
        layoutParagraph(from, k, at, fresh.empty() ? lines_[first].y : fresh.back().y + lineHeight, fresh);
        if (k >= end) {
            // This is the byte of the "\n" after the region, or the end of the text.
            regionEnd = scan;
            break;
        }
        from = k + 1;
        at = scan + 1;
    }

    // The lines after the region: the same paragraphs, moved (the "\n" after the region first).
    const float shift = float(int(fresh.size()) - int(last - first + 1)) * lineHeight;
    // The lines below keep their wrapping and their edges; only their positions change. They move
    // by the change in the number of lines: three fresh lines for two old ones, 20 high, push them
    // down by 20.
    if (last + 1 < lines_.size()) {
        const std::size_t oldAfter = lines_[last + 1].byteStart, newAfter = regionEnd + 1;
        for (std::size_t i = last + 1; i < lines_.size(); ++i) {
            Line& line = lines_[i];
            line.start += delta;
            line.end += delta;
            line.y += shift;
            // A line's distance in bytes from the first line after the region is not changed by
            // the edit, so it is carried over to that line's new place. With oldAfter 30 and
            // newAfter 33, a line at 42 goes to 45.
            line.byteStart = line.byteStart - oldAfter + newAfter;
        }
    }
    // The old lines give way to the fresh ones; only a change of their number moves the rest.
    const std::size_t oldCount = last - first + 1;
    // This has to follow the loop above, because `last` counts the old lines.
    const auto place = lines_.begin() + std::ptrdiff_t(first);
    if (fresh.size() > oldCount)
        lines_.insert(place + std::ptrdiff_t(oldCount), fresh.size() - oldCount, Line{});
    else if (fresh.size() < oldCount)
        lines_.erase(place + std::ptrdiff_t(fresh.size()), place + std::ptrdiff_t(oldCount));
    // begin() is taken anew because the insert or erase may have invalidated `place`. By now there
    // are exactly as many slots as fresh lines.
    std::move(fresh.begin(), fresh.end(), lines_.begin() + std::ptrdiff_t(first));
}

int TextEditor::lineOfIndex(int index) {
    layout();
    return int(lineHolding(lines_, index));
}

float TextEditor::xOfIndex(const Line& line, int index) const {
    const int last = int(line.xs.size()) - 1;
    // An index outside the line gives its nearest end, so paint can pass a selection that spans
    // several lines.
    return line.xs[std::size_t(std::clamp(index - line.start, 0, last))];
}

// ---- Points and indices ----

int TextEditor::getTextIndexAt(float x, float y) {
    layout();
    const Rectangle<float> area = textArea();
    // At least 1, so a font without height cannot cause a division by zero.
    const float lineHeight = std::max(font_.getHeight(), 1.0f);
    const double row = std::floor(double(y - area.y + scrollY_) / double(lineHeight));
    // The row is clamped as a double, before it becomes an integer, so a point far outside picks
    // the first or last line and cannot overflow the conversion. With area.y 4, a scroll of 30 and
    // lines of 20, y = 40 gives 66 / 20, which is row 3.
    const std::size_t lineIndex = std::size_t(std::clamp(row, 0.0, double(lines_.size() - 1)));
    const Line& line = lines_[lineIndex];
    const float lx = x - area.x + scrollX_;
    // The nearest edge; the first of equals.
    const auto it = std::lower_bound(line.xs.begin(), line.xs.end(), lx);
    std::size_t k = std::size_t(it - line.xs.begin());
    // k is the first edge at or right of the point, and past the last edge it falls back to that
    // one. With edges 0, 8, 18 and a point at 13, k starts at 2, but both neighbours are 5 away,
    // so it steps back to 1.
    if (k == line.xs.size())
        k = line.xs.size() - 1;
    else if (k > 0 && lx - line.xs[k - 1] <= line.xs[k] - lx)
        --k;
    return clampIndex(line.start + int(k));
}

Rectangle<float> TextEditor::getCaretRectangle() {
    layout();
    const Rectangle<float> area = textArea();
    const Line& line = lines_[lineHolding(lines_, caret_)];
    // The centring of a single line is not included; paint adds verticalOffset itself.
    return {area.x + xOfIndex(line, caret_) - scrollX_, area.y + line.y - scrollY_, 1.5f, font_.getHeight()};
}

void TextEditor::scrollToCaret() {
    layout();
    const Line& line = lines_[lineHolding(lines_, caret_)];
    const float cx = xOfIndex(line, caret_), ly = line.y, lh = font_.getHeight();
    const Rectangle<float> area = textArea();
    // Lines that wrap do not scroll sideways, so scrollX_ is left alone for them.
    if (!(multiLine_ && wordWrap_)) {
        const float vw = area.width;
        // Keeps 2 pixels free at the right for the caret, which is 1.5 wide. In an area of 100, a
        // caret at 150 sets the scroll to 52.
        if (cx - scrollX_ > vw - 2.0f)
            scrollX_ = cx - vw + 2.0f;
        // Going left, the caret is placed about a third of the way in, so that text before it
        // shows too: from a scroll of 52, a caret at 40 in an area of 100 gives 10.
        if (cx < scrollX_)
            scrollX_ = std::max(cx - 0.3f * vw, 0.0f);
    }
    if (!multiLine_) {
        scrollY_ = std::max(scrollY_, 0.0f);
        return;
    }
    float top = std::min(ly, scrollY_);
    if (ly + lh - top > area.height)
        top = ly + lh - area.height;
    scrollY_ = std::max(top, 0.0f);
}

// ---- Painting ----

float TextEditor::verticalOffset() const {
    // A single line is centred in its area; one taller than the area starts at the top.
    return multiLine_ ? 0.0f : std::max((textArea().height - font_.getHeight()) / 2.0f, 0.0f);
}

void TextEditor::paint(Graphics& g) {
    LookAndFeel& lf = lookAndFeelOf(*this);
    lf.fillTextEditorBackground(g, getWidth(), getHeight(), *this);
    // Edits only mark the lines as out of date, so they must be brought up to date before lines_
    // is read below.
    layout();
    g.saveState();
    // The clip is the space inside the borders, wider than the text area, so scrolled text may
    // show in the indents but not over the borders.
    g.reduceClipRegion(Rectangle<int>{borderLeft_, borderTop_, std::max(getWidth() - borderLeft_ - borderRight_, 0),
                                      std::max(getHeight() - borderTop_ - borderBottom_, 0)});
    g.setFont(font_);
    const bool focused = hasKeyboardFocus(false);
    const Rectangle<float> area = textArea();
    if (length_ == 0 && !placeholder_.isEmpty() && !focused) {
        g.setColour(placeholderColour_);
        g.drawText(placeholder_.toStringView(), area, multiLine_ ? Justification::topLeft : Justification::centredLeft,
                   true);
    }
    const float offset = verticalOffset();
    const float lineHeight = font_.getHeight();
    const int lo = getSelectionStart(), hi = getSelectionLimit();
    const Colour selection = findColour(ColourId::textEditorSelection).withMultipliedAlpha(focused ? 1.0f : 0.5f);
    const Colour text = findColour(ColourId::textEditorText).withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f);
    // Lines above the view are passed over without a look.
    const float firstTop = scrollY_ - offset - area.y - lineHeight;
    auto it =
        std::lower_bound(lines_.begin(), lines_.end(), firstTop, [](const Line& line, float y) { return line.y < y; });
    // The binary search above needs line.y to ascend, which also lets the loop stop at the first
    // line below the editor. Painting thus costs what is visible, not the whole text.
    for (; it != lines_.end(); ++it) {
        const Line& line = *it;
        const float top = area.y + line.y - scrollY_ + offset;
        if (top + lineHeight < 0.0f)
            continue;
        if (top > float(getHeight()))
            break;
        // Both tests include the ends, so an empty line inside the selection passes too and shows
        // as a strip 2 pixels wide.
        if (lo < hi && line.end >= lo && line.start <= hi) {
            const float x1 = xOfIndex(line, std::max(line.start, lo)), x2 = xOfIndex(line, std::min(line.end, hi));
            g.setColour(selection);
            g.fillRect(Rectangle<float>{area.x + x1 - scrollX_, top, std::max(x2 - x1, 2.0f), lineHeight});
        }
        g.setColour(text);
        // The text is drawn at its baseline, hence the ascent added to the line's top.
        g.drawSingleLineText(shownBytes(line.start, line.end, line.byteStart), area.x - scrollX_,
                             top + font_.getAscent(), Justification::left);
    }
    if (focused && showCaret_ && !readOnly_ && isEnabled()) {
        // Without a caret colour of its own, the caret takes the text colour, not dimmed.
        const Colour caret = isColourSpecified(ColourId::textEditorCaret) ? findColour(ColourId::textEditorCaret)
                                                                          : findColour(ColourId::textEditorText);
        Rectangle<float> r = getCaretRectangle();
        r.y += offset;
        g.setColour(caret);
        g.fillRect(r);
    }
    g.restoreState();
}

void TextEditor::paintOverChildren(Graphics& g) {
    lookAndFeelOf(*this).drawTextEditorOutline(g, getWidth(), getHeight(), *this);
}

void TextEditor::resized() {
    // The wrap width follows the component's width, so no line can be kept.
    invalidateLayout();
    repaint();
}

}  // namespace morvel
