// The OpenGL peer renderer, headless: the view's OpenGL surface is the surfaceless EGL
// context, its frames go into a frame buffer object that is read back and compared with the
// software renderer's picture of the same component tree.
#include <gtest/gtest.h>

#include "framework/graphics/paths/PathStroke.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/gui/gl/GLTestSupport.h"
#include "tests/framework/gui/gl/ImageCompare.h"

using namespace morvel;
using namespace guitest;

namespace {

class Picture : public Component {
public:
    void paint(Graphics& g) override {
        ++paints;
        lastClip = g.getClipBounds();
        if (drawing) {
            drawing(g);
            return;
        }
        g.fillAll(background);
        g.setColour(Colour(0xFF3080C0u));
        g.fillRect(Rectangle<int>{10, 10, 30, 20});
        g.setColour(Colour(0xFFE0A040u));
        g.fillEllipse(Rectangle<float>{50.0f, 8.0f, 40.0f, 34.0f});
    }
    Colour background{0xFF202020u};
    std::function<void(Graphics&)> drawing;  // instead of the picture above, when set
    int paints = 0;
    Rectangle<int> lastClip;
};

PixelARGB pixel(const Image& image, int x, int y) {
    return image.getBitmapDataForReading().getPixelARGB(x, y);
}

struct GLWindow {
    RecordingPlatform platform;
    Picture owner;
    RecordingView* view = nullptr;
    std::unique_ptr<gltest::TargetBuffer> target;

    GLWindow(int width, int height, float scale, bool withEntryPoints = true,
             std::function<void(Graphics&)> drawing = {}, gl::ProcLookup lookup = {}) {
        owner.drawing = std::move(drawing);
        owner.setBounds(0, 0, width, height);
        owner.setVisible(true);
        owner.addToDesktop(0);
        view = RecordingPlatform::viewOf(owner);
        view->scale_ = scale;
        if (withEntryPoints) {
            useTarget(int(std::ceil(float(width) * scale)), int(std::ceil(float(height) * scale)));
            view->glLookup = lookup ? std::move(lookup) : gltest::environment().lookup();
        }
        peer().setRenderingEngine(PeerRenderer::Engine::openGL);
        peer().onFrame();
    }
    void useTarget(int width, int height) {
        target = std::make_unique<gltest::TargetBuffer>(std::max(width, 1), std::max(height, 1));
        view->glTarget = target->name();
    }
    ComponentPeer& peer() { return *owner.getPeer(); }
    OpenGLPeerRenderer* renderer() { return dynamic_cast<OpenGLPeerRenderer*>(peer().getRenderer()); }
};

}  // namespace

TEST(OpenGLPeerRenderer, TheOpenGLEngineGivesIt) {
    EXPECT_NE(dynamic_cast<OpenGLPeerRenderer*>(PeerRenderer::create(PeerRenderer::Engine::openGL).get()), nullptr);
    EXPECT_NE(dynamic_cast<SoftwarePeerRenderer*>(PeerRenderer::create(PeerRenderer::Engine::software).get()), nullptr);
}

TEST(OpenGLPeerRenderer, PaintsWhatTheSoftwareRendererPaints) {
    REQUIRE_GL();
    for (const float scale : {1.0f, 2.0f, 1.5f}) {
        GLWindow w(100, 50, scale);
        ASSERT_NE(w.renderer(), nullptr);
        ASSERT_NE(w.renderer()->getRenderer(), nullptr);
        EXPECT_EQ(w.owner.paints, 1);
        const Image ours = w.target->readBack();
        EXPECT_EQ(ours.getWidth(), int(std::ceil(100 * scale)));
        const Image software = w.peer().renderToImage(scale);
        EXPECT_GE(gltest::psnr(ours, software), 35.0) << scale;
        EXPECT_EQ(pixel(ours, int(20 * scale), int(20 * scale)), pixel(software, int(20 * scale), int(20 * scale)));
    }
}

TEST(OpenGLPeerRenderer, LaterFramesPaintOnlyTheDirtyRegion) {
    REQUIRE_GL();
    GLWindow w(100, 50, 2.0f);
    w.owner.background = Colour(0xFF00A000u);
    w.owner.repaint(60, 40, 10, 5);
    w.peer().onFrame();
    EXPECT_EQ(w.owner.paints, 2);
    EXPECT_EQ(w.owner.lastClip, (Rectangle<int>{60, 40, 10, 5}));
    const Image frame = w.target->readBack();
    EXPECT_EQ(pixel(frame, 125, 85), 0xFF00A000u) << "inside the dirty rectangle";
    EXPECT_EQ(pixel(frame, 5, 5), 0xFF202020u) << "kept from the first frame";

    // A tick with nothing dirty shows the last frame again without painting.
    w.target->clear(0);
    w.peer().onFrame();
    EXPECT_EQ(w.owner.paints, 2);
    EXPECT_TRUE(gltest::samePixels(w.target->readBack(), frame));

    // Another backing scale with the same pixel size repaints the whole window once.
    w.view->scale_ = 1.0f;
    w.owner.setSize(200, 100);
    w.renderer()->paint(w.peer(), RectangleList(Rectangle<int>{0, 0, 1, 1}));
    EXPECT_EQ(w.owner.lastClip, (Rectangle<int>{0, 0, 200, 100}));
    w.renderer()->paint(w.peer(), RectangleList(Rectangle<int>{0, 0, 1, 1}));
    EXPECT_EQ(w.owner.lastClip, (Rectangle<int>{0, 0, 1, 1}));
    EXPECT_EQ(w.renderer()->getRenderer()->getStats().frameBuffersCreated, 1);
}

