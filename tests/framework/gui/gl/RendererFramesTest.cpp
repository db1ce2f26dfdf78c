// The OpenGL renderer's frames, buffers and limits: fresh and kept frames, presenting again,
// the multisampled buffer's fall-back, layers, clips at their edges, the stencil's 7-bit
// winding count, draw and rebuild counts, uploads, glyphs past the atlas, and what happens
// without a GPU.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/graphics/text/GlyphArrangement.h"
#include "framework/graphics/text/GlyphCache.h"
#include "tests/framework/gui/gl/GLTestSupport.h"
#include "tests/framework/gui/gl/ImageCompare.h"
#include "tests/framework/gui/gl/Scenes.h"

using namespace morvel;
using namespace gltest;

namespace {

constexpr PixelARGB kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

PixelARGB pixel(const Image& image, int x, int y) {
    return image.getBitmapDataForReading().getPixelARGB(x, y);
}

// Each byte within one of the other's (blending rounds halves either way).
bool near(PixelARGB a, PixelARGB b) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 1)
            return false;
    return true;
}

void fill(gl::OpenGLRenderer& renderer, Rectangle<int> area, PixelARGB colour) {
    renderer.setFill(FillType(Colour(colour)));
    renderer.fillRect(area, false);
}

}  // namespace

TEST(OpenGLRendererFrames, FramesOfOneSizeKeepTheirPixels) {
    REQUIRE_GL();
    TargetBuffer target(40, 30), other(20, 20);
    gl::OpenGLRenderer renderer(environment().functions, 4);
    ASSERT_TRUE(renderer.isValid()) << renderer.getLastError();
    EXPECT_FALSE(renderer.presentLastFrame(target.name())) << "no frame yet";

    bool fresh = false;
    ASSERT_TRUE(renderer.beginFrame(40, 30, 1.0f, target.name(), &fresh));
    EXPECT_TRUE(fresh);
    fill(renderer, {0, 0, 40, 30}, kRed);
    EXPECT_FALSE(renderer.presentLastFrame(target.name())) << "during a frame";
    renderer.flush();

    ASSERT_TRUE(renderer.beginFrame(40, 30, 1.0f, target.name(), &fresh));
    EXPECT_FALSE(fresh);
    fill(renderer, {10, 10, 5, 5}, kBlue);
    renderer.flush();
    Image frame = target.readBack();
    EXPECT_EQ(pixel(frame, 0, 0), kRed) << "the second frame starts from the first one's pixels";
    EXPECT_EQ(pixel(frame, 12, 12), kBlue);

    target.clear(0);
    EXPECT_TRUE(renderer.presentLastFrame(target.name()));
    EXPECT_TRUE(samePixels(target.readBack(), frame));

    // Another size: a new buffer, cleared.
    ASSERT_TRUE(renderer.beginFrame(20, 20, 1.0f, other.name(), &fresh));
    EXPECT_TRUE(fresh);
    renderer.flush();
    EXPECT_EQ(pixel(other.readBack(), 5, 5), 0u);
    const auto stats = renderer.getStats();
    EXPECT_EQ(stats.framesStarted, 3);
    EXPECT_EQ(stats.frameBuffersCreated, 2);
    EXPECT_EQ(stats.programsCompiled, 1);
}

TEST(OpenGLRendererFrames, DirectDrawingIsAlwaysFreshAndCannotPresentAgain) {
    REQUIRE_GL();
    TargetBuffer target(16, 16);
    gl::OpenGLRenderer renderer(environment().functions, 1);
    ASSERT_TRUE(renderer.isDirect());
    for (int frame = 0; frame < 2; ++frame) {
        bool fresh = false;
        ASSERT_TRUE(renderer.beginFrame(16, 16, 1.0f, target.name(), &fresh));
        EXPECT_TRUE(fresh);
        fill(renderer, {0, 0, 8, 8}, kBlue);
        renderer.flush();
        EXPECT_FALSE(renderer.presentLastFrame(target.name()));
    }
    EXPECT_EQ(pixel(target.readBack(), 2, 2), kBlue);
    EXPECT_EQ(renderer.getStats().frameBuffersCreated, 0);
}

