// Typefaces (proportions, caches, outlines, Latin heights), fonts (resolution, style changes,
// line spacing, simple measuring) and the UTF-8 decoder of the text code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string_view>
#include <thread>

#include "framework/graphics/fonts/Font.h"
#include "framework/graphics/fonts/Typeface.h"
#include "framework/graphics/text/internal/DecodeUtf8.h"
#include "tests/framework/graphics/FontTestSupport.h"

namespace {

using namespace fonttest;
using morvel::Font;
using morvel::Typeface;

std::shared_ptr<const Typeface> typefaceOf(const std::vector<uint8_t>& bytes) {
    return Typeface::createFromMemory(bytes.data(), bytes.size(), 0);
}

// Glyph 1 "x" (a 500-unit square), glyph 2 "H" (700 units high), glyph 3 "A", glyph 4 "V";
// advances 500, kern pairs A-V -50 and (0, 0) -100; ascender and descender as given.
std::vector<uint8_t> latinFace(int ascender, int descender, int lineGap, int unitsPerEm = 1000) {
    std::vector<std::vector<uint8_t>> glyphs = {{},
                                                simpleGlyph({{{0, 0}, {500, 0}, {500, 500}, {0, 500}}}),
                                                simpleGlyph({{{0, 0}, {600, 0}, {600, 700}, {0, 700}}}),
                                                {},
                                                {}};
    Bytes kernTable;
    kernTable.u16(0).u16(1).u16(0).u16(26).u16(0x0001).u16(2).zeros(6);
    kernTable.u16(3).u16(4).u16(-50 & 0xFFFF).u16(0).u16(0).u16(-100 & 0xFFFF);
    auto bytes = trueTypeFont(glyphs, {{"cmap", cmap({{3, 1, cmapFormat4({{'x', 1}, {'H', 2}, {'A', 3}, {'V', 4}})}})},
                                       {"kern", kernTable.data}});
    // Replace hhea and head for the metrics asked for (their records come first and second).
    const auto patch16 = [&bytes](size_t tableRecord, size_t field, int value) {
        const size_t at = 12 + 16 * tableRecord + 8;
        const size_t offset =
            size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 | size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        bytes[offset + field] = uint8_t(value >> 8);
        bytes[offset + field + 1] = uint8_t(value);
    };
    patch16(0, 18, unitsPerEm);
    patch16(1, 4, ascender);
    patch16(1, 6, descender);
    patch16(1, 8, lineGap);
    return bytes;
}

TEST(Typeface, Proportions) {
    struct Case {
        int ascender, descender, unitsPerEm;
        float ascent, descent, emSize, unitScale;
    } cases[] = {
        {800, -200, 1000, 0.8f, 0.2f, 1.0f, 1.0f / 1000},
        {1900, -500, 2048, 1900.0f / 2400, 500.0f / 2400, 2048.0f / 2400, 1.0f / 2400},
        {0, 0, 2048, 0.8f, 0.2f, 1.0f, 1.0f / 2048},
        {-300, -100, 1000, 0.8f, 0.2f, 1.0f, 1.0f / 1000},
    };
    for (const Case& c : cases) {
        const auto t = typefaceOf(latinFace(c.ascender, c.descender, 0, c.unitsPerEm));
        ASSERT_TRUE(t);
        EXPECT_FLOAT_EQ(t->getAscent(), c.ascent) << c.ascender;
        EXPECT_FLOAT_EQ(t->getDescent(), c.descent) << c.ascender;
        EXPECT_FLOAT_EQ(t->getEmSize(), c.emSize) << c.ascender;
        EXPECT_FLOAT_EQ(t->getUnitScale(), c.unitScale) << c.ascender;
    }
}

TEST(Typeface, CreationFailures) {
    ardel::test::TempDir dir;
    ardel::test::writeFile(dir / "empty.ttf", "");
    ardel::test::writeFile(dir / "junk.ttf", std::string(100, 'j'));
    EXPECT_FALSE(Typeface::createFromFile((dir / "missing.ttf").string(), 0));
    EXPECT_FALSE(Typeface::createFromFile((dir / "empty.ttf").string(), 0));
    EXPECT_FALSE(Typeface::createFromFile((dir / "junk.ttf").string(), 0));
    EXPECT_FALSE(Typeface::createFromMemory("junk", 4, 0));
    EXPECT_FALSE(Typeface::createFromFont(nullptr));
    EXPECT_TRUE(Typeface::createFromFile(kDejaVuSans, 0));
}

// A font file is mapped where only the administrator can change it and read otherwise; the face
// is the same either way.
TEST(Typeface, FromAMappedOrAReadFileAlike) {
    ardel::test::TempDir dir;
    const std::string bytes = ardel::test::readFile(kDejaVuSans);
    for (const mode_t mode : {0644, 0666}) {
        const auto path = dir / ("face" + std::to_string(mode) + ".ttf");
        ardel::test::writeFile(path, bytes);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        const auto t = Typeface::createFromFile(path.string(), 0);
        ASSERT_TRUE(t) << mode;
        const auto& data = t->getFont().getData();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->data()), data->size()), bytes) << mode;
        EXPECT_EQ(t->getFont().getFamilyName(), "DejaVu Sans") << mode;
    }
}

