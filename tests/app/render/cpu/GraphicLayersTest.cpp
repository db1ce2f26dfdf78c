// Titles and shapes: shapes against cairo filling the same outlines, the text block's metrics
// and alignment, the typewriter's UTF-8-safe reveal and blinking cursor, and the style shadow.
#include "app/render/cpu/GraphicLayers.h"

#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "app/render/cpu/internal/TextLayout.h"
#include "framework/graphics/text/GlyphArrangement.h"
#include "tests/app/analysis/AnalysisTestSupport.h"
#include "tests/app/render/cpu/CompositorTestSupport.h"

namespace ardel {
namespace {

using detail::layoutText;
using morvel::Image;
using test::clipOf;

// The three colour channels differ from one another, so a swap of red and blue changes the result
// as surely as a wrong alpha does.
constexpr std::uint32_t kBackdrop = 0xFF204060;

// The layer composited over an opaque backdrop, so that colour and alpha errors both show.
Image overBackdrop(const Image& layer) {
    // The backdrop takes the layer's own size and the layer is drawn at the origin, so no
    // resampling blurs a comparison.
    Image out = test::filledImage(layer.getWidth(), layer.getHeight(), kBackdrop);
    morvel::Graphics g(out);
    g.drawImageAt(layer, 0, 0);
    return out;
}

std::string hex(std::uint32_t v) {
    return fmt::format("{:#x}", v);
}

// Each case is drawn twice, by renderGraphicLayer and by a cairo script, and both pictures go over
// the same backdrop before they are compared. A Python without cairo fails the test instead of
// skipping it.
TEST(GraphicLayers, ShapesMatchCairo) {
    ASSERT_TRUE(test::havePythonModules({"cairo"}));
    struct Case {
        ShapeType type;
        double w, h, corner, stroke;
        bool filled;
        std::uint32_t fill, strokeColour;
        double scale;
    };
    // The second case halves 301.5 × 121.25 to 150.75 × 60.625 pixels, so its edges fall between
    // pixels and the antialiasing is compared too. Its fill is translucent under an opaque stroke;
    // the capsule has the reverse.
    const Case cases[] = {
        {ShapeType::rectangle, 300, 120, 0, 0, true, 0xFF2D8CEB, 0, 1},
        {ShapeType::rectangle, 301.5, 121.25, 0, 9, true, 0xC0E04080, 0xFFFFFFFF, 0.5},
        {ShapeType::roundedRectangle, 280, 140, 36, 0, true, 0xFFFFD060, 0, 1},
        {ShapeType::roundedRectangle, 280, 140, 500, 6, true, 0xFF30A050, 0x80000000, 1},  // a capsule
        {ShapeType::ellipse, 250, 150, 0, 0, true, 0xFF8040C0, 0, 1},
        {ShapeType::ellipse, 250, 150, 0, 12, false, 0, 0xFFF0F0F0, 0.75},
    };
    const int width = 400, height = 240;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        Clip clip = clipOf(1, ClipKind::shape, 0, 10);
        // The values go in by position, so this list has to follow the declaration order of the
        // shape's fields.
        clip.shape = {c.type, c.w, c.h, c.corner, c.filled, c.fill, c.stroke, c.strokeColour};
        const Image ours = overBackdrop(renderGraphicLayer(clip, width, height, c.scale, 0));
        const float sw = float(c.w * c.scale), sh = float(c.h * c.scale);
        // The radius stops at half the shorter side: for 280 × 140 a corner of 500 becomes 70,
        // which makes the ends half circles.
        const float radius = std::min(std::min(sw, sh) * 0.5f, float(c.corner * c.scale));
        // The script gets pixels with the scale already applied, and a top left corner that
        // centres the shape: 300 × 120 in 400 × 240 starts at (50, 60). An unfilled shape sends a
        // fill of 0, which is fully transparent.
        const auto peer = test::runPythonScript(
            "app/render/cpu/cairo_shapes.py",
            {std::to_string(width), std::to_string(height), std::to_string(int(c.type)),
             std::to_string(width / 2.0f - sw / 2), std::to_string(height / 2.0f - sh / 2), std::to_string(sw),
             std::to_string(sh), std::to_string(radius), hex(c.filled ? c.fill : 0), std::to_string(c.stroke * c.scale),
             hex(c.strokeColour)});
        // The output is pixel data only when the script succeeds, so the exit code is checked
        // before the bytes are read as an image.
        ASSERT_EQ(peer.exitCode, 0) << peer.output;
        const Image theirs = overBackdrop(test::imageFromBytes(peer.output, width, height));
        // Two rasterisers round edge coverage differently, so the pictures need only agree to a
        // peak signal-to-noise ratio of 40 dB.
        EXPECT_GE(test::psnr(ours, theirs), 40);
    }
}

TEST(GraphicLayers, ShapesThatDrawNothingAndEmptyAreas) {
    Clip clip = clipOf(1, ClipKind::shape, 0, 10);
    clip.shape.type = ShapeType(7);
    clip.shape.stroke = 4;
    const Image none = renderGraphicLayer(clip, 64, 32, 0.1, 0);
    EXPECT_EQ(test::maxByteDifference(none, Image(Image::ARGB, 64, 32, true)), 0);
    // The bounds come from the size and the stroke even for a type that draws nothing: the default
    // 600 × 200 grows by half of the stroke of 4 on each side, to 604 × 204.
    const morvel::Rectangle<float> b = graphicBounds(clip);
    EXPECT_FLOAT_EQ(b.width, 604);
    EXPECT_FLOAT_EQ(b.height, 204);

    // The type is one that draws again, so the blank images below come from the area alone. A side
    // of zero or less becomes 1 pixel: 0 × 50 gives 1 × 50, and −3 × 1 gives 1 × 1.
    clip.shape.type = ShapeType::rectangle;
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 50}, std::pair{-3, 1}}) {
        const Image tiny = renderGraphicLayer(clip, w, h, 1, 0);
        EXPECT_EQ(tiny.getWidth(), std::max(w, 1));
        EXPECT_EQ(tiny.getHeight(), std::max(h, 1));
        EXPECT_EQ(test::maxByteDifference(tiny, Image(Image::ARGB, tiny.getWidth(), tiny.getHeight(), true)), 0);
    }
    EXPECT_FLOAT_EQ(graphicBounds(clipOf(1, ClipKind::video, 0, 10)).width, 0);
}

