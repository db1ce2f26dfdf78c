// The window peer: what the native window is made with, window operations reaching the view
// (and remembered without one), transparency, owner links, cursors, surfaces, and frames.
#include <gtest/gtest.h>

#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/MouseInputState.h"
#include "tests/framework/gui/GuiTestSupport.h"

using namespace morvel;
using namespace guitest;

namespace {

class PeerTest : public ::testing::Test {
protected:
    void TearDown() override { drainMessages(); }
    RecordingPlatform platform;
};

class Painted : public Component {
public:
    void paint(Graphics& g) override {
        g.fillAll(Colour(0xFF3366CC));
        g.setColour(Colour(0xFFFFFFFF));
        g.fillRect(Rectangle<int>{2, 2, 6, 4});
        if (onPaint)
            onPaint();
    }
    std::function<void()> onPaint;
};

}  // namespace

TEST_F(PeerTest, AnEmptyOwnerGetsTheDefaultWindow) {
    Component c;
    c.setTopLeftPosition(30, 40);
    c.addToDesktop(ComponentPeer::windowHasTitleBar);
    const RecordingView& view = *platform.views.back();
    EXPECT_EQ(view.options.title, "Morvel");
    EXPECT_EQ(view.options.width, 400.0f);
    EXPECT_EQ(view.options.height, 300.0f);
    EXPECT_TRUE(std::isnan(view.options.x));
    EXPECT_EQ(c.getBounds(), (Rectangle<int>{0, 0, 400, 300}));
    EXPECT_EQ(c.getPeer()->getDirtyRegion().getRegion().rectangles, (std::vector<Rectangle<int>>{{0, 0, 400, 300}}));
}

TEST_F(PeerTest, StyleFlagsBecomeWindowOptions) {
    TestLookAndFeel lf;
    lf.windowBackground = Colour(0x20123456);
    struct Case {
        int flags;
        bool resizable, popup, titleBar, transparent, ignoresMouse;
        std::uint32_t background;
    };
    // clang-format off
    const Case cases[] = {
        {0x10, true, false, false, false, false, 0xFF123456},
        {0x2, false, true, false, false, false, 0xFF123456},
        {0x8 | 0x4, false, false, true, false, true, 0xFF123456},
        {0x200, false, false, false, true, false, 0},
        {0x200 | 0x2, false, true, false, false, false, 0xFF123456},
    };
    // clang-format on
    for (const Case& k : cases) {
        Component c("Main");
        c.setLookAndFeel(&lf);
        c.setBounds(70, 80, 200, 100);
        c.addToDesktop(k.flags);
        const WindowOptions& o = platform.views.back()->options;
        EXPECT_EQ(o.title, "Main");
        EXPECT_EQ(o.resizable, k.resizable) << k.flags;
        EXPECT_EQ(o.popup, k.popup) << k.flags;
        EXPECT_EQ(o.titleBar, k.titleBar) << k.flags;
        EXPECT_EQ(o.transparent, k.transparent) << k.flags;
        EXPECT_EQ(o.ignoresMouse, k.ignoresMouse) << k.flags;
        EXPECT_EQ(o.background, k.background) << k.flags;
        EXPECT_EQ(c.getPeer()->isTransparent(), k.transparent) << k.flags;
        if (k.popup) {
            EXPECT_EQ(o.x, 70.0f);
            EXPECT_EQ(o.y, 80.0f);
        }
        c.removeFromDesktop();
    }
    Component plain;
    plain.addToDesktop(0);
    EXPECT_EQ(platform.views.back()->options.background, 0xFF000000u);
}

