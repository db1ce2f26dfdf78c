// The main window's keys and drawn title bar on a real X server through the UI test host,
// driven by xdotool: Ctrl+Z and Ctrl+Shift+Z walk the undo history and Ctrl+Alt+K cuts
// nothing; with openbox, a drag of the borderless window's title band moves it (xwininfo) and
// a double click fills the work area; a click on the "Color" tab applies that workspace; the
// window's picture, with a hovered button, equals its software frame.
#include <gtest/gtest.h>

#include <string>

#include "app/mainwindow/window/MainComponent.h"
#include "framework/core/JSON.h"
#include "framework/gui/ComponentPeer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;
using test::ui::UiTestHost;

std::string hex(unsigned long id) {
    return fmt::format("0x{:x}", id);
}

// A field of xwininfo's report ("Absolute upper-left X", "Width", ...); -1 when absent.
int windowField(unsigned long id, const std::string& name) {
    const std::string info = test::run({"xwininfo", "-id", hex(id)}, {}, true).output;
    const std::size_t at = info.find(name + ":");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size() + 1));
}

TEST_F(UiTest, CtrlZAndCtrlShiftZWalkTheHistory) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    MainComponent main(*editor);
    main.setSize(1600, 960);
    host->show(main, {0, 0});
    ASSERT_TRUE(host->waitForFrame());
    const std::string original = host->projectJson();
    editor->addMarker();
    editor->markIn();
    const std::vector<std::string> names{"Add Marker", "Mark In"};
    ASSERT_EQ(host->historyNames(), names);
    main.grabKeyboardFocus();
    ASSERT_TRUE(host->waitForFocus());
    const auto walkTo = [&](const std::string& keys, std::size_t applied) {
        return host->key(keys) && host->pumpUntil([&] { return editor->undoStack.size() == applied; });
    };
    ASSERT_TRUE(walkTo("ctrl+z", 1));
    EXPECT_EQ(host->historyNames(), names);
    ASSERT_TRUE(walkTo("ctrl+z", 0));
    EXPECT_EQ(host->projectJson(), original);
    ASSERT_TRUE(walkTo("ctrl+shift+z", 1));
    ASSERT_TRUE(walkTo("ctrl+shift+z", 2));
    EXPECT_EQ(host->historyNames(), names);
    EXPECT_EQ(editor->sequence.in, editor->playhead);
    // Ctrl+Alt+K is the menu's: over a clip it cuts nothing. The Ctrl+Z after it, seen once
    // the first key has been, undoes "Mark In" and no "Add Edit".
    editor->setPlayhead(10);
    ASSERT_TRUE(host->key("ctrl+alt+k"));
    ASSERT_TRUE(walkTo("ctrl+z", 1));
    EXPECT_EQ(host->historyNames(), names);
}

TEST_F(UiTest, TheColorTabAppliesItsWorkspaceAndThePictureIsTheSoftwareFrame) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    MainComponent main(*editor);
    main.setSize(1600, 960);
    host->show(main, {0, 0});
    ASSERT_TRUE(host->waitForFrame());
    ASSERT_EQ(main.workspaceTabs.size(), 4u);
    const morvel::Rectangle<float> color = main.workspaceTabs[1].area;
    ASSERT_TRUE(host->click(main, {int(color.getCentre().x), 17}));
    ASSERT_TRUE(host->pumpUntil([&] { return main.workspace() == 1; }));
    const morvel::Var layout = DockingWorkspace::layoutToVar(main.docking().captureLayout());
    EXPECT_NEAR(layout["main"].toDouble(), 0.62, 1e-6);
    EXPECT_NEAR(layout["top"].toDouble(), 0.36, 1e-6);
    EXPECT_NEAR(layout["bottom"].toDouble(), 0.25, 1e-6);
    EXPECT_NEAR(layout["right"].toDouble(), 0.74, 1e-6);
    EXPECT_EQ(layout["current"]["topLeft"].toString(), morvel::String("effectControls"));
    // The close button lit under the mouse, as the server shows it.
    const morvel::Rectangle<int> close = main.windowButtonBounds(MainComponent::closeButton);
    ASSERT_TRUE(host->mouseMove(main, close.getCentre()));
    ASSERT_TRUE(host->pumpUntil([&] { return main.hoveredButton == MainComponent::closeButton; }));
    ASSERT_TRUE(host->waitForFrame());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

