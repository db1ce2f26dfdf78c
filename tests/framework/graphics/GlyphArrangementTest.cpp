// Single-line layout: shaping with fallback and kerning, right-to-left passages, lines cut
// with "...", boxes, placement and outlines; and sentence widths in DejaVu Sans against
// HarfBuzz with kerning only.
#include <gtest/gtest.h>

#include <sstream>

#include "framework/graphics/fonts/TypefaceRegistry.h"
#include "framework/graphics/text/GlyphArrangement.h"
#include "tests/framework/graphics/LayoutTestSupport.h"

namespace {

using namespace layouttest;
using morvel::Font;
using morvel::GlyphArrangement;
using morvel::PositionedGlyph;
using morvel::Rectangle;

std::vector<PositionedGlyph> shape(const Font& font, std::string_view text, float x = 0.0f, float y = 0.0f,
                                   float* end = nullptr) {
    std::vector<PositionedGlyph> out;
    const float e = GlyphArrangement().shapeRun(font, text, x, y, out);
    if (end != nullptr)
        *end = e;
    return out;
}

TEST(ShapeRun, ControlCharactersAndTabs) {
    float end = 0.0f;
    const auto glyphs = shape(monoFont(), "a\r\nb", 5.0f, 7.0f, &end);
    EXPECT_EQ(textOf(glyphs), "a\nb");
    EXPECT_EQ(xsOf(glyphs), (std::vector<float>{5.0f, 15.0f, 15.0f}));
    EXPECT_EQ(glyphs[1].w, 0.0f);
    EXPECT_EQ(glyphs[2].y, 7.0f);
    EXPECT_EQ(end, 25.0f);

    const auto tabbed = shape(monoFont(), "a\tb");
    EXPECT_EQ(tabbed[1].w, 40.0f);  // four spaces of 10
    EXPECT_EQ(tabbed[2].x, 50.0f);
    const auto squeezed = shape(monoFont().withHorizontalScale(0.5f), "\t");
    EXPECT_EQ(squeezed[0].w, 20.0f);

    const Font none(std::shared_ptr<const morvel::Typeface>(), 20.0f, 0);
    const auto bare = shape(none.withHorizontalScale(0.5f), "a\tb", 0.0f, 0.0f, &end);
    ASSERT_EQ(bare.size(), 3u);
    EXPECT_EQ(bare[0].w, 0.0f);
    EXPECT_EQ(bare[1].w, 10.0f);  // height × horizontal scale
    EXPECT_EQ(end, 10.0f);
    EXPECT_TRUE(shape(monoFont(), "").empty());
}

TEST(ShapeRun, FallbackGlyphsAreNotKerned) {
    // A face whose kern table would pull glyph 0 (the missing character) towards A and V.
    const auto bytes =
        fonttest::trueTypeFont({{},
                                fonttest::simpleGlyph({{{0, 0}, {100, 0}, {50, 100}}}),
                                fonttest::simpleGlyph({{{0, 0}, {100, 0}, {50, 100}}})},
                               {{"cmap", fonttest::cmap({{3, 1, fonttest::cmapFormat4({{'A', 1}, {'V', 2}})}})},
                                {"kern", fonttest::Bytes()
                                             .u16(0)
                                             .u16(1)
                                             .u16(0)
                                             .u16(32)
                                             .u16(0x0001)
                                             .u16(3)
                                             .zeros(6)
                                             .u16(0)
                                             .u16(2)
                                             .u16(-100 & 0xFFFF)
                                             .u16(1)
                                             .u16(0)
                                             .u16(-100 & 0xFFFF)
                                             .u16(1)
                                             .u16(2)
                                             .u16(-100 & 0xFFFF)
                                             .data}});
    const auto face = morvel::Typeface::createFromMemory(bytes.data(), bytes.size(), 0);
    const Font font = Font(face, 20.0f, Font::bold).withExtraSpacing(0.1f).withHorizontalScale(0.5f);
    const auto glyphs = shape(font, "A\xC3\xA9V");  // A, e acute, V
    ASSERT_EQ(glyphs.size(), 3u);
    const PositionedGlyph& fallback = glyphs[1];
    ASSERT_NE(fallback.font.getTypeface(), face) << "e acute should come from a system face";
    EXPECT_NE(fallback.glyph, 0u);
    EXPECT_EQ(fallback.font.getHeight(), 20.0f);
    EXPECT_EQ(fallback.font.getStyleFlags(), Font::bold);
    EXPECT_EQ(fallback.font.getHorizontalScale(), 0.5f);
    EXPECT_EQ(fallback.font.getExtraSpacing(), 0.0f);
    EXPECT_TRUE(fallback.font.isKerningEnabled());
    // No kerning on either side: each glyph starts where the previous one ended.
    EXPECT_FLOAT_EQ(glyphs[1].x, glyphs[0].x + glyphs[0].w);
    EXPECT_FLOAT_EQ(glyphs[2].x, glyphs[1].x + glyphs[1].w);
    // Kerning between two glyphs of the run's face applies: A then V closes by 1 pixel.
    const auto av = shape(font, "AV");
    EXPECT_FLOAT_EQ(av[1].x, av[0].w - 1.0f);

    // U+FEFF and control characters never look for another face.
    for (const char* text : {"\xEF\xBB\xBF", "\x01", " "}) {
        const auto g = shape(font, text);
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].font.getTypeface(), face) << int(uint8_t(text[0]));
    }
}