TEST_F(PeerTest, ComponentOperationsReachTheView) {
    platform.screens = {{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, 1.0f, false},
                        {{0, 0, 1920, 1080}, {0, 25, 1920, 1030}, 1.0f, true}};
    Component c("Main");
    c.setBounds(0, 0, 100, 80);
    c.addToDesktop(ComponentPeer::windowHasTitleBar);
    RecordingView& view = *RecordingPlatform::viewOf(c);
    struct Case {
        const char* name;
        std::function<void()> op;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"name", [&] { c.setName("Other"); }, {"setTitle Other"}},
        {"show", [&] { c.setVisible(true); }, {"show"}},
        {"hide", [&] { c.setVisible(false); }, {"close"}},
        {"to front", [&] { c.toFront(false); }, {"show"}},
        {"always on top", [&] { c.setAlwaysOnTop(true); }, {"setLevel 1", "setAlpha 1"}},
        {"top-most", [&] { c.setAlwaysOnTop(true, true); }, {"setLevel 2", "setAlpha 1"}},
        {"alpha", [&] { c.setAlpha(0.5f); }, {"setAlpha 0.500000"}},
        {"resize", [&] { c.setSize(120, 90); }, {"setSize 120 90"}},
        {"a move does not move the window", [&] { c.setTopLeftPosition(5, 5); }, {}},
        {"minimum size", [&] { c.getPeer()->setMinimumSize(50, 40); }, {"setMinSize 50 40"}},
        {"aspect ratio", [&] { c.getPeer()->setFixedAspectRatio(1.5); }, {"setAspectRatio 1.500000"}},
        {"resizable", [&] { c.getPeer()->setResizable(true); }, {"setResizable 1"}},
        {"position",
         [&] {
             c.getPeer()->setScreenPosition({100, 50});
         },
         {"setPosition 100 50"}},
        // In the main display's usable area (the second screen is listed first).
        {"centred", [&] { c.centreWithSize(100, 80); }, {"setSize 100 80", "setPosition 910 500"}},
        {"full screen", [&] { c.getPeer()->setFullScreen(true); }, {"setFullScreen 1"}},
        {"minimised", [&] { c.getPeer()->setMinimised(true); }, {"setMinimised 1"}},
    };
    for (const Case& k : cases) {
        view.calls.clear();
        k.op();
        EXPECT_EQ(view.calls, k.calls) << k.name;
    }
    EXPECT_TRUE(c.getPeer()->getStyleFlags() & ComponentPeer::windowIsResizable);
    EXPECT_TRUE(c.getPeer()->isFullScreen());
    EXPECT_EQ(c.getPeer()->getWindowLevel(), WindowLevel::onTop);
    EXPECT_EQ(c.getPeer()->getNativeWindowState().level, 3);
    // The view reports a resize: the owner follows, and nothing is sent back to the view.
    view.calls.clear();
    c.getPeer()->onResize(300.4f, 200.6f, 2.0f);
    EXPECT_EQ(c.getBounds(), (Rectangle<int>{0, 0, 300, 201}));
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(PeerTest, WithoutAViewTheStateIsRemembered) {
    Component c;
    c.setBounds(0, 0, 50, 50);
    c.addToDesktop(ComponentPeer::windowHasNoNativeView);
    ComponentPeer& peer = *c.getPeer();
    EXPECT_EQ(peer.getView(), nullptr);
    peer.setMinimised(true);
    peer.setFullScreen(true);
    peer.setWindowLevel(WindowLevel::onTop);
    peer.setWindowAlpha(2.0f);
    peer.setScreenPosition({12, 34});
    peer.onResize(50, 50, 1.5f);
    EXPECT_TRUE(peer.isMinimised());
    EXPECT_TRUE(peer.isFullScreen());
    EXPECT_EQ(peer.getWindowLevel(), WindowLevel::onTop);
    EXPECT_EQ(peer.getWindowAlpha(), 1.0f);
    EXPECT_EQ(peer.getScreenPosition(), (Point<float>{12, 34}));
    EXPECT_EQ(peer.getScale(), 1.5f);
    EXPECT_FALSE(peer.getNativeWindowState().hasWindow);
    EXPECT_EQ(c.getScreenBounds(), (Rectangle<int>{12, 34, 50, 50}));
    // Repaints collect without asking for frames; rendering to an image empties them.
    c.repaint();
    EXPECT_FALSE(peer.getDirtyRegion().isEmpty());
    EXPECT_EQ(peer.renderToImage(2.0f).getWidth(), 100);
    EXPECT_TRUE(peer.getDirtyRegion().isEmpty());
}

