// Layout as properties over random texts and widths (lines fit or hold one character, tile their
// paragraph, break after their last space; the index under each caret is that caret's), the
// documented wrap table, an edit laid out anew in place equal to a whole layout, the
// scroll to the caret, and positions above, below and beside the lines.
#include <gtest/gtest.h>

#include <random>

#include "framework/core/Unicode.h"
#include "framework/widgets/text/TextEditor.h"

using namespace morvel;

namespace {

// An editor whose wrap width is w (the borders of 1 and indents of 4 around it).
void setWrapWidth(TextEditor& editor, float w) {
    editor.setSize(int(w) + 10, 400);
}

std::string randomText(std::mt19937& random) {
    static const std::vector<std::string> pieces = {
        "a", "b", "word", " ", " ", "  ", "\xc3\xa9", "\xce\xbb", "\xe4\xb8\xad", "W", "\n", "longerword", "i"};
    std::string out;
    const int n = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < n; ++i)
        out += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    return out;
}

struct Paragraph {
    int start, end;
};

std::vector<Paragraph> paragraphsOf(const std::u32string& text) {
    std::vector<Paragraph> out;
    int start = 0;
    for (int i = 0; i <= int(text.size()); ++i)
        if (i == int(text.size()) || text[std::size_t(i)] == U'\n') {
            out.push_back({start, i});
            start = i + 1;
        }
    return out;
}

void expectLinesOfTheSpecification(TextEditor& editor, float w) {
    const std::u32string text = unicode::utf8ToUTF32(editor.getTextBytes());
    const auto& lines = editor.getLines();
    std::size_t li = 0;
    for (const Paragraph& p : paragraphsOf(text)) {
        // The paragraph measured in one piece: a line fits when its span of it does (its own
        // measure may be wider by the kerning with the character after it).
        std::vector<std::uint32_t> glyphs;
        std::vector<float> edges;
        editor.getFont().getGlyphPositions(
            unicode::utf32ToUTF8(text.substr(std::size_t(p.start), std::size_t(p.end - p.start))), glyphs, edges);
        int at = p.start;
        do {
            ASSERT_LT(li, lines.size());
            const TextEditor::Line& line = lines[li++];
            ASSERT_EQ(line.start, at);  // the lines tile the paragraph
            ASSERT_LE(line.end, p.end);
            ASSERT_EQ(int(line.xs.size()), line.end - line.start + 1);
            const float span = edges[std::size_t(line.end - p.start)] - edges[std::size_t(line.start - p.start)];
            EXPECT_TRUE(span <= w || line.end - line.start == 1)
                << "a line wider than " << w << ": " << line.start << " to " << line.end << " is " << span;
            const std::u32string_view chars(text.data() + line.start, std::size_t(line.end - line.start));
            if (line.end < p.end && chars.find(U' ') != std::u32string_view::npos) {
                EXPECT_EQ(chars.back(), U' ') << "a line that holds a space breaks after its last one";
            }
            at = line.end;
        } while (at < p.end);
    }
    EXPECT_EQ(li, lines.size());
}

}  // namespace

TEST(TextLayout, PropertiesOverRandomTextsAndWidths) {
    std::mt19937 random(59);
    for (int round = 0; round < 150; ++round) {
        const std::string text = randomText(random);
        const float w = float(std::uniform_int_distribution<int>(1, 160)(random));
        SCOPED_TRACE("round " + std::to_string(round) + ", width " + std::to_string(w) + ": " + text);
        TextEditor editor;
        editor.setMultiLine(true, true);
        setWrapWidth(editor, w);
        editor.setText(text, false);
        expectLinesOfTheSpecification(editor, w);
        // The index under every caret is that caret's.
        for (int i = 0; i <= editor.getLength(); ++i) {
            editor.setCaretPosition(i);
            const Rectangle<float> r = editor.getCaretRectangle();
            ASSERT_EQ(editor.getTextIndexAt(r.x, r.y + r.height / 2), i) << "index " << i;
        }
    }
}