// Size 40 with leading 1.5 puts the baselines 60 pixels apart, the figure the layout tests below
// use. Changing either value here means changing those expectations as well.
TextStyle styleOf(const char* text, std::int32_t align = 1) {
    TextStyle s;
    s.text = text;
    s.size = 40;
    s.align = align;
    s.leading = 1.5;
    return s;
}

// Expected widths and ascents are measured with this font, so it has to be built the way the
// layout builds its own, from the scaled size and the bold flag.
morvel::Font fontOf(const TextStyle& s, float scale = 1) {
    return morvel::Font(float(s.size) * scale, s.bold ? morvel::Font::bold : 0);
}

TEST(GraphicLayers, TextBlockMetrics) {
    const TextStyle one = styleOf("Ab");
    const morvel::Font font = fontOf(one);
    const float a = font.getAscent(), d = font.getDescent();
    ASSERT_GT(a, 0);
    struct Case {
        const char* text;
        double leading, size;
        float height;  // in font heights: lines − 1 pitches plus ascent and descent
    };
    // Heights count the pitches between lines: "A\nB\nC" has two of 1.5, so 2 × 1.5 + 1 = 4. A
    // trailing newline opens an empty line that still takes its pitch, and an empty text is as
    // tall as one line.
    const Case cases[] = {
        {"Ab", 1.5, 40, 1}, {"A\n", 1.5, 40, 2.5},  {"A\nB\nC", 1.5, 40, 4},
        {"", 1.5, 40, 1},   {"A\nB", 0.2, 40, 1.5},  // leading 0.2 reads as 0.5
    };
    for (const Case& c : cases) {
        TextStyle s = one;
        s.text = c.text;
        s.leading = c.leading;
        // The arguments after the scale are the block's centre, here (100, 50), the number of
        // characters to reveal, with −1 where no typewriter limits them, and the cursor switch.
        const detail::TextBlock t = layoutText(s, 1, 100, 50, -1, false);
        EXPECT_NEAR(t.block.height, (c.height - 1) * 40 + a + d, 1e-3) << c.text;
        EXPECT_NEAR(t.block.y, 50 - t.block.height / 2, 1e-3) << c.text;
    }
    const detail::TextBlock empty = layoutText(styleOf(""), 1, 100, 50, -1, false);
    EXPECT_FLOAT_EQ(empty.block.width, 0);
    EXPECT_TRUE(empty.outline.isEmpty());
    // Size 0 is a 1-pixel font; a scale multiplies the size.
    TextStyle zero = one;
    zero.size = 0;
    EXPECT_NEAR(layoutText(zero, 1, 0, 0, -1, false).block.height, 1, 1e-4);
    // Ascent and descent add up to the font's height, so a single line at half scale is 40 × 0.5 =
    // 20 tall.
    EXPECT_NEAR(layoutText(one, 0.5f, 0, 0, -1, false).block.height, 20, 1e-3);
    EXPECT_NEAR(layoutText(one, 1, 0, 0, -1, false).block.width, font.getStringWidth("Ab"), 1e-3);

    // Bounds grow by the stroke, or by 0.3 × size with the background box.
    Clip clip = clipOf(1, ClipKind::text, 0, 10);
    clip.text = one;
    clip.text.stroke = 3;
    const morvel::Rectangle<float> plain = layoutText(one, 1, 0, 0, -1, false).block;
    EXPECT_NEAR(graphicBounds(clip).width, plain.width + 6, 1e-3);
    clip.text.bg = true;
    // The margin is 0.3 × 40 = 12 on each side. The stroke of 3 is still set, yet the height grows
    // by 24 and not by 30, so the two margins do not add up.
    EXPECT_NEAR(graphicBounds(clip).height, plain.height + 24, 1e-3);
}

