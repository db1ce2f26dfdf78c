// The full-screen output without a display server: which display it takes, the fallback size,
// replacement, letterboxed images, and its keys.
#include <gtest/gtest.h>

#include "app/monitors/FullscreenOutput.h"
#include "app/monitors/ProgramMonitor.h"
#include "framework/gui/Desktop.h"
#include "framework/gui/KeyPress.h"
#include "tests/app/monitors/MonitorFixture.h"
#include "tests/framework/gui/GuiTestSupport.h"

namespace ardel {
namespace {

class FullscreenTest : public test::monitors::MonitorTest {
protected:
    guitest::RecordingPlatform platform;
};

TEST_F(FullscreenTest, TheIndexIsClampedToTheDisplaysAndNoDisplayGives1280By720) {
    ProgramMonitor monitor(editor);
    monitor.openFullscreen(0, true);
    EXPECT_EQ(monitor.fullscreen->getBounds(), (morvel::Rectangle<int>{0, 0, 1280, 720}));
    platform.screens = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0f, true},
                        {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, 1.0f, false}};
    struct Case {
        int index;
        morvel::Rectangle<int> bounds;
    };
    for (const Case& c : {Case{-1, {0, 0, 1920, 1080}}, Case{-100, {0, 0, 1920, 1080}}, Case{1, {1920, 0, 1280, 1024}},
                          Case{9, {1920, 0, 1280, 1024}}, Case{1000000000, {1920, 0, 1280, 1024}}}) {
        monitor.openFullscreen(c.index, true);  // replaces the open one
        // A window's component keeps its own corner; the window is placed through its peer.
        EXPECT_EQ(monitor.fullscreen->getBounds(), c.bounds.withPosition(0, 0)) << c.index;
        EXPECT_EQ(monitor.fullscreen->getPeer()->getScreenPosition(), c.bounds.getPosition().toFloat()) << c.index;
        EXPECT_EQ(morvel::Desktop::getInstance().getNumComponents(), 1) << c.index;
    }
    monitor.closeFullscreen();
    EXPECT_EQ(monitor.fullscreen, nullptr);
    monitor.closeFullscreen();  // nothing open: nothing happens
}

TEST_F(FullscreenTest, AFourByThreeImageIsLetterboxedOnAWideDisplay) {
    editor.sequence.width = 640;
    editor.sequence.height = 480;
    ProgramMonitor monitor(editor);
    platform.screens = {{{0, 0, 1600, 900}, {0, 0, 1600, 900}, 1.0f, true}};
    monitor.openFullscreen(0, true);
    FullscreenOutput& output = *monitor.fullscreen;
    EXPECT_EQ(output.fitted(), (morvel::Rectangle<float>{200, 0, 1200, 900}));
    morvel::Image white(morvel::Image::ARGB, 64, 48, true);
    white.clear({0, 0, 64, 48}, morvel::Colour(0xffffffffu));
    const std::int64_t before = output.framesReceived();
    output.setImage(white);
    EXPECT_EQ(output.framesReceived(), before + 1);
    morvel::Image painted(morvel::Image::ARGB, 1600, 900, true);
    morvel::Graphics g(painted);
    output.paint(g);
    EXPECT_EQ(painted.getPixelAt(100, 450).getARGB(), 0xff000000u);  // the bars
    EXPECT_EQ(painted.getPixelAt(1500, 450).getARGB(), 0xff000000u);
    EXPECT_EQ(painted.getPixelAt(800, 450).getARGB(), 0xffffffffu);
}

TEST_F(FullscreenTest, KeysDriveTheTransportAndEscapeClosesAfterTheHandler) {
    makeProject("320x180", 25, 2.0);
    ProgramMonitor monitor(editor);
    monitor.openFullscreen(0, true);
    FullscreenOutput& output = *monitor.fullscreen;
    EXPECT_TRUE(output.keyPressed(morvel::KeyPress(morvel::KeyPress::rightKey)));
    EXPECT_TRUE(output.keyPressed(morvel::KeyPress(morvel::KeyPress::rightKey)));
    EXPECT_TRUE(output.keyPressed(morvel::KeyPress(morvel::KeyPress::leftKey)));
    EXPECT_EQ(editor.playhead, 1);
    EXPECT_TRUE(output.keyPressed(morvel::KeyPress(morvel::KeyPress::spaceKey)));
    EXPECT_TRUE(editor.engine.isPlaying());
    EXPECT_TRUE(output.keyPressed(morvel::KeyPress(morvel::KeyPress::spaceKey)));
    EXPECT_FALSE(output.keyPressed(morvel::KeyPress('x')));
    EXPECT_TRUE(output.keyPressed(morvel::KeyPress(morvel::KeyPress::escapeKey)));
    EXPECT_NE(monitor.fullscreen, nullptr);  // still open while the handler runs
    guitest::drainMessages();
    EXPECT_EQ(monitor.fullscreen, nullptr);
}

// The close that Escape posts outlives neither its output nor the monitor.
TEST_F(FullscreenTest, ALateCloseTouchesNeitherANewOutputNorAGoneMonitor) {
    auto monitor = std::make_unique<ProgramMonitor>(editor);
    monitor->openFullscreen(0, true);
    EXPECT_TRUE(monitor->fullscreen->keyPressed(morvel::KeyPress(morvel::KeyPress::escapeKey)));
    monitor->openFullscreen(0, true);  // replaced before the close runs
    const FullscreenOutput* replacement = monitor->fullscreen.get();
    guitest::drainMessages();
    EXPECT_EQ(monitor->fullscreen.get(), replacement);

    EXPECT_TRUE(monitor->fullscreen->keyPressed(morvel::KeyPress(morvel::KeyPress::escapeKey)));
    monitor.reset();  // the monitor goes before the close runs (ASan sees any use)
    guitest::drainMessages();
}

}  // namespace
}  // namespace ardel
