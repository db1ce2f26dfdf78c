// Each scene is drawn by the OpenGL renderer (4 samples into its off-screen buffer, and 1
// sample straight into the target), by the software renderer and by cairo with the same
// geometry. Axis-aligned solid rectangles and gradient end stops must come out identical;
// everything else must reach 35 dB PSNR (ImageMagick) against both references. One sample
// gives aliased edges (a pixel is in or out), so the shapes keep a moderate contrast to the
// background: the bound then speaks of the fills, clips and layers rather than of aliasing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/framework/gui/gl/CairoReference.h"
#include "tests/framework/gui/gl/GLTestSupport.h"
#include "tests/framework/gui/gl/ImageCompare.h"
#include "tests/framework/gui/gl/Scenes.h"

using namespace morvel;
using namespace gltest;

namespace {

constexpr int kWidth = 240, kHeight = 180;
constexpr double kMinimumPsnr = 35.0;

const Colour kWhite{0xFFFFFFFFu};

struct Scene {
    const char* name;
    bool identical;  // else judged by PSNR
    Drawing ours;
    CairoDrawing cairo;
};

void background(Graphics& g) {
    g.fillAll(kWhite);
}

void background(cairo_t* cr) {
    setCairoColour(cr, kWhite);
    cairo_paint(cr);
}

void fillCairoRect(cairo_t* cr, Rectangle<float> r, Colour c) {
    setCairoColour(cr, c);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
}

void fillCairoPath(cairo_t* cr, const Path& path) {
    setCairoPath(cr, path);
    cairo_fill(cr);
}

void clipCairo(cairo_t* cr, const Path& path) {
    setCairoPath(cr, path);
    cairo_clip(cr);
}

Path ellipse(float x, float y, float w, float h) {
    Path p;
    p.addEllipse(x, y, w, h);
    return p;
}

Path star() {
    Path p;
    p.addStar({120.0f, 75.0f}, 7, 30.0f, 72.0f, 0.2f);
    return p;
}

Path ring() {
    Path p = ellipse(20.0f, 15.0f, 160.0f, 120.0f);
    p.addEllipse(60.0f, 45.0f, 80.0f, 60.0f);
    p.setUsingNonZeroWinding(false);
    return p;
}

ColourGradient linearGradient() {
    ColourGradient g(Colour(0xFF2040F0u), {20.0f, 20.0f}, Colour(0x80FFD000u), {180.0f, 130.0f}, false);
    g.addColour(0.5f, Colour(0xFF20C040u));
    return g;
}

ColourGradient radialGradient() {
    ColourGradient g(Colour(0xFFFFFFA0u), {100.0f, 75.0f}, Colour(0xFF400080u), {170.0f, 75.0f}, true);
    g.addColour(0.6f, Colour(0xC0E04020u));
    return g;
}

const Image& picture() {
    static const Image image = colourPicture(48, 40);
    return image;
}

const Image& disc() {
    static const Image image = alphaDisc(32);
    return image;
}

const AffineTransform kImagePlacements[] = {
    AffineTransform::rotation(0.5f, 24.0f, 20.0f).scaled(2.2f, 2.2f).translated(50.0f, 12.0f),
    AffineTransform::scale(1.7f, 1.3f).translated(118.3f, 88.6f),
};

Drawing imagesAt(int quality) {
    return [quality](Graphics& g) {
        background(g);
        g.setImageResamplingQuality(Graphics::ResamplingQuality(quality));
        for (const auto& m : kImagePlacements)
            g.drawImageTransformed(picture(), m);
    };
}

CairoDrawing cairoImagesAt(cairo_filter_t filter) {
    return [filter](cairo_t* cr) {
        background(cr);
        const CairoSource source(picture());
        for (const auto& m : kImagePlacements) {
            cairo_save(cr);
            addCairoTransform(cr, m);
            cairo_set_source_surface(cr, source.surface, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), filter);
            cairo_rectangle(cr, 0, 0, picture().getWidth(), picture().getHeight());
            cairo_fill(cr);
            cairo_restore(cr);
        }
    };
}