TEST(Typeface, OutlinesAndLatinHeights) {
    const auto t = typefaceOf(latinFace(800, -200, 0));
    const morvel::Path* x = t->getGlyphPath(1);
    EXPECT_EQ(x, t->getGlyphPath(1));  // cached, the same object
    EXPECT_EQ(x->toSvgPathData().toStdString(), "M 0 0 L 0.5 0 L 0.5 -0.5 L 0 -0.5 L 0 0 Z");
    EXPECT_TRUE(t->getGlyphPath(3)->isEmpty());
    EXPECT_TRUE(t->getGlyphPath(70000)->isEmpty());
    const auto heights = *t->measureLatinHeights();
    EXPECT_FLOAT_EQ(heights.first, 0.5f);
    EXPECT_FLOAT_EQ(heights.second, 0.7f);
    EXPECT_EQ(t->measureLatinHeights(), t->measureLatinHeights());

    // A face without "x" and "H" has heights of 0.
    const auto bare = typefaceOf(trueTypeFont({{}, simpleGlyph({{{0, 0}, {10, 0}, {10, 10}}})}));
    EXPECT_EQ(bare->measureLatinHeights()->first, 0.0f);
    EXPECT_EQ(bare->measureLatinHeights()->second, 0.0f);
}

TEST(Typeface, CachedAnswersEqualTheFace) {
    const auto t = Typeface::createFromFile(kDejaVuSans, 0);
    ASSERT_TRUE(t);
    const morvel::OpenTypeFont& face = t->getFont();
    const float unit = t->getUnitScale();
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t cp = 0; cp < 0x3000; ++cp)
            ASSERT_EQ(t->getGlyphIndex(cp), face.getGlyphIndex(cp)) << cp;
        for (uint32_t cp : {0xFFFFFFFFu, 0x110000u, 0x1F600u})
            ASSERT_EQ(t->getGlyphIndex(cp), face.getGlyphIndex(cp)) << cp;
        for (uint32_t g = 0; g < face.getNumGlyphs(); ++g)
            ASSERT_EQ(t->getGlyphAdvance(g), unit * float(face.getAdvanceWidth(g))) << g;
        for (uint32_t l = 30; l < 130; ++l)
            for (uint32_t r = 30; r < 130; ++r)
                ASSERT_EQ(t->getKerning(l, r), unit * float(face.getKerning(l, r))) << l << ", " << r;
    }
    // Pairs that are never cached: (0, 0), whose key would look like an empty slot, and 17-bit glyphs.
    const auto crafted = typefaceOf(latinFace(800, -200, 0));
    EXPECT_FLOAT_EQ(crafted->getKerning(0, 0), -0.1f);
    EXPECT_FLOAT_EQ(crafted->getKerning(3, 4), -0.05f);
    EXPECT_FLOAT_EQ(crafted->getKerning(70000, 4), 0.0f);
}

TEST(Typeface, SharedAcrossThreads) {
    const auto t = Typeface::createFromFile(kDejaVuSansMono, 0);
    std::vector<const morvel::Path*> first(200);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            for (uint32_t g = 0; g < 200; ++g) {
                const morvel::Path* p = t->getGlyphPath(g);
                if (k == 0)
                    first[g] = p;
                if (t->getGlyphIndex('a' + g % 26) != t->getFont().getGlyphIndex('a' + g % 26))
                    ++failures;
            }
        });
    for (auto& th : threads)
        th.join();
    for (uint32_t g = 0; g < 200; ++g)
        EXPECT_EQ(first[g], t->getGlyphPath(g));
    EXPECT_EQ(failures.load(), 0);
}

TEST(Font, WithoutTypeface) {
    const Font font(std::shared_ptr<const Typeface>(), 20.0f, 0);
    std::vector<uint32_t> glyphs = {7};
    std::vector<float> xs;
    font.getGlyphPositions("abc", glyphs, xs);
    EXPECT_TRUE(glyphs.empty());
    EXPECT_EQ(xs, std::vector<float>{0.0f});
    EXPECT_EQ(font.getStringWidth("abc"), 0.0f);
    EXPECT_EQ(font.getLineSpacing(), 20.0f);
    EXPECT_EQ(font.getTypefaceName().toStdString(), "");
}