TEST(OpenGLRendererFrames, TheCopyingConstructorStartsFromTheTarget) {
    REQUIRE_GL();
    TargetBuffer target(24, 24);
    target.clear(kRed);
    {
        gl::OpenGLRenderer renderer(environment().functions, 24, 24, 1.0f, target.name(), 4);
        ASSERT_TRUE(renderer.isValid()) << renderer.getLastError();
        EXPECT_TRUE(renderer.isInFrame());
        fill(renderer, {0, 0, 4, 4}, kBlue);
    }  // the destructor flushes
    const Image frame = target.readBack();
    EXPECT_EQ(pixel(frame, 1, 1), kBlue);
    EXPECT_EQ(pixel(frame, 20, 20), kRed);
}

TEST(OpenGLRendererFrames, AnIncompleteMultisampledBufferFallsBackToOneSampleForGood) {
    REQUIRE_GL();
    gl::GLFunctions functions;
    ASSERT_TRUE(functions.load(BrokenMultisampling::lookup()));
    BrokenMultisampling::calls = 0;
    BrokenMultisampling::breakSingleSample = false;
    TargetBuffer target(32, 32), larger(48, 48);
    gl::OpenGLRenderer renderer(functions, 4);
    ASSERT_TRUE(renderer.beginFrame(32, 32, 1.0f, target.name())) << renderer.getLastError();
    EXPECT_EQ(renderer.getSamples(), 1);
    EXPECT_FALSE(renderer.isDirect()) << "still an off-screen buffer, of one sample";
    fill(renderer, {0, 0, 32, 32}, kRed);
    renderer.beginTransparencyLayer(0.5f);
    fill(renderer, {0, 0, 16, 16}, kBlue);
    renderer.endTransparencyLayer();
    renderer.flush();
    const Image frame = target.readBack();
    EXPECT_EQ(pixel(frame, 20, 20), kRed);
    EXPECT_TRUE(near(pixel(frame, 4, 4), 0xFF800080u)) << std::hex << pixel(frame, 4, 4);
    const int tries = BrokenMultisampling::calls;
    EXPECT_GE(tries, 1);

    ASSERT_TRUE(renderer.beginFrame(48, 48, 1.0f, larger.name()));
    renderer.flush();
    EXPECT_EQ(BrokenMultisampling::calls, tries) << "no second try with several samples";
    EXPECT_TRUE(renderer.presentLastFrame(larger.name()));

    // When one sample fails too, the frame does not start.
    BrokenMultisampling::breakSingleSample = true;
    EXPECT_FALSE(renderer.beginFrame(64, 64, 1.0f, larger.name()));
    EXPECT_EQ(renderer.getLastError(), "off-screen frame buffer is incomplete");
    EXPECT_FALSE(renderer.isInFrame());
    EXPECT_FALSE(renderer.presentLastFrame(larger.name()));
}

namespace {

struct IncompleteFrameBuffers {
    static GLenum APIENTRY status(GLenum) { return GL_FRAMEBUFFER_UNSUPPORTED; }
};

}  // namespace

TEST(OpenGLRendererLayers, EndingByRestoreOrFlushComposites) {
    REQUIRE_GL();
    TargetBuffer target(16, 16);
    gl::OpenGLRenderer renderer(environment().functions, 4);
    ASSERT_TRUE(renderer.beginFrame(16, 16, 1.0f, target.name()));
    fill(renderer, {0, 0, 16, 16}, 0xFFFFFFFFu);
    renderer.saveState();
    renderer.beginTransparencyLayer(0.5f);
    fill(renderer, {0, 0, 8, 16}, kBlue);
    renderer.restoreState();  // at the layer's depth: ends it
    EXPECT_EQ(renderer.getStats().layersCreated, 1);
    renderer.beginTransparencyLayer(1.0f);
    renderer.beginTransparencyLayer(0.5f);
    fill(renderer, {8, 0, 8, 16}, kRed);
    renderer.flush();  // ends both
    const Image frame = target.readBack();
    EXPECT_TRUE(near(pixel(frame, 2, 2), 0xFF8080FFu)) << std::hex << pixel(frame, 2, 2);
    EXPECT_TRUE(near(pixel(frame, 12, 2), 0xFFFF8080u)) << std::hex << pixel(frame, 12, 2);
    EXPECT_EQ(renderer.getStats().layersCreated, 2) << "the first layer's buffer was reused";
}