TEST(ReorderRtl, MirrorsEachPassageInPlace) {
    GlyphArrangement arrangement;
    // abc, a space, alef bet gimel, a space, def.
    arrangement.addLineOfText(monoFont(), "abc \xD7\x90\xD7\x91\xD7\x92 def", 0.0f, 0.0f);
    const auto& g = arrangement.getGlyphs();
    EXPECT_EQ(textOf(g), "abc \xD7\x92\xD7\x91\xD7\x90 def");
    EXPECT_EQ(xsOf(g), (std::vector<float>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(g[4].character, 0x5D2u);  // gimel leftmost
    EXPECT_EQ(g[6].character, 0x5D0u);  // alef rightmost

    // Spaces inside a passage move with it; digits end it.
    GlyphArrangement mixed;
    mixed.addLineOfText(monoFont(), "\xD7\x90 \xD7\x91 1\xD7\x92", 0.0f, 0.0f);
    EXPECT_EQ(textOf(mixed.getGlyphs()), "\xD7\x91 \xD7\x90 1\xD7\x92");
    EXPECT_EQ(xsOf(mixed.getGlyphs()), (std::vector<float>{0, 10, 20, 30, 40, 50}));

    // Glyphs before the index given are left alone.
    std::vector<PositionedGlyph> glyphs = shape(monoFont(), "\xD7\x90\xD7\x91\xD7\x92\xD7\x93");
    GlyphArrangement::reorderRtl(glyphs, 2);
    EXPECT_EQ(textOf(glyphs), "\xD7\x90\xD7\x91\xD7\x93\xD7\x92");
}

TEST(CurtailedLine, CutsWithEllipsis) {
    struct Case {
        float maxWidth;
        bool ellipsis;
        const char* text;
        std::vector<float> xs;
    } cases[] = {
        {200.0f, true, "Hello world", {5, 15, 25, 35, 45, 55, 65, 75, 85, 95, 105}},
        {100.0f, true, "Hello w...", {5, 15, 25, 35, 45, 55, 65, 75, 85, 95}},
        {90.0f, true, "Hello...", {5, 15, 25, 35, 45, 55, 65, 75}},
        {20.0f, true, "...", {5, 15, 25}},
        {65.0f, false, "Hello", {5, 15, 25, 35, 45}},
    };
    for (const Case& c : cases) {
        GlyphArrangement arrangement;
        arrangement.addCurtailedLineOfText(monoFont(), "Hello world", 5.0f, 3.0f, c.maxWidth, c.ellipsis);
        EXPECT_EQ(textOf(arrangement.getGlyphs()), c.text) << c.maxWidth;
        EXPECT_EQ(xsOf(arrangement.getGlyphs()), c.xs) << c.maxWidth;
        for (const auto& g : arrangement.getGlyphs())
            EXPECT_EQ(g.y, 3.0f);
    }
    // Earlier glyphs are never touched.
    GlyphArrangement arrangement;
    arrangement.addLineOfText(monoFont(), "xy", 0.0f, 0.0f);
    arrangement.addCurtailedLineOfText(monoFont(), "abc", 100.0f, 0.0f, 5.0f, true);
    EXPECT_EQ(textOf(arrangement.getGlyphs()), "xy...");
    EXPECT_EQ(xsOf(arrangement.getGlyphs()), (std::vector<float>{0, 10, 100, 110, 120}));
}

// A title or caption of many lines is laid out one line after another: the glyphs laid out
// before must move a bounded number of times in all, not once more for every line added (which
// made 2,000 lines take seconds and 8,000 minutes).
TEST(CurtailedLine, ManyLinesMoveTheEarlierGlyphsRarely) {
    GlyphArrangement arrangement;
    const std::string line(99, 'x');
    const PositionedGlyph* first = nullptr;
    int moves = 0;
    for (int i = 0; i < 2000; ++i) {
        arrangement.addLineOfText(monoFont(), line, 0.0f, float(i) * 20.0f);
        moves += first != nullptr && &arrangement.getGlyph(0) != first ? 1 : 0;
        first = &arrangement.getGlyph(0);
    }
    ASSERT_EQ(arrangement.getNumGlyphs(), 2000u * 99u);
    EXPECT_LE(moves, 20);  // log2 of the glyph count, as the storage doubles
}

TEST(GlyphBoxes, BoundingBoxAndJustify) {
    GlyphArrangement arrangement;
    arrangement.addLineOfText(monoFont(), "ab c", 10.0f, 50.0f);
    EXPECT_EQ(arrangement.getBoundingBox(0, GlyphArrangement::kToEnd, true), (Rectangle<float>(10, 34, 40, 20)));
    EXPECT_EQ(arrangement.getBoundingBox(1, 2, false), (Rectangle<float>(20, 34, 10, 20)));
    EXPECT_EQ(arrangement.getBoundingBox(7, 3, true), (Rectangle<float>()));

    // Centred in (0, 0, 100, 100): the box (without whitespace) moves to (30, 40).
    arrangement.justifyGlyphs(0, GlyphArrangement::kToEnd, 0, 0, 100, 100, morvel::Justification::centred);
    EXPECT_EQ(arrangement.getBoundingBox(0, 99, false), (Rectangle<float>(30, 40, 40, 20)));
    arrangement.justifyGlyphs(0, 4, 0, 0, 100, 100, morvel::Justification::bottomRight);
    EXPECT_EQ(arrangement.getBoundingBox(0, 99, false), (Rectangle<float>(60, 80, 40, 20)));
    arrangement.moveRangeOfGlyphs(3, 9, -60, 1);
    EXPECT_EQ(arrangement.getGlyph(3).x, 30.0f);
    EXPECT_EQ(arrangement.getGlyph(3).y, 97.0f);

    // Spaces only: no box without whitespace, so they are placed by their own box.
    GlyphArrangement spaces;
    spaces.addLineOfText(monoFont(), "   ", 0.0f, 0.0f);
    EXPECT_EQ(spaces.getBoundingBox(0, GlyphArrangement::kToEnd, false), (Rectangle<float>()));
    spaces.justifyGlyphs(0, GlyphArrangement::kToEnd, 0, 0, 100, 100, morvel::Justification::centred);
    EXPECT_EQ(spaces.getBoundingBox(0, GlyphArrangement::kToEnd, true), (Rectangle<float>(35, 40, 30, 20)));
}

TEST(GlyphOutlines, PlacedAndSlanted) {
    GlyphArrangement arrangement;
    arrangement.addLineOfText(monoFont(), "A B", 10.0f, 100.0f);
    // The triangle (0,0) (100,0) (50,100) in a 1000-unit face at height 20, y down.
    EXPECT_EQ(arrangement.getGlyph(0).getPath().toSvgPathData().toStdString(), "M 10 100 L 12 100 L 11 98 L 10 100 Z");
    EXPECT_TRUE(arrangement.getGlyph(1).getPath().isEmpty());  // whitespace
    morvel::Path all;
    arrangement.createPath(all);
    EXPECT_EQ(all.toSvgPathData().toStdString(),
              "M 10 100 L 12 100 L 11 98 L 10 100 Z M 30 100 L 32 100 L 31 98 L 30 100 Z");

    // An italic style on an upright face leans parts above the baseline to the right.
    GlyphArrangement italic;
    italic.addLineOfText(Font(monoTypeface(), 20.0f, Font::italic).withHorizontalScale(2.0f), "A", 0.0f, 0.0f);
    EXPECT_EQ(italic.getGlyph(0).getPath().toSvgPathData().toStdString(), "M 0 0 L 4 0 L 2.4 -2 L 0 0 Z");
}

// ---- Widths against HarfBuzz ----

TEST(ShapeRun, SentenceWidthsMatchHarfBuzzKerning) {
    ASSERT_TRUE(ardel::test::haveProgram("hb-shape"));
    const std::vector<std::string> sentences = {
        "The quick brown fox jumps over the lazy dog.",
        "AVATAR, Type To Yo-Yo; LT WAVE \"quoted\" (parenthesised) [bracketed]",
        "Pack my box with five dozen liquor jugs! 0123456789 +-*/=<>",
        "We, Vassily & Tove, kerned: AV AW AY Ta Te To Tr Tu Tw Ty Va Ve Vo Wa We Wo Ya Yo",
        "fi fl ffi ffl office waffle",
    };
    std::string input;
    for (const std::string& s : sentences)
        input += s + "\n";
    const auto result = ardel::test::run(
        {"hb-shape", "--features=-liga,-clig,-calt", "--output-format=json", "--no-glyph-names", fonttest::kDejaVuSans},
        input);
    ASSERT_EQ(result.exitCode, 0) << result.output;

    const auto typeface = morvel::Typeface::createFromFile(fonttest::kDejaVuSans, 0);
    ASSERT_TRUE(typeface);
    const morvel::OpenTypeFont& face = typeface->getFont();
    const float height = 20.0f;
    const double pixelsPerUnit = height / double(face.getAscender() - face.getDescender());
    std::istringstream lines(result.output);
    for (const std::string& sentence : sentences) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        const morvel::Var glyphs = morvel::JSON::fromString(line);
        ASSERT_EQ(glyphs.size(), sentence.size()) << sentence;
        double advance = 0.0;
        for (size_t i = 0; i < glyphs.size(); ++i)
            advance += double(glyphs[i]["ax"].toInt64());
        const Font font(typeface, height, 0);
        EXPECT_NEAR(font.getStringWidth(sentence), advance * pixelsPerUnit, 0.01) << sentence;
        float end = 0.0f;
        const auto shaped = shape(font, sentence, 0.0f, 0.0f, &end);
        EXPECT_NEAR(end, advance * pixelsPerUnit, 0.01) << sentence;
        for (size_t i = 0; i < shaped.size(); ++i)
            ASSERT_EQ(shaped[i].glyph, uint32_t(glyphs[i]["g"].toInt64())) << sentence << " at " << i;
    }
}

}  // namespace
