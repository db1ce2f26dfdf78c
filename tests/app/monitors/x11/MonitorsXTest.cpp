// The monitors on a real X server through the UI test host, with the GPU turned off: the
// program monitor's window shows exactly its software frame (the host turns the GPU off), and
// the full-screen output, under openbox, is a window above the others that takes the transport
// keys (xdotool) and closes with Escape.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/monitors/FullscreenOutput.h"
#include "app/monitors/ProgramMonitor.h"
#include "app/monitors/SourceMonitor.h"
#include "app/render/gpu/GpuCompositor.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/ComponentPeer.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/framework/widgets/ImageFiles.h"
#include "tests/support/ui/UiTestHost.h"

#include <regex>
#include <sstream>

namespace ardel {
namespace {

using test::ui::UiTest;

class MonitorsXTest : public UiTest {
protected:
    test::ui::HostOptions hostOptions() const override { return {true, {}}; }
};

TEST_F(MonitorsXTest, TheWindowShowsTheSoftwareFrameOfTheProgramPicture) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    ProgramMonitor monitor(*editor);
    monitor.setSize(520, 400);
    host->show(monitor);
    editor->setPlayhead(20);
    ASSERT_TRUE(host->pumpUntil([&] { return monitor.lastFrame == 20 && !monitor.image.isNull(); }));
    monitor.repaint();
    ASSERT_TRUE(host->waitForFrame());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

// Clicks on the source monitor's ruler between two frames' places, then its Mark In and Mark
// Out buttons: the marks the saved project holds are whole frames of the 25 fps item, the
// frames under the clicks (Python reads the project).
TEST_F(MonitorsXTest, SourceMarksFromRulerClicksAreFrames) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    SourceMonitor monitor(*editor);
    // The buttons run the main window's commands; on the source these two mark its In and Out.
    ShortcutMap keys;
    Commands commands(keys);
    commands.add("markIn", {[editor](CommandScope) { editor->markSourceIn(); }, {}});
    commands.add("markOut", {[editor](CommandScope) { editor->markSourceOut(); }, {}});
    monitor.useCommands(commands);
    monitor.setSize(400, 300);
    host->show(monitor);
    editor->openInSource(editor->mediaPool.all().front().id);
    const morvel::Rectangle<int> ruler = monitor.getRulerArea();
    ASSERT_EQ(ruler.getWidth(), 384);  // 50 frames: a frame every 7.68 pixels
    const auto markAt = [&](int dx, std::size_t button) {
        const double before = editor->sourcePosition;
        ASSERT_TRUE(host->click(monitor, {ruler.getX() + dx, ruler.getY() + ruler.getHeight() / 2}));
        ASSERT_TRUE(host->pumpUntil([&] { return editor->sourcePosition != before; }));
        const IconButton& b = *monitor.buttons.at(button);
        ASSERT_TRUE(host->click(b, {b.getWidth() / 2, b.getHeight() / 2}));
    };
    markAt(100, 0);  // frame 13.02
    ASSERT_TRUE(host->pumpUntil([&] { return editor->sourceIn >= 0.0; }));
    markAt(300, 1);  // frame 39.06
    ASSERT_TRUE(host->pumpUntil([&] { return editor->sourceOut >= 0.0; }));
    const test::CommandResult judged = test::runPython(
        "import json, sys\n"
        "marks = json.loads(sys.argv[1])['sourceMarks'][0][1:]\n"
        "print([round(m * 25, 9) for m in marks], [m * 25 == round(m * 25) for m in marks])",
        {host->projectJson()});
    EXPECT_EQ(judged.output, "[13.0, 39.0] [True, True]\n");
}

TEST_F(MonitorsXTest, TheFullScreenOutputTakesTheTransportKeysAndClosesWithEscape) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    ProgramMonitor monitor(*editor);
    monitor.setSize(520, 400);
    host->show(monitor);
    monitor.openFullscreen(0, false);
    ASSERT_NE(monitor.fullscreen, nullptr);
    const auto window = static_cast<unsigned long>(
        reinterpret_cast<std::uintptr_t>(monitor.fullscreen->getPeer()->getView()->nativeHandle()));
    std::string state;
    ASSERT_TRUE(host->pumpUntil([&] {
        state = test::run({"xprop", "-id", std::to_string(window), "_NET_WM_STATE"}).output;
        return state.find("_NET_WM_STATE_ABOVE") != std::string::npos;
    })) << state;
    ASSERT_TRUE(host->pumpUntil([&] {
        return test::ui::UiTestHost::xdotool({"windowfocus", "--sync", std::to_string(window)});
    }));
    ASSERT_TRUE(host->pumpUntil([&] { return monitor.fullscreen->hasKeyboardFocus(true); }));
    ASSERT_TRUE(host->key("Right"));
    ASSERT_TRUE(host->pumpUntil([&] { return editor->playhead == 1; }));
    ASSERT_TRUE(host->key("Escape"));
    ASSERT_TRUE(host->pumpUntil([&] { return monitor.fullscreen == nullptr; }));
}