TEST(OpenGLRendererLayers, ALayerWithoutABufferDrawsIntoItsParentAtFullOpacity) {
    REQUIRE_GL();
    gl::GLFunctions functions;
    ASSERT_TRUE(functions.load(
        lookupWith({{"glCheckFramebufferStatus", reinterpret_cast<void*>(&IncompleteFrameBuffers::status)}})));
    TargetBuffer target(16, 16);
    gl::OpenGLRenderer renderer(functions, 1);  // direct: no off-screen buffer to make
    ASSERT_TRUE(renderer.beginFrame(16, 16, 1.0f, target.name()));
    fill(renderer, {0, 0, 16, 16}, 0xFFFFFFFFu);
    renderer.beginTransparencyLayer(0.25f);
    fill(renderer, {0, 0, 8, 8}, kBlue);
    renderer.endTransparencyLayer();
    renderer.flush();
    EXPECT_EQ(pixel(target.readBack(), 2, 2), kBlue);
    EXPECT_EQ(renderer.getStats().layersCreated, 0);
}

TEST(OpenGLRendererClips, RectangleEdgesRoundHalvesAwayFromZero) {
    REQUIRE_GL();
    TargetBuffer target(16, 16);
    gl::OpenGLRenderer renderer(environment().functions, 1);
    ASSERT_TRUE(renderer.beginFrame(16, 16, 1.5f, target.name()));
    // (1, 1, 2, 2) at scale 1.5 has its edges at 1.5 and 4.5: pixels 2 to 4 are inside.
    EXPECT_TRUE(renderer.clipToRectangle({1, 1, 2, 2}));
    EXPECT_EQ(renderer.getClipBounds(), (Rectangle<int>{1, 1, 3, 3}));
    EXPECT_TRUE(renderer.clipRegionIntersects({0, 0, 2, 2}));
    EXPECT_FALSE(renderer.clipRegionIntersects({4, 4, 2, 2}));
    renderer.setFill(FillType(Colour(kBlue)));
    renderer.fillRect(Rectangle<int>{0, 0, 16, 16}, false);
    renderer.flush();
    const Image frame = target.readBack();
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(pixel(frame, x, 3), x >= 2 && x <= 4 ? kBlue : 0u) << x;

    ASSERT_TRUE(renderer.beginFrame(16, 16, 1.0f, target.name()));
    renderer.setOrigin({-0.5f, -0.5f});
    renderer.clipToRectangle({-1, 0, 3, 3});  // edges at -1.5, 1.5 and -0.5, 2.5: -2, 2 and -1, 3
    renderer.addTransform(AffineTransform::translation(0.5f, 0.5f));
    EXPECT_EQ(renderer.getClipBounds(), (Rectangle<int>{0, 0, 2, 3}));
    EXPECT_FALSE(renderer.clipToRectangleList(RectangleList()));
    EXPECT_TRUE(renderer.isClipEmpty());
    EXPECT_EQ(renderer.getClipBounds(), Rectangle<int>());
    renderer.flush();
}

TEST(OpenGLRendererClips, AWindingCountOfAMultipleOf128CountsAsOutside) {
    REQUIRE_GL();
    struct Case {
        int copies;
        bool drawn;
    };
    for (const Case c : {Case{1, true}, Case{127, true}, Case{128, false}, Case{129, true}, Case{256, false}}) {
        for (const bool asClip : {false, true}) {
            const Image frame = drawWithOpenGL(8, 8, 4, [&](Graphics& g) {
                Path path;
                for (int i = 0; i < c.copies; ++i)
                    path.addRectangle(0.0f, 0.0f, 8.0f, 8.0f);
                g.setColour(Colour(kBlue));
                if (asClip) {
                    g.reduceClipRegion(path);
                    g.fillAll();
                } else {
                    g.fillPath(path);
                }
            });
            EXPECT_EQ(pixel(frame, 4, 4), c.drawn ? kBlue : 0u) << c.copies << (asClip ? " as a clip" : " filled");
        }
    }
}