TEST_F(PeerTest, Transparency) {
    Component window, popup;
    window.setBounds(0, 0, 40, 30);
    window.addToDesktop(0);
    popup.addToDesktop(ComponentPeer::windowIsTemporary);
    RecordingPlatform::viewOf(popup)->calls.clear();
    popup.getPeer()->setTransparent(true);
    EXPECT_FALSE(popup.getPeer()->isTransparent());
    EXPECT_TRUE(RecordingPlatform::viewOf(popup)->calls.empty());

    window.getPeer()->renderToImage(1.0f);
    window.getPeer()->setTransparent(true);
    EXPECT_EQ(window.getPeer()->getBackground(), 0u);
    EXPECT_EQ(RecordingPlatform::viewOf(window)->calls.back(), "setTransparent 1");
    EXPECT_EQ(window.getPeer()->getDirtyRegion().getRegion().rectangles, (std::vector<Rectangle<int>>{{0, 0, 40, 30}}));
    EXPECT_EQ(window.getPeer()->renderToImage(1.0f).getPixelAt(5, 5).getARGB(), 0u);
    window.getPeer()->setTransparent(false);
    EXPECT_EQ(window.getPeer()->renderToImage(1.0f).getPixelAt(5, 5).getARGB(), 0xFF000000u);
}

TEST_F(PeerTest, OwnerLinksAndReattachment) {
    Component main, palette, stranger;
    main.addToDesktop(0);
    palette.addToDesktop(0);
    RecordingView* paletteView = RecordingPlatform::viewOf(palette);
    palette.getPeer()->setOwnerWindow(&main);
    EXPECT_EQ(paletteView->owner, RecordingPlatform::viewOf(main));
    EXPECT_EQ(palette.getPeer()->getOwnerWindow(), &main);
    // The owner's window is re-created: the old one lets go, the new one takes the palette.
    paletteView->calls.clear();
    main.addToDesktop(ComponentPeer::windowHasTitleBar);
    EXPECT_EQ(paletteView->calls, (std::vector<std::string>{"setOwner null", "setOwner view"}));
    EXPECT_EQ(paletteView->owner, RecordingPlatform::viewOf(main));
    palette.getPeer()->setOwnerWindow(&palette);
    EXPECT_EQ(paletteView->owner, nullptr);
    EXPECT_EQ(palette.getPeer()->getOwnerWindow(), nullptr);
    palette.getPeer()->setOwnerComponent(&stranger);
    EXPECT_EQ(palette.getPeer()->getOwnerComponent(), &stranger);
}

TEST_F(PeerTest, CursorTable) {
    Component window, child;
    window.setBounds(0, 0, 50, 50);
    window.addToDesktop(0);
    window.addAndMakeVisible(child);
    child.setMouseCursor(MouseCursor::parentCursor);
    MouseInputState::get().componentUnderMouse = &child;
    RecordingView& view = *RecordingPlatform::viewOf(window);
    // clang-format off
    const std::pair<int, Cursor> table[] = {
        {1, Cursor::arrow}, {2, Cursor::arrow}, {3, Cursor::arrow}, {4, Cursor::iBeam}, {5, Cursor::crosshair},
        {6, Cursor::openHand}, {7, Cursor::pointingHand}, {8, Cursor::closedHand}, {9, Cursor::resizeLeftRight},
        {10, Cursor::resizeUpDown}, {11, Cursor::openHand}, {12, Cursor::resizeNorthWestSouthEast},
        {13, Cursor::resizeNorthEastSouthWest}, {14, Cursor::resizeNorthEastSouthWest},
        {15, Cursor::resizeNorthWestSouthEast}, {16, Cursor::notAllowed}, {17, Cursor::arrow},
    };
    // clang-format on
    for (const auto& [kind, cursor] : table) {
        window.setMouseCursor(MouseCursor(kind));  // the child inherits it
        EXPECT_EQ(view.cursor, cursor) << kind;
    }
    child.setMouseCursor(MouseCursor::iBeamCursor);
    EXPECT_EQ(view.cursor, Cursor::iBeam);
    MouseInputState::get().componentUnderMouse = nullptr;
}