TEST(TextLayout, EditsLaidOutInPlaceEqualAWholeLayout) {
    std::mt19937 random(5959);
    TextEditor edited;
    edited.setMultiLine(true, true);
    setWrapWidth(edited, 90);
    edited.setText(randomText(random) + randomText(random), false);
    for (int step = 0; step < 400; ++step) {
        edited.getLines();  // laid out, so that the next edit is laid out in place
        const int a = std::uniform_int_distribution<int>(0, edited.getLength())(random);
        const int b = std::uniform_int_distribution<int>(0, edited.getLength())(random);
        edited.setHighlightedRegion(a, b);
        edited.insertTextAtCaret(String(randomText(random).substr(0, std::size_t(step % 7))));
        TextEditor whole;
        whole.setMultiLine(true, true);
        setWrapWidth(whole, 90);
        whole.setText(edited.getText(), false);
        const auto& x = edited.getLines();
        const auto& y = whole.getLines();
        ASSERT_EQ(x.size(), y.size()) << "step " << step;
        for (std::size_t i = 0; i < x.size(); ++i) {
            ASSERT_EQ(x[i].start, y[i].start) << "step " << step << " line " << i;
            ASSERT_EQ(x[i].end, y[i].end) << "step " << step << " line " << i;
            ASSERT_EQ(x[i].y, y[i].y) << "step " << step << " line " << i;
            ASSERT_EQ(x[i].xs, y[i].xs) << "step " << step << " line " << i;
            ASSERT_EQ(x[i].byteStart, y[i].byteStart) << "step " << step << " line " << i;
        }
    }
}

TEST(TextLayout, TheWrapTable) {
    const Font font(15.0f);
    const float word = font.getStringWidth("abcde"), wordAndSpace = font.getStringWidth("abcde ");
    const float a = font.getStringWidth("a");
    struct Case {
        const char* name;
        std::string text;
        float width;
        std::vector<std::pair<int, int>> lines;
    };
    const Case cases[] = {
        {"two words, the width holding one and its space", "abcde abcde", std::ceil(wordAndSpace), {{0, 6}, {6, 11}}},
        {"a word wider than the width", "abcdeabcde", std::ceil(word), {{0, 5}, {5, 10}}},
        {"narrower than one character", "abc", std::max(a / 2, 1.0f), {{0, 1}, {1, 2}, {2, 3}}},
        {"three letters and a line feed", "abc\n", 500, {{0, 3}, {4, 4}}},
        {"empty", "", 500, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextEditor editor;
        editor.setMultiLine(true, true);
        setWrapWidth(editor, c.width);
        editor.setText(c.text, false);
        std::vector<std::pair<int, int>> got;
        for (const auto& line : editor.getLines())
            got.emplace_back(line.start, line.end);
        EXPECT_EQ(got, c.lines);
    }
    // Single-line: a "\n" set stays in the one line; inserted it goes.
    TextEditor single;
    single.setText("ab\ncd", false);
    EXPECT_EQ(single.getLines().size(), 1u);
    single.setCaretPosition(5);
    single.insertTextAtCaret("x\ny");
    EXPECT_EQ(single.getText().toStdString(), "ab\ncdxy");
    // The caret at index 3 of "abc\n" is at the end of the first line.
    TextEditor multi;
    multi.setMultiLine(true);
    setWrapWidth(multi, 500);
    multi.setText("abc\n", false);
    EXPECT_EQ(multi.lineOfIndex(3), 0);
    EXPECT_EQ(multi.lineOfIndex(4), 1);
}

TEST(TextLayout, PointsAndScrolling) {
    TextEditor editor;
    editor.setMultiLine(true, false);
    editor.setSize(200, 100);
    editor.setText("first line\nsecond\nthird", false);
    const Rectangle<float> area = editor.textArea();
    EXPECT_EQ(area, (Rectangle<float>{5, 4, 190, 92}));
    EXPECT_EQ(editor.getTextIndexAt(area.x - 50, area.y - 50), 0);
    EXPECT_EQ(editor.getTextIndexAt(area.getRight() + 500, area.y + 1), 10);
    EXPECT_EQ(editor.getTextIndexAt(area.x + 3000, 3000), editor.getLength());
    EXPECT_EQ(editor.getTextIndexAt(area.x - 1, area.y + 20), 11);

    // A long single line: the caret stays 2 pixels inside the right edge, then back to 0.
    TextEditor line;
    line.setSize(100, 24);
    line.setText(std::string(200, 'm'), false);
    line.setCaretPosition(200);
    const Rectangle<float> caret = line.getCaretRectangle();
    EXPECT_NEAR(caret.x, line.textArea().getRight() - 2.0f, 0.01f);
    line.setCaretPosition(0);
    EXPECT_EQ(line.getScrollOffset().x, 0.0f);
}