// The GPU device takes its display, or none when the GPU is off, for the life of the process
// when it is first asked for, and the compositor's probe keeps its first answer: both are made,
// on the process's server with llvmpipe counted, before every case, so that the direct path's
// cases present into that server's windows whichever cases ran before them (the host keeps
// its own editor off the GPU).
class GpuOnTheProcessServer : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_NE(x11test::processServer(), nullptr) << "Xvfb did not start";
        test::ScopedEnvironment environment;
        environment.set("MORVEL_SOFTWARE_GPU", "1");
        GpuCompositor::isAvailable();
    }
};
const ::testing::Environment* const gpuOnTheProcessServer =
    ::testing::AddGlobalTestEnvironment(new GpuOnTheProcessServer);

// On llvmpipe counted as a GPU: frames rendered into textures and presented straight into the
// view's child window, read back against the CPU render of the same frame painted in its place.
class DirectPathXTest : public UiTest {
protected:
    test::ui::HostOptions hostOptions() const override { return {false, {}, true}; }
    void SetUp() override {
        UiTest::SetUp();  // which turns the GPU off
        environment.set("MORVEL_NO_GPU", std::nullopt);
        environment.set("MORVEL_SOFTWARE_GPU", "1");
    }

    test::ScopedEnvironment environment;  // the switches as the host set them, for the cases after
};

TEST_F(DirectPathXTest, TheChildWindowShowsTheCompositorsFrame) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    editor->setGpuRendering(true);
    ASSERT_TRUE(editor->gpuRendering) << "the GPU compositor is not available";
    ProgramMonitor monitor(*editor);
    // The video area and the picture are the host movie's 160 × 90, rendered at that size ("1/2"), so
    // the texture is drawn pixel for pixel.
    monitor.qualityBox.setSelectedId(2, morvel::noNotification);
    monitor.setSize(172, 180);
    host->show(monitor);
    ASSERT_TRUE(host->pumpUntil([&] { return monitor.presentingDirect(); }));
    editor->setPlayhead(20);
    ASSERT_TRUE(host->pumpUntil([&] { return monitor.lastFrame == 20 && monitor.presenter->texture() != nullptr; }));

    // The child window over the video area, read back by ImageMagick.
    const auto tree = test::run({"xwininfo", "-tree", "-id", std::to_string(host->windowId())}).output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(tree, m, std::regex(R"((0x[0-9a-f]+) .*160x90\+)"))) << tree;
    test::TempDir dir;
    const std::string shown = (dir / "shown.ppm").string(), expected = (dir / "expected.ppm").string();

    const morvel::Rectangle<int> area = monitor.getVideoArea();
    const morvel::Rectangle<float> picture = monitor.imageRect().translated(-float(area.x), -float(area.y));
    const auto [w, h] = monitor.renderSize();
    AnyCompositor cpu(editor->mediaPool, false);
    const morvel::Image frame = cpu.render(*editor->snapshot(), 20, w, h, Compositor::Options::kPreview);
    morvel::Image reference(morvel::Image::ARGB, area.width, area.height, true);
    {
        morvel::Graphics g(reference);
        g.fillAll(morvel::Colour(0xff000000u));
        g.setImageResamplingQuality(morvel::Graphics::mediumResamplingQuality);
        g.drawImage(frame, picture, {0, 0, frame.getWidth(), frame.getHeight()});
        // The overlay laid over the texture: here the engine badge, "GPU Metal" in green.
        g.setOrigin({-float(area.x), -float(area.y)});
        monitor.paintOverlay(g);
        monitor.paintOverlayInfo(g);
    }
    bool green = false;
    for (int y = 6; y < 22; ++y)
        for (int x = area.width - 64; x < area.width - 6; ++x)
            green =
                green || (reference.getPixelAt(x, y).getGreen() > 0xb0 && reference.getPixelAt(x, y).getRed() < 0x80);
    EXPECT_TRUE(green) << "no GPU Metal badge";
    widgettest::writePpm(reference, expected);
    std::string psnr;
    EXPECT_TRUE(host->pumpUntil([&] {
        if (test::run({"import", "-window", m[1].str(), shown}).exitCode != 0)
            return false;
        psnr = test::run({"compare", "-metric", "PSNR", shown, expected, "null:"}, {}, true).output;
        return psnr.rfind("inf", 0) == 0 || std::atof(psnr.c_str()) >= 35.0;
    })) << psnr;
}