TEST_F(PeerTest, SurfaceSwitchAskedDuringAFrameWaitsForTheLoop) {
    struct WantsGL : PeerGLOverlay {
        bool wantsOpenGL() override { return true; }
        void drawOverlay(ComponentPeer&, int w, int h, const std::function<void*(const char*)>&, float) override {
            lastSize = {w, h};
        }
        Point<int> lastSize;
    } overlay;
    Painted window;
    window.setBounds(0, 0, 30, 20);
    window.setVisible(true);
    window.addToDesktop(0);
    RecordingView& view = *RecordingPlatform::viewOf(window);
    ComponentPeer& peer = *window.getPeer();
    window.onPaint = [&] { peer.addGLOverlay(&overlay); };
    peer.onFrame();
    EXPECT_EQ(view.surface(), NativeSurface::software);
    drainMessages();
    EXPECT_EQ(view.surface(), NativeSurface::openGL);
    window.onPaint = nullptr;
    peer.onFrame();
    EXPECT_EQ(overlay.lastSize, (Point<int>{30, 20}));
    peer.removeGLOverlay(&overlay);
    drainMessages();
    EXPECT_EQ(view.surface(), NativeSurface::software);
}

TEST_F(PeerTest, RenderToImageEqualsTheSnapshotAndTheLastFrame) {
    Painted window;
    window.setOpaque(true);
    window.setBounds(0, 0, 30, 20);
    window.setVisible(true);
    window.addToDesktop(0);
    ComponentPeer& peer = *window.getPeer();
    peer.onFrame();
    const Image frame = peer.getLastSoftwareFrame();
    const Image rendered = peer.renderToImage(1.0f);
    const Image snapshot = window.createComponentSnapshot(window.getLocalBounds());
    ASSERT_EQ(rendered.getWidth(), snapshot.getWidth());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            ASSERT_EQ(rendered.getPixelAt(x, y), snapshot.getPixelAt(x, y)) << x << "," << y;
            ASSERT_EQ(frame.getPixelAt(x, y), snapshot.getPixelAt(x, y)) << x << "," << y;
        }
    EXPECT_EQ(peer.getFrameCount(), 1);
}

TEST_F(PeerTest, APeerDestroyedByAPaintCallback) {
    Painted window;
    window.setBounds(0, 0, 30, 20);
    window.setVisible(true);
    window.addToDesktop(0);
    window.onPaint = [&] { window.removeFromDesktop(); };
    window.getPeer()->onFrame();  // ASan: nothing touches the peer afterwards
    EXPECT_EQ(window.getPeer(), nullptr);
}

TEST_F(PeerTest, PendingRepaintsPaintNowWhenTheViewCannotRender) {
    Painted window;
    window.setBounds(0, 0, 30, 20);
    window.setVisible(true);
    window.addToDesktop(0);
    ComponentPeer& peer = *window.getPeer();
    peer.performAnyPendingRepaintsNow();  // the initial area is pending
    EXPECT_EQ(peer.getFrameCount(), 1);
    peer.performAnyPendingRepaintsNow();  // nothing pending: nothing painted
    EXPECT_EQ(peer.getFrameCount(), 1);
    EXPECT_GE(peer.getLastPresentSeconds(), 0.0);
}