struct TitleBarWithOpenbox : UiTest {
    test::ui::HostOptions hostOptions() const override { return {.windowManager = true, .serverArgs = {}}; }

    // The resizable window without the native title bar, as the program shows it, at (100, 100).
    morvel::DocumentWindow& showBorderless(MainComponent& main) {
        morvel::DocumentWindow& window = host->show(main, {100, 100});
        window.setResizable(true, false);
        window.setUsingNativeTitleBar(false);
        window.getPeer()->setScreenPosition({100.0f, 100.0f});
        window.setVisible(true);
        EXPECT_TRUE(host->pumpUntil([&] {
            return window.getPeer()->getFrameCount() > 0 &&
                   test::run({"xwininfo", "-id", hex(host->windowId())}).output.find("IsViewable") != std::string::npos;
        }));
        EXPECT_TRUE(host->waitForFrame());
        return window;
    }
    // Where the window is on the screen, as the server says.
    morvel::Point<int> onScreen() {
        return {windowField(host->windowId(), "Absolute upper-left X"),
                windowField(host->windowId(), "Absolute upper-left Y")};
    }
};

TEST_F(TitleBarWithOpenbox, DraggingTheTitleBandMovesTheWindow) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    MainComponent main(*editor);
    main.setSize(1000, 700);
    morvel::DocumentWindow& window = showBorderless(main);
    morvel::Point<int> start;
    ASSERT_TRUE(host->pumpUntil([&] {
        return (start = onScreen()) == morvel::Point<int>{100, 100};
    })) << start.x
        << "," << start.y;
    // Screen coordinates: the pointer leaves the window's frame of reference as the window moves.
    const morvel::Point<int> grip = start + host->windowPoint(main, {300, 12});
    ASSERT_TRUE(UiTestHost::xdotool({"mousemove", std::to_string(grip.x), std::to_string(grip.y)}));
    ASSERT_TRUE(host->pumpUntil([&] { return main.isMouseOver(); }));
    ASSERT_TRUE(UiTestHost::xdotool({"mousedown", "1"}));
    ASSERT_TRUE(host->pumpUntil([&] { return main.draggingWindow; }));
    for (int step = 1; step <= 40; ++step) {
        const morvel::Point<int> p = grip + morvel::Point<int>{step * 2, step};
        ASSERT_TRUE(UiTestHost::xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}));
        const morvel::Point<float> wanted{float(100 + step * 2), float(100 + step)};
        ASSERT_TRUE(host->pumpUntil([&] { return window.getPeer()->getScreenPosition() == wanted; })) << step;
    }
    ASSERT_TRUE(UiTestHost::xdotool({"mouseup", "1"}));
    ASSERT_TRUE(host->pumpUntil([&] { return !main.draggingWindow && !main.isMouseButtonDown(); }));
    morvel::Point<int> moved;
    EXPECT_TRUE(host->pumpUntil([&] {
        return (moved = onScreen()) == morvel::Point<int>{180, 140};
    })) << moved.x
        << "," << moved.y;
}

TEST_F(TitleBarWithOpenbox, ADoubleClickOnTheBandFillsTheWorkArea) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    MainComponent main(*editor);
    main.setSize(1000, 700);
    showBorderless(main);
    // _NET_WORKAREA: x, y, width, height of the first desktop.
    const std::string area = test::run({"xprop", "-root", "_NET_WORKAREA"}).output;
    int x = -1, y = -1, w = -1, h = -1;
    ASSERT_EQ(std::sscanf(area.c_str(), "_NET_WORKAREA(CARDINAL) = %d, %d, %d, %d", &x, &y, &w, &h), 4) << area;
    ASSERT_TRUE(host->mouseMove(main, {600, 17}));
    ASSERT_TRUE(host->pumpUntil([&] { return main.isMouseOver(); }));
    ASSERT_TRUE(UiTestHost::xdotool({"click", "--repeat", "2", "1"}));
    ASSERT_TRUE(host->pumpUntil([&] { return main.windowMaximised; }));
    const unsigned long id = host->windowId();
    EXPECT_TRUE(host->pumpUntil([&] {
        return onScreen() == morvel::Point<int>{x, y} && windowField(id, "Width") == w &&
               windowField(id, "Height") == h;
    })) << test::run({"xwininfo", "-id", hex(id)}).output;
    EXPECT_EQ(main.getWidth(), w);
}

}  // namespace
}  // namespace ardel