TEST(Font, LineSpacing) {
    EXPECT_FLOAT_EQ(Font(typefaceOf(latinFace(1900, -500, 0)), 20.0f, 0).getLineSpacing(), 20.0f);
    EXPECT_FLOAT_EQ(Font(typefaceOf(latinFace(1900, -500, 240)), 20.0f, 0).getLineSpacing(), 22.0f);
    EXPECT_FLOAT_EQ(Font(typefaceOf(latinFace(0, 0, 30)), 20.0f, 0).getLineSpacing(), 20.0f * 30.0f);
}

TEST(Font, GlyphPositionsWithKerning) {
    const Font font(typefaceOf(latinFace(800, -200, 0)), 20.0f, 0);
    std::vector<uint32_t> glyphs;
    std::vector<float> xs;
    font.getGlyphPositions("AV", glyphs, xs);
    EXPECT_EQ(glyphs, (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 9.0f, 19.0f}));
    EXPECT_FLOAT_EQ(font.getStringWidth("AV"), 19.0f);
    font.withKerning(false).getGlyphPositions("AV", glyphs, xs);
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 10.0f, 20.0f}));
    // Extra spacing is in height units; the horizontal scale multiplies everything.
    font.withExtraSpacing(0.1f).withHorizontalScale(0.5f).getGlyphPositions("AV", glyphs, xs);
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_NEAR(xs[1], 5.5f, 1e-5f);
    EXPECT_NEAR(xs[2], 11.5f, 1e-5f);
    // Control characters take their own glyph's advance here (glyph 0: 500 units).
    EXPECT_FLOAT_EQ(font.getStringWidth("A\tV"), 30.0f);
}

TEST(Font, ResolutionAndStyleChanges) {
    const Font regular("DejaVu Sans", 14.0f, Font::plain);
    ASSERT_TRUE(regular.getTypeface());
    EXPECT_EQ(regular.getTypefaceName().toStdString(), "DejaVu Sans");
    const Font bold = regular.withStyle(Font::bold);
    EXPECT_EQ(bold.getTypeface()->getFont().getStyleName().toStdString(), "Bold");
    EXPECT_EQ(bold.withStyle(Font::plain).getTypeface(), regular.getTypeface());
    // Bits other than bold and italic keep the typeface object.
    EXPECT_EQ(regular.withStyle(8).getTypeface(), regular.getTypeface());
    EXPECT_EQ(regular.withStyle(8).getStyleFlags(), 8);
    // A family with one face answers it for italic too.
    const Font math("DejaVu Math TeX Gyre", 14.0f, Font::plain);
    EXPECT_EQ(math.withStyle(Font::italic).getTypeface(), math.getTypeface());

    const Font fromOptions(morvel::FontOptions{"DejaVu Sans", 12.0f, Font::bold, 0.25f, 0.8f, false});
    EXPECT_EQ(fromOptions.getTypeface(), bold.getTypeface());
    EXPECT_EQ(fromOptions.getHeight(), 12.0f);
    EXPECT_EQ(fromOptions.getExtraSpacing(), 0.25f);
    EXPECT_EQ(fromOptions.getHorizontalScale(), 0.8f);
    EXPECT_FALSE(fromOptions.isKerningEnabled());
    // The default family is the first installed one of the sans-serif chain; of the faces
    // that tie in the style match the first in path order wins (Book before Condensed).
    EXPECT_EQ(Font(14.0f).getTypeface(), regular.getTypeface());
    EXPECT_EQ(regular.getTypeface()->getFont().getStyleName().toStdString(), "Book");
}

TEST(DecodeUtf8, Table) {
    struct Case {
        std::string_view bytes;
        uint32_t codePoint;
        size_t advance;
    } cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xC3", 0xFFFD, 1},
        {"\xE2\x82", 0xFFFD, 2},
        {"\xE2\x28\xA1", 0xFFFD, 1},
        {std::string_view("\xC0\x80", 2), 0, 2},  // overlong forms are not rejected
        {"\x80", 0xFFFD, 1},
        {"\xED\xA0\x80", 0xD800, 3},        // nor surrogates
        {"\xF7\xBF\xBF\xBF", 0x1FFFFF, 4},  // nor values above U+10FFFF
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        EXPECT_EQ(morvel::decodeUtf8(c.bytes, pos), c.codePoint) << c.bytes;
        EXPECT_EQ(pos, c.advance) << c.bytes;
    }
    // After E2 28 A1 the next character is the "(".
    size_t pos = 1;
    EXPECT_EQ(morvel::decodeUtf8("\xE2\x28\xA1", pos), uint32_t('('));
}

}  // namespace