// Where each line starts: read off the cursor that a reveal up to the line's end leaves.
TEST(GraphicLayers, AlignmentSharesEdgesAndCentres) {
    const char* text = "Wide first line\nab\nmiddle";
    const float cx = 300, cy = 100;
    // Only 0 and 2 have an edge of their own, left and right; 5 is expected to centre just as 1
    // does.
    for (const std::int32_t align : {0, 1, 2, 5}) {
        SCOPED_TRACE(align);
        const TextStyle s = styleOf(text, align);
        const morvel::Font font = fontOf(s);
        const float widths[] = {font.getStringWidth("Wide first line"), font.getStringWidth("ab"),
                                font.getStringWidth("middle")};
        const detail::TextBlock all = layoutText(s, 1, cx, cy, -1, false);
        const float left = all.block.x, right = all.block.x + all.block.width;
        EXPECT_NEAR(all.block.width, widths[0], 1e-3);
        // Newlines are not counted: the lines have 15, 2 and 6 characters, so they end at 15, 17
        // and 23.
        const std::int64_t ends[] = {15, 17, 23};
        for (int i = 0; i < 3; ++i) {
            // The cursor position is filled in even though the cursor itself is switched off,
            // which lets the test read line ends from it.
            const detail::TextBlock t = layoutText(s, 1, cx, cy, ends[i], false);
            const float expectedEnd = align == 0 ? left + widths[i] : align == 2 ? right : cx + widths[i] / 2;
            EXPECT_NEAR(t.cursorX, expectedEnd, 1e-3) << i;
            EXPECT_NEAR(t.cursorBaseline, all.block.y + font.getAscent() + 60 * float(i), 1e-3) << i;
            EXPECT_FLOAT_EQ(t.block.width, all.block.width);  // the block never moves while typing
        }
        // Nothing revealed: the cursor waits at the first line's start.
        const float start = align == 0 ? left : align == 2 ? right - widths[0] : cx - widths[0] / 2;
        EXPECT_NEAR(layoutText(s, 1, cx, cy, 0, true).cursorX, start, 1e-3);
    }
}