// The interface fills the union of a rectangle list: overlapping parts are blended once.
TEST(OpenGLRendererFill, ARectangleListIsFilledAsItsUnion) {
    REQUIRE_GL();
    const Drawing draw = [](Graphics& g) {
        g.fillAll(Colour(0xFFFFFFFFu));
        g.setColour(Colour(0x800000FFu));
        g.getInternalContext().fillRectList({{2.0f, 2.0f, 10.0f, 10.0f}, {6.0f, 6.0f, 10.0f, 10.0f}});
    };
    for (const int samples : {4, 1}) {
        const Image ours = drawWithOpenGL(20, 20, samples, draw);
        EXPECT_TRUE(near(pixel(ours, 8, 8), pixel(ours, 3, 3))) << std::hex << pixel(ours, 8, 8);
        EXPECT_TRUE(samePixels(ours, drawWithSoftware(20, 20, draw)))
            << largestDifference(ours, drawWithSoftware(20, 20, draw));
    }
}

// More gradients in one frame than the ring of gradient tables holds: each draw still reads
// its own table.
TEST(OpenGLRendererFill, ManyGradientsInOneFrame) {
    REQUIRE_GL();
    const int stripes = gl::OpenGLRenderer::kGradientTables + 20;
    const Drawing draw = [stripes](Graphics& g) {
        for (int i = 0; i < stripes; ++i) {
            const auto c = std::uint8_t(i * 255 / stripes);
            g.setGradientFill(ColourGradient(Colour::fromRGB(c, 0, 255 - c), {0.0f, 0.0f},
                                             Colour::fromRGB(255 - c, c, 0), {100.0f, 0.0f}, false));
            g.fillRect(Rectangle<int>{0, i * 2, 100, 2});
        }
    };
    const int height = stripes * 2;
    EXPECT_GE(psnr(drawWithOpenGL(100, height, 1, draw), drawWithSoftware(100, height, draw)), 45.0);
}

TEST(OpenGLRendererCounts, OneDrawPerGlyphRunAndOneStencilBuildPerClip) {
    REQUIRE_GL();
    TargetBuffer target(200, 60);
    gl::OpenGLRenderer renderer(CallCounter::table(), 4);
    ASSERT_TRUE(renderer.beginFrame(200, 60, 1.0f, target.name()));
    renderer.flush();
    CallCounter::reset();
    ASSERT_TRUE(renderer.beginFrame(200, 60, 1.0f, target.name()));
    const GlyphArrangement text = quarterPixelLine("The quick brown fox jumps over the lazy dog", 14.0f, 2.0f, 30.0f);
    ASSERT_GT(text.getNumGlyphs(), 30u);
    renderer.setFill(FillType(Colour(0xFF000000u)));
    renderer.drawGlyphs(text.getGlyphs().data(), text.getNumGlyphs(), {});
    EXPECT_EQ(CallCounter::drawArrays, 1);
    EXPECT_EQ(CallCounter::stencilClears, 0) << "text without clip paths needs no stencil";

    // Whitespace only: nothing to draw.
    GlyphArrangement spaces;
    spaces.addLineOfText(Font(testTypeface(), 14.0f, 0), " \t \xE3\x80\x80", 2.0f, 30.0f);
    renderer.drawGlyphs(spaces.getGlyphs().data(), spaces.getNumGlyphs(), {});
    EXPECT_EQ(CallCounter::drawArrays, 1);

    Path ellipse;
    ellipse.addEllipse(10.0f, 5.0f, 150.0f, 50.0f);
    renderer.saveState();
    renderer.clipToPath(ellipse, {});
    CallCounter::reset();
    for (int i = 0; i < 1000; ++i)
        fill(renderer, {i % 190, i % 50, 10, 10}, 0xFF00FF00u);
    EXPECT_EQ(CallCounter::stencilClears, 1) << "one stencil build for 1,000 fills under one clip";
    EXPECT_EQ(CallCounter::drawArrays, 3 + 1000);
    renderer.saveState();
    renderer.clipToPath(ellipse, AffineTransform::translation(5.0f, 0.0f));
    fill(renderer, {0, 0, 10, 10}, 0xFF00FF00u);
    renderer.restoreState();
    fill(renderer, {0, 0, 10, 10}, 0xFF00FF00u);
    EXPECT_EQ(CallCounter::stencilClears, 3) << "a new clip, and the old one back";
    renderer.beginTransparencyLayer(0.5f);
    fill(renderer, {0, 0, 10, 10}, 0xFF00FF00u);
    renderer.endTransparencyLayer();
    EXPECT_EQ(CallCounter::stencilClears, 5) << "the layer's own build, then the parent's for the composite";
    renderer.restoreState();

    // Without clip paths only a path fill needs the stencil.
    CallCounter::reset();
    renderer.beginTransparencyLayer(0.5f);
    fill(renderer, {0, 0, 10, 10}, 0xFF00FF00u);
    renderer.endTransparencyLayer();
    EXPECT_EQ(CallCounter::stencilClears, 0);
    Path star;
    star.addStar({100.0f, 30.0f}, 5, 10.0f, 25.0f);
    renderer.fillPath(star, {});
    renderer.fillPath(star, {});
    EXPECT_EQ(CallCounter::stencilClears, 1);
    renderer.flush();
}

