// Full screen on a chosen monitor through the window manager: the EWMH index of the monitor
// holding a point (two `xrandr --setmonitor` monitors), a mapped window asked by client message
// under openbox, which then fills that monitor (xprop and the window's geometry judge), and
// nothing asked without a window manager.
#include "framework/gui/x11/FullScreenMonitors.h"

#include <optional>

#include "tests/framework/gui/x11/ViewTestSupport.h"

using namespace morvel;
using x11test::pumpFor;
using x11test::xprop;

namespace {

class FullScreenMonitorsTest : public x11test::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // The first takes over Xvfb's own output, so that the server reports these two only.
        ASSERT_EQ(ardel::test::run({"xrandr", "--setmonitor", "Left", "1024/271x768/203+0+0", "screen"}).exitCode, 0);
        ASSERT_EQ(ardel::test::run({"xrandr", "--setmonitor", "Right", "896/237x600/159+1024+0", "none"}).exitCode, 0);
    }
    // A borderless window on the right monitor, shown; resizable, so that its size hints let the
    // window manager make it as large as the monitor.
    std::unique_ptr<x11::X11View> shownOnTheRight() {
        WindowOptions o;
        o.resizable = true;
        o.x = 1100;
        o.y = 40;
        o.width = 300;
        o.height = 200;
        auto view = makeView(o);
        showAndWait(*view);
        return view;
    }
};

TEST_F(FullScreenMonitorsTest, TheIndexIsTheMonitorsPlaceInTheServersList) {
    struct Case {
        Point<int> point;
        std::optional<long> index;
    };
    for (const Case& c : {Case{{0, 0}, 0}, Case{{1023, 767}, 0}, Case{{1024, 0}, 1}, Case{{1919, 599}, 1},
                          Case{{1500, 700}, std::nullopt}, Case{{-5, 10}, std::nullopt}})
        EXPECT_EQ(x11::monitorIndexAt(c.point), c.index) << c.point.x << "," << c.point.y;
}

TEST_F(FullScreenMonitorsTest, AMappedWindowIsAskedByMessageAndFillsItsMonitor) {
    ardel::test::TempDir folder;
    const auto wm = x11test::startOpenbox(folder);
    ASSERT_NE(wm, nullptr);
    const auto view = shownOnTheRight();
    ASSERT_TRUE(x11::requestFullScreenOn(*view, {1100, 40}));
    EXPECT_TRUE(
        pumpFor([&] { return xprop(view->window(), "_NET_WM_STATE").find("FULLSCREEN") != std::string::npos; }));
    std::string geometry;
    EXPECT_TRUE(pumpFor([&] {
        geometry = ardel::test::run({"xwininfo", "-id", std::to_string(view->window())}).output;
        return geometry.find("Absolute upper-left X:  1024\n") != std::string::npos &&
               geometry.find("Absolute upper-left Y:  0\n") != std::string::npos &&
               geometry.find("Width: 896\n") != std::string::npos &&
               geometry.find("Height: 600\n") != std::string::npos;
    })) << geometry;
}

TEST_F(FullScreenMonitorsTest, WithoutAWindowManagerNothingIsAsked) {
    const auto view = shownOnTheRight();
    EXPECT_FALSE(x11::requestFullScreenOn(*view, {1100, 40}));
    x11test::settle();
    EXPECT_EQ(xprop(view->window(), "_NET_WM_STATE").find("FULLSCREEN"), std::string::npos);
    EXPECT_EQ(xprop(view->window(), "_NET_WM_FULLSCREEN_MONITORS").find("="), std::string::npos);
}

}  // namespace