TEST(GraphicLayers, TypewriterRevealsWholeCharacters) {
    // "Çağ" is 3 code points in 5 bytes, "öz" 2 in 3.
    const TextStyle s = styleOf("Çağ\nöz", 0);
    const morvel::Font font = fontOf(s);
    const detail::TextBlock all = layoutText(s, 1, 200, 100, -1, false);
    const float baseline0 = all.block.y + font.getAscent();
    struct Case {
        std::int64_t count;
        const char* line0;
        const char* line1;  // null: the second line is not drawn
    };
    // A count of 3 ends the first line and 4 already shows "ö", since the newline between them
    // takes no count. A count of 9 is past the five characters and shows the whole text.
    const Case cases[] = {
        {1, "Ç", nullptr}, {2, "Ça", nullptr}, {3, "Çağ", nullptr}, {4, "Çağ", "ö"}, {9, "Çağ", "öz"}};
    for (const Case& c : cases) {
        // The expected outline is built from the revealed prefix alone, at the left edge of the
        // full block, so a reveal that cut a character's bytes or shifted the line would change
        // the bounds.
        morvel::GlyphArrangement expected;
        expected.addLineOfText(font, c.line0, all.block.x, baseline0);
        if (c.line1 != nullptr)
            expected.addLineOfText(font, c.line1, all.block.x, baseline0 + 60);
        morvel::Path path;
        expected.createPath(path);
        const detail::TextBlock t = layoutText(s, 1, 200, 100, c.count, false);
        const morvel::Rectangle<float> got = t.outline.getBounds(), want = path.getBounds();
        EXPECT_FLOAT_EQ(got.x, want.x) << c.count;
        EXPECT_FLOAT_EQ(got.width, want.width) << c.count;
        EXPECT_FLOAT_EQ(got.height, want.height) << c.count;
        // At the end of a line the cursor stays there until the next line's first character.
        const float cursorLine = c.line1 == nullptr ? baseline0 : baseline0 + 60;
        EXPECT_FLOAT_EQ(t.cursorBaseline, cursorLine) << c.count;
    }
}

// A title with a Typewriter effect rendered at a frame.
Image typed(double progress, double cursor, std::int64_t frame, bool typewriterOn = true, bool second = false) {
    Clip clip = clipOf(1, ClipKind::text, 0, 100);
    clip.text = styleOf("Hi", 0);
    Effect typewriter = Effect::make(EffectType::typewriter);
    typewriter.params[TypewriterParam::progress].value = progress;
    typewriter.params[TypewriterParam::cursor].value = cursor;
    typewriter.on = typewriterOn;
    clip.effects.push_back(typewriter);
    // The second effect is on and has typed nothing, so it would blank the title if the renderer
    // passed over the first one when that is off.
    if (second) {
        typewriter.on = true;
        typewriter.params[TypewriterParam::progress].value = 0;
        clip.effects.push_back(typewriter);
    }
    return renderGraphicLayer(clip, 160, 80, 1, frame);
}