TEST(OpenGLRendererCounts, AStaticImageIsUploadedOnce) {
    REQUIRE_GL();
    TargetBuffer target(64, 64);
    gl::OpenGLRenderer renderer(environment().functions, 4);
    Image image = colourPicture(20, 20);
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_TRUE(renderer.beginFrame(64, 64, 1.0f, target.name()));
        renderer.drawImage(image, AffineTransform::rotation(0.3f).translated(20.0f, 10.0f));
        renderer.flush();
    }
    EXPECT_EQ(renderer.getStats().textureUploads, 1);
    EXPECT_EQ(renderer.getStats().textureCacheHits, 4);
    image.setPixelAt(0, 0, Colour(kRed));
    ASSERT_TRUE(renderer.beginFrame(64, 64, 1.0f, target.name()));
    renderer.drawImage(image, {});
    renderer.flush();
    EXPECT_EQ(renderer.getStats().textureUploads, 2);
}

// More distinct large glyphs in one call than the atlas holds: the glyphs gathered before the
// atlas is emptied are drawn before it is overwritten, so every glyph shows.
TEST(OpenGLRendererGlyphs, EveryGlyphDrawsWhenTheAtlasFillsDuringOneCall) {
    REQUIRE_GL();
    // Every letter and digit at two sub-pixel phases: 124 distinct bitmaps of a 190-pixel font,
    // overlapping on a grid in a translucent colour, so that each glyph changes what it covers.
    constexpr int kColumns = 12, kSpacing = 60, kWidth = 860, kHeight = 860;
    GlyphArrangement letters;
    letters.addLineOfText(Font(testTypeface(), 190.0f, 0),
                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 0.0f, 0.0f);
    std::vector<PositionedGlyph> glyphs;
    for (const float phase : {0.0f, 0.5f})
        for (PositionedGlyph g : letters.getGlyphs()) {
            const int i = int(glyphs.size());
            g.x = float((i % kColumns) * kSpacing) + phase;
            g.y = float(150 + (i / kColumns) * kSpacing);
            glyphs.push_back(g);
        }
    std::uint64_t area = 0;
    for (const auto& g : glyphs) {
        const int phase = int((g.x - std::floor(g.x)) * 4.0f);
        const auto cached =
            GlyphCache::getInstance().get(g.font.getTypeface().get(), g.glyph, 190.0f, 1.0f, phase, false, false);
        area += std::uint64_t(cached->width + 1) * std::uint64_t(cached->height + 1);
    }
    ASSERT_GT(area, std::uint64_t(gl::OpenGLRenderer::kAtlasSize) * gl::OpenGLRenderer::kAtlasSize)
        << "more than one atlas holds";
    const Colour white(0xFFFFFFFFu), ink(0x60000000u);

    TargetBuffer target(kWidth, kHeight);
    target.clear(white.getPixelARGB());
    gl::OpenGLRenderer renderer(CallCounter::table(), 1);
    ASSERT_TRUE(renderer.beginFrame(kWidth, kHeight, 1.0f, target.name()));
    renderer.setFill(FillType(ink));
    CallCounter::reset();
    renderer.drawGlyphs(glyphs.data(), glyphs.size(), {});
    EXPECT_GE(CallCounter::drawArrays, 2) << "the atlas was emptied during the call";
    renderer.flush();
    const Image software = drawWithSoftware(kWidth, kHeight, [&](Graphics& g) {
        g.fillAll(white);
        g.setColour(ink);
        g.getInternalContext().drawGlyphs(glyphs.data(), glyphs.size(), {});
    });
    // A lost glyph would leave its pixels 0x60 too light; overlapping translucent glyphs may
    // round one level apart.
    EXPECT_LE(largestDifference(target.readBack(), software), 1);
}