struct TextLine {
    float height, x, y;
    Colour colour;
};

const TextLine kTextLines[] = {
    {9.0f, 8.0f, 16.0f, Colour(0xFF000000u)},     {13.0f, 8.25f, 36.0f, Colour(0xFF1030A0u)},
    {20.0f, 8.5f, 64.0f, Colour(0xFF000000u)},    {32.0f, 8.75f, 104.0f, Colour(0xFFA02010u)},
    {15.0f, 100.5f, 136.0f, Colour(0xC0006020u)},
};
constexpr const char* kText = "Ripple Edit 00:01:23";

const CairoFont& cairoFont() {
    static const CairoFont font(kFontPath);
    return font;
}

std::vector<Scene> scenes() {
    std::vector<Scene> s;
    s.push_back({"rectangles", true,
                 [](Graphics& g) {
                     background(g);
                     g.setColour(Colour(0xFF3060A0u));
                     g.fillRect(Rectangle<int>{10, 10, 60, 40});
                     g.setColour(Colour(0x80E03010u));
                     g.fillRect(Rectangle<int>{40, 30, 90, 60});
                     g.setColour(Colour(0xC020A050u));
                     g.fillRect(Rectangle<float>{120.0f, 20.0f, 50.0f, 100.0f});
                 },
                 [](cairo_t* cr) {
                     background(cr);
                     fillCairoRect(cr, {10, 10, 60, 40}, Colour(0xFF3060A0u));
                     fillCairoRect(cr, {40, 30, 90, 60}, Colour(0x80E03010u));
                     fillCairoRect(cr, {120, 20, 50, 100}, Colour(0xC020A050u));
                 }});
    s.push_back({"replace", true,
                 [](Graphics& g) {
                     background(g);
                     g.setColour(Colour(0x00000000u));
                     g.getInternalContext().fillRect(Rectangle<int>{20, 20, 60, 50}, true);
                     g.setColour(Colour(0x8040C080u));
                     g.getInternalContext().fillRect(Rectangle<int>{100, 30, 70, 60}, true);
                     g.setColour(Colour(0x00FF0000u));
                     g.getInternalContext().fillRect(Rectangle<int>{40, 90, 120, 40}, false);
                 },
                 [](cairo_t* cr) {
                     background(cr);
                     cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                     fillCairoRect(cr, {20, 20, 60, 50}, Colour(0x00000000u));
                     fillCairoRect(cr, {100, 30, 70, 60}, Colour(0x8040C080u));
                 }});
    s.push_back({"rotated rectangles", false,
                 [](Graphics& g) {
                     background(g);
                     g.addTransform(AffineTransform::rotation(0.4f, 100.0f, 75.0f));
                     g.setColour(Colour(0xFF90A8D8u));
                     g.fillRect(Rectangle<float>{40.5f, 40.25f, 90.0f, 50.0f});
                     g.setColour(Colour(0x6000A000u));
                     g.fillRect(Rectangle<int>{70, 20, 40, 100});
                 },
                 [](cairo_t* cr) {
                     background(cr);
                     addCairoTransform(cr, AffineTransform::rotation(0.4f, 100.0f, 75.0f));
                     fillCairoRect(cr, {40.5f, 40.25f, 90.0f, 50.0f}, Colour(0xFF90A8D8u));
                     fillCairoRect(cr, {70, 20, 40, 100}, Colour(0x6000A000u));
                 }});
    s.push_back({"rotated clip rectangle", false,
                 [](Graphics& g) {
                     background(g);
                     const AffineTransform turn = AffineTransform::rotation(-0.3f, 100.0f, 75.0f);
                     g.addTransform(turn);
                     g.reduceClipRegion(Rectangle<int>{50, 30, 100, 80});
                     g.addTransform(turn.inverted());
                     g.setColour(Colour(0xFFF0A070u));
                     g.fillRect(Rectangle<int>{0, 0, kWidth, kHeight});
                 },
                 [](cairo_t* cr) {
                     background(cr);
                     addCairoTransform(cr, AffineTransform::rotation(-0.3f, 100.0f, 75.0f));
                     cairo_rectangle(cr, 50, 30, 100, 80);
                     cairo_clip(cr);
                     setCairoColour(cr, Colour(0xFFF0A070u));
                     cairo_paint(cr);
                 }});
    s.push_back({"overlapping clip paths", false,
                 [](Graphics& g) {
                     background(g);
                     g.reduceClipRegion(ellipse(30.0f, 20.0f, 110.0f, 100.0f));
                     g.reduceClipRegion(star());
                     g.fillAll(Colour(0xFF8098C8u));
                 },
                 [](cairo_t* cr) {
                     background(cr);
                     clipCairo(cr, ellipse(30.0f, 20.0f, 110.0f, 100.0f));
                     clipCairo(cr, star());
                     setCairoColour(cr, Colour(0xFF8098C8u));
                     cairo_paint(cr);
                 }});
    s.push_back({"even-odd clip with a hole", false,
                 [](Graphics& g) {
                     background(g);
                     g.reduceClipRegion(ring());
                     g.fillAll(Colour(0xFF88C098u));
                 },
                 [](cairo_t* cr) {
                     background(cr);
                     clipCairo(cr, ring());
                     setCairoColour(cr, Colour(0xFF88C098u));
                     cairo_paint(cr);
                 }});
    s.push_back({"excluded rectangle", false,
                 [](Graphics& g) {
                     background(g);
                     g.excludeClipRegion({60, 40, 80, 60});
                     g.fillAll(Colour(0xFF8020A0u));
                 },
                 [](cairo_t* cr) {
                     background(cr);
                     cairo_rectangle(cr, 0, 0, kWidth, kHeight);
                     cairo_rectangle(cr, 60, 40, 80, 60);
                     cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                     cairo_clip(cr);
                     setCairoColour(cr, Colour(0xFF8020A0u));
                     cairo_paint(cr);
                 }});
    s.push_back({"empty clip list", true,
                 [](Graphics& g) {
                     background(g);
                     EXPECT_FALSE(g.reduceClipRegion(RectangleList()));
                     g.fillAll(Colour(0xFFFF0000u));
                     g.fillPath(star());
                     g.drawGlyphs(quarterPixelLine(kText, 15.0f, 10.0f, 40.0f));
                 },
                 [](cairo_t* cr) { background(cr); }});
    s.push_back({"linear gradient", false,
                 [](Graphics& g) {
                     background(g);
                     g.setGradientFill(linearGradient());
                     g.fillRect(Rectangle<int>{10, 10, 180, 130});
                 },
                 [](cairo_t* cr) {
                     background(cr);
                     setCairoGradient(cr, linearGradient());
                     cairo_rectangle(cr, 10, 10, 180, 130);
                     cairo_fill(cr);
                 }});
    s.push_back({"radial gradient", false,
                 [](Graphics& g) {
                     background(g);
                     g.setGradientFill(radialGradient());
                     g.fillRect(Rectangle<int>{15, 5, 170, 140});
                 },
                 [](cairo_t* cr) {
                     background(cr);
                     setCairoGradient(cr, radialGradient());
                     cairo_rectangle(cr, 15, 5, 170, 140);
                     cairo_fill(cr);
                 }});
    // Every pixel lies beyond one end of its gradient.
    static const ColourGradient pastEnd(Colour(0xFF102030u), {0.0f, 0.0f}, Colour(0xFFE0C0A0u), {20.0f, 0.0f}, false);
    static const ColourGradient beforeStart(Colour(0xFF30A050u), {300.0f, 0.0f}, Colour(0xFF000000u), {400.0f, 0.0f},
                                            false);
    static const ColourGradient outsideRadius(Colour(0xFFFFFFFFu), {100.0f, 125.0f}, Colour(0xFF2010C0u),
                                              {100.3f, 125.0f}, true);
    s.push_back({"gradient end stops", true,
                 [](Graphics& g) {
                     background(g);
                     g.setGradientFill(pastEnd);
                     g.fillRect(Rectangle<int>{30, 10, 160, 40});
                     g.setGradientFill(beforeStart);
                     g.fillRect(Rectangle<int>{10, 55, 160, 40});
                     g.setGradientFill(outsideRadius);
                     g.fillRect(Rectangle<int>{0, 100, 90, 50});
                 },
                 [](cairo_t* cr) {
                     background(cr);
                     setCairoGradient(cr, pastEnd);
                     cairo_rectangle(cr, 30, 10, 160, 40);
                     cairo_fill(cr);
                     setCairoGradient(cr, beforeStart);
                     cairo_rectangle(cr, 10, 55, 160, 40);
                     cairo_fill(cr);
                     setCairoGradient(cr, outsideRadius);
                     cairo_rectangle(cr, 0, 100, 90, 50);
                     cairo_fill(cr);
                 }});
    s.push_back({"images, nearest pixel", false, imagesAt(0), cairoImagesAt(CAIRO_FILTER_NEAREST)});
    s.push_back({"images, filtered", false, imagesAt(1), cairoImagesAt(CAIRO_FILTER_BILINEAR)});
    static const AffineTransform discPlacement = AffineTransform::scale(3.0f, 3.0f).translated(30.5f, 10.25f);
    s.push_back({"single-channel image as a mask", false,
                 [](Graphics& g) {
                     background(g);
                     g.setColour(Colour(0xFF2060C0u));
                     g.getInternalContext().drawImage(disc(), discPlacement);
                 },
                 [](cairo_t* cr) {
                     background(cr);
                     const CairoSource source(disc());
                     setCairoColour(cr, Colour(0xFF2060C0u));
                     addCairoTransform(cr, discPlacement);
                     cairo_mask_surface(cr, source.surface, 0, 0);
                 }});
    s.push_back({"nested transparency layers", false,
                 [](Graphics& g) {
                     background(g);
                     g.setColour(Colour(0xFFC02020u));
                     g.fillRect(Rectangle<int>{10, 10, 80, 80});
                     g.beginTransparencyLayer(0.6f);
                     g.setColour(Colour(0xFF7088E0u));
                     g.fillPath(ellipse(40.0f, 30.0f, 100.0f, 80.0f));
                     g.beginTransparencyLayer(0.5f);
                     g.setColour(Colour(0xFF20C040u));
                     g.fillRect(Rectangle<float>{70.0f, 50.0f, 90.0f, 70.0f});
                     g.endTransparencyLayer();
                     g.endTransparencyLayer();
                     g.saveState();
                     g.reduceClipRegion(ellipse(120.0f, 10.0f, 70.0f, 70.0f));
                     g.beginTransparencyLayer(0.7f);
                     g.setColour(Colour(0xFF606060u));
                     g.fillRect(Rectangle<int>{100, 0, 100, 60});
                     g.endTransparencyLayer();
                     g.restoreState();
                 },
                 [](cairo_t* cr) {
                     background(cr);
                     fillCairoRect(cr, {10, 10, 80, 80}, Colour(0xFFC02020u));
                     cairo_push_group(cr);
                     setCairoColour(cr, Colour(0xFF7088E0u));
                     fillCairoPath(cr, ellipse(40.0f, 30.0f, 100.0f, 80.0f));
                     cairo_push_group(cr);
                     fillCairoRect(cr, {70, 50, 90, 70}, Colour(0xFF20C040u));
                     cairo_pop_group_to_source(cr);
                     cairo_paint_with_alpha(cr, 0.5);
                     cairo_pop_group_to_source(cr);
                     cairo_paint_with_alpha(cr, 0.6);
                     cairo_save(cr);
                     clipCairo(cr, ellipse(120.0f, 10.0f, 70.0f, 70.0f));
                     cairo_push_group(cr);
                     fillCairoRect(cr, {100, 0, 100, 60}, Colour(0xFF606060u));
                     cairo_pop_group_to_source(cr);
                     cairo_paint_with_alpha(cr, 0.7);
                     cairo_restore(cr);
                 }});
    s.push_back({"text at sizes and sub-pixel phases", false,
                 [](Graphics& g) {
                     background(g);
                     for (const auto& line : kTextLines) {
                         g.setColour(line.colour);
                         g.drawGlyphs(quarterPixelLine(kText, line.height, line.x, line.y));
                     }
                 },
                 [](cairo_t* cr) {
                     background(cr);
                     for (const auto& line : kTextLines) {
                         cairoFont().setGlyphPath(cr, quarterPixelLine(kText, line.height, line.x, line.y).getGlyphs());
                         setCairoColour(cr, line.colour);
                         cairo_fill(cr);
                     }
                 }});
    static const AffineTransform textTurn = AffineTransform::rotation(0.35f, 100.0f, 75.0f);
    s.push_back({"rotated text", false,
                 [](Graphics& g) {
                     background(g);
                     g.addTransform(textTurn);
                     g.setColour(Colour(0xFF8C8C8Cu));
                     GlyphArrangement line;
                     line.addLineOfText(Font(testTypeface(), 24.0f, 0), "Slide", 60.0f, 85.0f);
                     g.drawGlyphs(line);
                 },
                 [](cairo_t* cr) {
                     background(cr);
                     addCairoTransform(cr, textTurn);
                     GlyphArrangement line;
                     line.addLineOfText(Font(testTypeface(), 24.0f, 0), "Slide", 60.0f, 85.0f);
                     cairoFont().setGlyphPath(cr, line.getGlyphs());
                     setCairoColour(cr, Colour(0xFF8C8C8Cu));
                     cairo_fill(cr);
                 }});
    return s;
}