TEST(GraphicLayers, TypewriterCursorBlinksOnceTyped) {
    const Image withCursor = typed(100, 1, 0), without = typed(100, 0, 0);
    // The cursor has to change some pixel; otherwise the two reference images would be equal and
    // the blink checks below would pass whatever the frame.
    ASSERT_GT(test::maxByteDifference(withCursor, without), 0);
    struct Case {
        std::int64_t frame;
        bool visible;
    };
    // The cursor shows for 15 frames and hides for 15, so frame 14 is the last visible one, 29 the
    // last hidden one, and 30 starts the cycle again.
    for (const Case c : {Case{0, true}, Case{14, true}, Case{15, false}, Case{29, false}, Case{30, true},
                         Case{44, true}, Case{45, false}}) {
        EXPECT_EQ(test::maxByteDifference(typed(100, 1, c.frame), c.visible ? withCursor : without), 0) << c.frame;
    }
    // Still typing, the cursor is steady.
    EXPECT_EQ(test::maxByteDifference(typed(50, 1, 15), typed(50, 1, 0)), 0);
    EXPECT_GT(test::maxByteDifference(typed(50, 1, 15), typed(50, 0, 15)), 0);
    // An effect that is off shows everything, even with an enabled one after it.
    EXPECT_EQ(test::maxByteDifference(typed(0, 1, 0, false, true), typed(100, 0, 0, false)), 0);
}

// The mean position of the alpha of a layer.
std::pair<double, double> centroid(const Image& image) {
    // Each pixel's position is weighted by its alpha. The layer needs at least one pixel that is
    // not transparent, because the total is the divisor.
    double sx = 0, sy = 0, total = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const double a = morvel::pixelAlpha(test::pixelOf(image, x, y));
            sx += a * x;
            sy += a * y;
            total += a;
        }
    return {sx / total, sy / total};
}

TEST(GraphicLayers, StyleShadowFallsAwayFromItsAngle) {
    Clip clip = clipOf(1, ClipKind::text, 0, 10);
    clip.text = styleOf("Text");
    clip.text.colour = 0;  // only the shadow shows
    clip.text.shadow = true;
    clip.text.shadowColour = 0xFF000000;
    clip.text.shadowDistance = 10;
    clip.text.shadowBlur = 2;
    // The reference shows the same glyphs in opaque black without a shadow. Its centroid is where
    // the shadow would lie at distance 0, so the differences below are the offset itself.
    Clip plain = clip;
    plain.text.shadow = false;
    plain.text.colour = 0xFF000000;
    const auto [x0, y0] = centroid(renderGraphicLayer(plain, 240, 120, 1, 0));
    struct Case {
        double angle, dx, dy;
    };
    // The offset is (−cos, sin) of the angle times the distance, with y pointing down. At 135°
    // that is (0.707 × 10, 0.707 × 10), or 7.07 right and 7.07 down.
    for (const Case c : {Case{0, -10, 0}, Case{90, 0, 10}, Case{135, 7.07, 7.07}, Case{180, 10, 0}}) {
        clip.text.shadowAngle = c.angle;
        const auto [x, y] = centroid(renderGraphicLayer(clip, 240, 120, 1, 0));
        // The blur spreads alpha evenly around the shadow and leaves its centroid in place, so a
        // tolerance of 0.6 pixels is enough.
        EXPECT_NEAR(x - x0, c.dx, 0.6) << c.angle;
        EXPECT_NEAR(y - y0, c.dy, 0.6) << c.angle;
    }
    // The outline and background box draw around the glyphs; an empty text keeps its box.
    Clip boxed = clipOf(1, ClipKind::text, 0, 10);
    boxed.text = styleOf("");
    boxed.text.bg = true;
    boxed.text.bgColour = 0xFFFF0000;
    const Image box = renderGraphicLayer(boxed, 120, 80, 1, 0);
    // An empty line is 0 wide and 40 tall, and the margin of 12 makes a box of about 24 × 64
    // around (60, 40). The centre is inside it and (2, 2) is well outside.
    EXPECT_EQ(test::pixelOf(box, 60, 40), 0xFFFF0000u);
    EXPECT_EQ(test::pixelOf(box, 2, 2), 0u);
}

}  // namespace
}  // namespace ardel