// Glyphs the atlas cannot take (over 1,022 texels) or the glyph cache keeps no bitmap of
// (over 1,024 pixels) are filled from their outlines, in their place.
TEST(OpenGLRendererGlyphs, GlyphsTooLargeForTheAtlasAreFilledAsOutlines) {
    REQUIRE_GL();
    for (const float height : {1500.0f, 1200.0f}) {
        const Drawing draw = [height](Graphics& g) {
            g.fillAll(Colour(0xFFFFFFFFu));
            g.setColour(Colour(0xFF909090u));
            g.drawGlyphs(quarterPixelLine("\xE2\x96\x88", height, 50.5f, 100.0f));  // a full block
        };
        const Image ours = drawWithOpenGL(200, 150, 4, draw), software = drawWithSoftware(200, 150, draw);
        int inked = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                inked += pixel(software, x, y) != 0xFFFFFFFFu ? 1 : 0;
        EXPECT_GT(inked, 10000) << "the block's left edge crosses the scene";
        EXPECT_LT(inked, 25000);
        EXPECT_GE(psnr(ours, software), 35.0) << height;
    }
}

TEST(OpenGLRendererGlyphs, TransformedTextIsDrawnFromOutlines) {
    REQUIRE_GL();
    const AffineTransform transforms[] = {
        AffineTransform(1.0f, 0.4f, 0.0f, 0.0f, 1.0f, 0.0f),  // shear
        AffineTransform::scale(1.6f, 1.0f),                   // unequal scales
        AffineTransform::scale(-1.0f, 1.0f).translated(160.0f, 0.0f),
    };
    for (const AffineTransform& m : transforms) {
        const Drawing draw = [&](Graphics& g) {
            g.fillAll(Colour(0xFFFFFFFFu));
            g.setColour(Colour(0xFF909090u));
            g.drawGlyphs(quarterPixelLine("Trim", 20.0f, 10.0f, 30.0f), m);
        };
        const Image ours = drawWithOpenGL(160, 50, 4, draw), software = drawWithSoftware(160, 50, draw);
        EXPECT_GE(psnr(ours, software), 35.0) << m.m00 << " " << m.m01;
    }
}

// ---- Without a GPU ----

TEST(OpenGLRendererWithoutGPU, NothingIsDrawnAndNothingCrashes) {
    // An empty table: any GL call would crash.
    const gl::GLFunctions none;
    for (const int samples : {4, 1}) {
        gl::OpenGLRenderer renderer(none, samples);
        EXPECT_FALSE(renderer.isValid());
        EXPECT_FALSE(renderer.getLastError().empty());
        bool fresh = true;
        EXPECT_FALSE(renderer.beginFrame(10, 10, 1.0f, 0, &fresh));
        Graphics g(renderer);
        g.setColour(Colour(kRed));
        g.fillAll();
        g.beginTransparencyLayer(0.5f);
        g.reduceClipRegion(Rectangle<int>{0, 0, 5, 5});
        g.drawImageAt(colourPicture(4, 4), 1, 1);
        g.drawGlyphs(quarterPixelLine("text", 12.0f, 0.0f, 10.0f));
        g.endTransparencyLayer();
        renderer.flush();
        EXPECT_FALSE(renderer.presentLastFrame(0));
        EXPECT_EQ(renderer.getStats().framesStarted, 0);
    }
    gl::OpenGLRenderer copying(none, 10, 10, 1.0f, 0, 4);
    EXPECT_FALSE(copying.isValid());
}