TEST(OpenGLPeerRenderer, AnEmptyWindowStillHasAPixel) {
    REQUIRE_GL();
    GLWindow w(0, 0, 1.0f);
    ASSERT_NE(w.renderer()->getRenderer(), nullptr);
    EXPECT_EQ(w.renderer()->getRenderer()->getStats().framesStarted, 1);
    EXPECT_EQ(w.renderer()->getRenderer()->getPhysicalPixelScaleFactor(), 1.0f);
}

TEST(OpenGLPeerRenderer, WithoutEntryPointsNothingIsDrawn) {
    GLWindow w(40, 30, 1.0f, false);
    ASSERT_NE(w.renderer(), nullptr);
    EXPECT_FALSE(w.renderer()->ensureRenderer(w.peer()));
    EXPECT_EQ(w.renderer()->getRenderer(), nullptr);
    EXPECT_EQ(w.owner.paints, 0);
    w.peer().onFrame();  // presents nothing: paints nothing
    w.owner.repaint(0, 0, 5, 5);
    w.peer().onFrame();
    EXPECT_EQ(w.owner.paints, 0);
}

// Black on white at fractional positions: paths, strokes and edges that one sample would alias.
TEST(OpenGLPeerRenderer, WithoutMultisamplingTheWindowKeepsTheSoftwareEngine) {
    REQUIRE_GL();
    struct Scene {
        const char* name;
        std::function<void(Graphics&)> draw;
    };
    const Colour black(0xFF000000u), white(0xFFFFFFFFu);
    const Scene scenes[] = {
        {"paths",
         [&](Graphics& g) {
             g.fillAll(white);
             g.setColour(black);
             g.fillEllipse(Rectangle<float>{10.3f, 7.6f, 41.2f, 29.9f});
             Path star;
             star.addStar({85.4f, 30.7f}, 5, 8.3f, 21.6f, 0.3f);
             g.fillPath(star);
         }},
        {"strokes",
         [&](Graphics& g) {
             g.fillAll(white);
             g.setColour(black);
             for (int i = 0; i < 6; ++i)
                 g.drawLine(Line<float>{4.3f + 3.7f * float(i), 5.2f, 112.6f, 8.9f + 7.3f * float(i)},
                            1.0f + 0.4f * float(i));
             Path curve;
             curve.startNewSubPath(8.5f, 52.3f);
             curve.cubicTo(30.2f, 10.7f, 70.9f, 70.1f, 114.4f, 20.6f);
             g.strokePath(curve, PathStroke(1.7f));
         }},
        {"fractional edges",
         [&](Graphics& g) {
             g.fillAll(white);
             g.setColour(black);
             g.fillRect(Rectangle<float>{5.25f, 4.5f, 30.4f, 20.7f});
             g.fillRect(Rectangle<float>{44.6f, 10.1f, 0.6f, 40.0f});
             g.fillRect(Rectangle<float>{60.5f, 33.3f, 50.2f, 0.4f});
             Path turned;
             turned.addRectangle(70.2f, 5.4f, 30.3f, 18.9f);
             g.fillPath(turned, AffineTransform::rotation(0.3f, 85.0f, 15.0f));
         }},
    };
    for (const Scene& scene : scenes)
        for (const float scale : {1.0f, 1.5f}) {
            // A driver without multisampling.
            GLWindow w(120, 64, scale, true, scene.draw, gltest::BrokenMultisampling::lookup());
            ASSERT_NE(w.renderer(), nullptr);
            EXPECT_TRUE(w.renderer()->paintsInSoftware()) << scene.name;
            const Image software = w.peer().renderToImage(scale), ours = w.target->readBack();
            const double psnr = gltest::psnr(ours, software, std::string("one-sample-") + scene.name);
            std::printf("%-18s scale %.1f: %6.2f dB against the software renderer\n", scene.name, scale, psnr);
            EXPECT_TRUE(gltest::samePixels(ours, software)) << scene.name << " at " << scale << ": " << psnr << " dB";

            // Later frames, dirty and idle, go on through the software engine.
            w.owner.repaint(20, 10, 30, 20);
            w.peer().onFrame();
            w.target->clear(0);
            w.peer().onFrame();
            EXPECT_TRUE(gltest::samePixels(w.target->readBack(), software)) << scene.name;

            GLWindow multisampled(120, 64, scale, true, scene.draw);
            EXPECT_FALSE(multisampled.renderer()->paintsInSoftware());
        }
}