// The overlay image laid over the presented frames is built only when what it shows changes:
// playback on a fake clock that keeps up (each frame shown before the clock moves on) builds
// none after the start, which hid the selected clip's box; the stop builds the box again. The
// window keeps the dropped-frames badge's green dot.
TEST_F(DirectPathXTest, PlaybackThatKeepsUpBuildsNoOverlayImage) {
    Editor* hosted = host->editor();
    ASSERT_NE(hosted, nullptr);
    double clockSeconds = 0.0;
    Editor editor([&] { return clockSeconds; });
    ASSERT_EQ(editor.openProject(hosted->projectPath.getFullPathName()), "");
    editor.setGpuRendering(true);
    ASSERT_TRUE(editor.gpuRendering) << "the GPU compositor is not available";
    ProgramMonitor monitor(editor);
    monitor.qualityBox.setSelectedId(2, morvel::noNotification);
    monitor.setSize(172, 180);
    host->show(monitor);
    editor.select({editor.sequence.video.at(0).clips.at(0).id}, false);
    ASSERT_TRUE(host->pumpUntil([&] { return monitor.presentingDirect() && monitor.lastFrame == 0; }));
    ASSERT_TRUE(monitor.selectionHandles().valid);
    const int still = monitor.overlayRenders;
    EXPECT_GE(still, 1);

    editor.togglePlay();
    ASSERT_TRUE(host->pumpUntil([&] { return monitor.lastLogTime > 0.0; }));  // the monitor heard of the start
    EXPECT_EQ(monitor.overlayRenders, still + 1);                             // the box left
    for (std::int64_t f = 1; f <= 10; ++f) {
        clockSeconds = (double(f) + 0.02) / 25.0;
        ASSERT_TRUE(host->pumpUntil([&] { return editor.playhead == f && monitor.lastFrame == f; })) << f;
    }
    EXPECT_EQ(monitor.overlayRenders, still + 1);
    EXPECT_EQ(monitor.expectedFrames, 10);
    EXPECT_EQ(monitor.shownFrames, 10);

    const auto tree = test::run({"xwininfo", "-tree", "-id", std::to_string(host->windowId())}).output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(tree, m, std::regex(R"((0x[0-9a-f]+) .*160x90\+)"))) << tree;
    test::TempDir dir;
    const std::string shown = (dir / "shown.ppm").string();
    // The dot's centre, (13 + 4, h - 20 + 4) in the video area: 0xff5ad17a, none dropped.
    std::string dot;
    EXPECT_TRUE(host->pumpUntil([&] {
        if (test::run({"import", "-window", m[1].str(), shown}).exitCode != 0)
            return false;
        dot = test::run({"convert", shown, "-format",
                         "%[fx:int(255*p{17,74}.r)],%[fx:int(255*p{17,74}.g)],"
                         "%[fx:int(255*p{17,74}.b)]",
                         "info:"})
                  .output;
        int r = 0, g = 0, b = 0;
        return std::sscanf(dot.c_str(), "%d,%d,%d", &r, &g, &b) == 3 && std::abs(r - 0x5a) <= 8 &&
               std::abs(g - 0xd1) <= 8 && std::abs(b - 0x7a) <= 8;
    })) << dot;

    editor.togglePlay();
    ASSERT_TRUE(host->pumpUntil([&] { return monitor.lastLogTime == 0.0; }));
    EXPECT_EQ(monitor.overlayRenders, still + 2);  // the box is back
}

// The source monitor's one-clip sequence rendered into its letterboxing presenter's texture: at
// the item's own 160 × 90 in a view of that size, the program's CPU frame at the same time.
TEST_F(DirectPathXTest, TheSourceMonitorPresentsTheItemsFrame) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    editor->setGpuRendering(true);
    ASSERT_TRUE(editor->gpuRendering) << "the GPU compositor is not available";
    SourceMonitor monitor(*editor);
    monitor.qualityBox.setSelectedId(2, morvel::noNotification);
    monitor.setSize(172, 180);
    host->show(monitor);
    editor->openInSource(editor->mediaPool.all().front().id);
    editor->setSourcePosition(0.4);  // frame 10, where V1 shows the same frame
    ASSERT_TRUE(host->pumpUntil([&] { return monitor.view.isPresenting(); }));
    const std::int64_t before = monitor.presenter->framesReceived;
    monitor.requestFrame();
    ASSERT_TRUE(host->pumpUntil([&] { return monitor.presenter->framesReceived > before; }));

    const auto tree = test::run({"xwininfo", "-tree", "-id", std::to_string(host->windowId())}).output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(tree, m, std::regex(R"((0x[0-9a-f]+) .*160x90\+)"))) << tree;
    test::TempDir dir;
    const std::string shown = (dir / "shown.ppm").string(), expected = (dir / "expected.ppm").string();
    AnyCompositor cpu(editor->mediaPool, false);
    widgettest::writePpm(cpu.render(*editor->snapshot(), 10, 160, 90, Compositor::Options::kPreview), expected);
    std::string psnr;
    EXPECT_TRUE(host->pumpUntil([&] {
        if (test::run({"import", "-window", m[1].str(), shown}).exitCode != 0)
            return false;
        psnr = test::run({"compare", "-metric", "PSNR", shown, expected, "null:"}, {}, true).output;
        return psnr.rfind("inf", 0) == 0 || std::atof(psnr.c_str()) >= 35.0;
    })) << psnr;
}

}  // namespace
}  // namespace ardel