std::string fileName(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '-';
    return text;
}

}  // namespace

TEST(OpenGLRendererScenes, MatchTheSoftwareRendererAndCairo) {
    REQUIRE_GL();
    for (const Scene& scene : scenes()) {
        const Image software = drawWithSoftware(kWidth, kHeight, scene.ours);
        const Image cairo = drawWithCairo(kWidth, kHeight, scene.cairo);
        for (const int samples : {4, 1}) {
            const Image ours = drawWithOpenGL(kWidth, kHeight, samples, scene.ours);
            ASSERT_FALSE(ours.isNull()) << scene.name;
            const std::string label = fileName(scene.name) + "-" + std::to_string(samples);
            if (scene.identical) {
                EXPECT_TRUE(samePixels(ours, software))
                    << scene.name << ", " << samples << " samples, software: " << largestDifference(ours, software);
                EXPECT_TRUE(samePixels(ours, cairo))
                    << scene.name << ", " << samples << " samples, cairo: " << largestDifference(ours, cairo);
                continue;
            }
            const double againstSoftware = psnr(ours, software, label + "-software");
            const double againstCairo = psnr(ours, cairo, label + "-cairo");
            std::printf("%-36s %d sample%s: %6.2f dB software, %6.2f dB cairo\n", scene.name, samples,
                        samples == 1 ? " " : "s", againstSoftware, againstCairo);
            EXPECT_GE(againstSoftware, kMinimumPsnr) << scene.name << ", " << samples << " samples";
            EXPECT_GE(againstCairo, kMinimumPsnr) << scene.name << ", " << samples << " samples";
        }
    }
}
