// The full-screen output on two monitors made by `xrandr --setmonitor`, under openbox: the index
// is clamped to the displays, the window manager is asked for full screen on that monitor
// (_NET_WM_FULLSCREEN_MONITORS naming it for all four edges) and keeps the output above, and the
// window covers exactly that monitor (xprop and xwininfo judge).
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/monitors/FullscreenOutput.h"
#include "app/monitors/ProgramMonitor.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/Desktop.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

class FullscreenMonitorsXTest : public UiTest {
protected:
    test::ui::HostOptions hostOptions() const override { return {true, {}}; }
};

// With no window manager the view places the window on its monitor and raises it itself.
class FullscreenMonitorsNoManagerXTest : public UiTest {};

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

Geometry geometryOf(unsigned long window) {
    const std::string info = test::run({"xwininfo", "-id", std::to_string(window)}).output;
    Geometry g;
    std::smatch m;
    const auto field = [&](const char* name) {
        return std::regex_search(info, m, std::regex(std::string(name) + R"(:\s+(-?\d+))")) ? std::stoi(m[1]) : -1;
    };
    g.x = field("Absolute upper-left X");
    g.y = field("Absolute upper-left Y");
    g.width = field("Width");
    g.height = field("Height");
    return g;
}

// Two monitors of different sizes side by side; the first takes over Xvfb's own output, so
// that the server reports these two only.
bool makeTwoMonitors(test::ui::UiTestHost& host) {
    return test::run({"xrandr", "--setmonitor", "Left", "1024/271x768/203+0+0", "screen"}).exitCode == 0 &&
           test::run({"xrandr", "--setmonitor", "Right", "896/237x600/159+1024+0", "none"}).exitCode == 0 &&
           host.pumpUntil([] { return morvel::Desktop::getInstance().getDisplays().displays.size() == 2; });
}

struct Case {
    int index;
    Geometry monitor;
    const char* ewmhIndex;
};
// Indices past either end clamp to the first or the last display.
const Case kCases[] = {{-1, {0, 0, 1024, 768}, "0"},
                       {9, {1024, 0, 896, 600}, "1"},
                       {-100, {0, 0, 1024, 768}, "0"},
                       {1000000000, {1024, 0, 896, 600}, "1"}};

unsigned long windowOf(const ProgramMonitor& monitor) {
    return static_cast<unsigned long>(
        reinterpret_cast<std::uintptr_t>(monitor.fullscreen->getPeer()->getView()->nativeHandle()));
}

TEST_F(FullscreenMonitorsXTest, TheOutputFillsTheChosenMonitorThroughTheWindowManager) {
    ASSERT_TRUE(makeTwoMonitors(*host));
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    ProgramMonitor monitor(*editor);
    monitor.setSize(320, 240);
    host->show(monitor);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        monitor.openFullscreen(c.index, false);
        ASSERT_NE(monitor.fullscreen, nullptr);
        const unsigned long window = windowOf(monitor);
        const std::string id = std::to_string(window);
        std::string state;
        EXPECT_TRUE(host->pumpUntil([&] {
            state = test::run({"xprop", "-id", id, "_NET_WM_STATE"}).output;
            return state.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos &&
                   state.find("_NET_WM_STATE_ABOVE") != std::string::npos;
        })) << state;
        const std::string monitors = test::run({"xprop", "-id", id, "_NET_WM_FULLSCREEN_MONITORS"}).output;
        const std::string k = c.ewmhIndex;
        EXPECT_NE(monitors.find("= " + k + ", " + k + ", " + k + ", " + k), std::string::npos) << monitors;
        Geometry shown;
        EXPECT_TRUE(host->pumpUntil([&] {
            shown = geometryOf(window);
            return shown == c.monitor;
        })) << shown.x
            << "," << shown.y << " " << shown.width << "x" << shown.height;
        monitor.closeFullscreen();
    }
}

TEST_F(FullscreenMonitorsNoManagerXTest, TheOutputIsPlacedOnTheChosenMonitorAndAskedNothing) {
    ASSERT_TRUE(makeTwoMonitors(*host));
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    ProgramMonitor monitor(*editor);
    monitor.setSize(320, 240);
    host->show(monitor);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        monitor.openFullscreen(c.index, false);
        ASSERT_NE(monitor.fullscreen, nullptr);
        const unsigned long window = windowOf(monitor);
        Geometry shown;
        EXPECT_TRUE(host->pumpUntil([&] {
            shown = geometryOf(window);
            return shown == c.monitor &&
                   test::run({"xwininfo", "-id", std::to_string(window)}).output.find("IsViewable") !=
                       std::string::npos;
        })) << shown.x
            << "," << shown.y << " " << shown.width << "x" << shown.height;
        const std::string state = test::run({"xprop", "-id", std::to_string(window), "_NET_WM_STATE"}).output;
        EXPECT_EQ(state.find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << state;
        monitor.closeFullscreen();
    }
}

}  // namespace
}  // namespace ardel
