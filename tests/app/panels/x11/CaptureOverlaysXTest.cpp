// The capture overlay windows on a real X server with openbox: the region overlay takes the
// keyboard while it is open (another client cannot grab it), Escape cancels it, and its answer
// or its end lets the keyboard go; a click on a frame side reaches the window under it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>

#include "app/panels/CaptureOverlays.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/KeyPress.h"
#include "framework/gui/MouseEvent.h"
#include "tests/framework/widgets/x11/WidgetXTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestHost.h"

// Last: its KeyPress macro would hide the framework's class.
#include <X11/Xlib.h>
#undef KeyPress

namespace ardel {
namespace {

using test::ui::UiTestHost;

// The window beneath: counts its keys and presses.
struct Beneath : morvel::Component {
    Beneath() {
        setWantsKeyboardFocus(true);
        setSize(400, 300);
    }
    bool keyPressed(const morvel::KeyPress&) override {
        ++keys;
        return true;
    }
    void mouseDown(const morvel::MouseEvent& e) override {
        ++presses;
        lastPress = {e.x, e.y};
    }
    void paint(morvel::Graphics& g) override { g.fillAll(morvel::Colour(0xff203040)); }
    int keys = 0, presses = 0;
    morvel::Point<int> lastPress;
};

class CaptureOverlaysX : public test::ui::UiTest {
protected:
    test::ui::HostOptions hostOptions() const override { return {.windowManager = true, .serverArgs = {}}; }
};

// Whether another client could take the keyboard now (it lets it go again at once).
bool keyboardFree() {
    ::Display* other = XOpenDisplay(nullptr);
    if (other == nullptr)
        return false;
    const int status = XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XUngrabKeyboard(other, CurrentTime);
    XCloseDisplay(other);
    return status == GrabSuccess;
}

morvel::ScreenCaptureSource wholeScreen() {
    morvel::ScreenCaptureSource display;
    display.width = 1280;
    display.height = 720;
    return display;
}

TEST_F(CaptureOverlaysX, TheOverlayHoldsTheKeyboardUntilEscapeOrItsEnd) {
    auto overlay = std::make_unique<RegionOverlay>(wholeScreen());
    int calls = 0;
    morvel::Rectangle<int> result{1, 1, 1, 1};
    overlay->onDone = [&](morvel::Rectangle<int> r) {
        ++calls;
        result = r;
        overlay.reset();
    };
    ASSERT_TRUE(keyboardFree());
    overlay->showOverDisplay(false);
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return !keyboardFree(); }));
    ASSERT_TRUE(host->key("Escape"));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return overlay == nullptr; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, morvel::Rectangle<int>());
    UiTestHost::settle();
    EXPECT_TRUE(keyboardFree());

    // Destroyed without an answer (the panel going away): the keyboard is let go too.
    overlay = std::make_unique<RegionOverlay>(wholeScreen());
    overlay->showOverDisplay(false);
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return !keyboardFree(); }));
    overlay.reset();
    UiTestHost::settle();
    EXPECT_TRUE(keyboardFree());
    EXPECT_EQ(calls, 1);
}

TEST_F(CaptureOverlaysX, AClickOnAFrameSideReachesTheWindowBeneath) {
    Beneath beneath;
    host->show(beneath, {60, 60});
    ASSERT_TRUE(host->mouseMove(beneath, {150, 60}));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return beneath.isMouseOver(); }));
    const auto where = test::run({"xdotool", "getmouselocation", "--shell"}).output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(where, m, std::regex(R"(X=(\d+)\nY=(\d+))"))) << where;
    const int x = std::stoi(m[1]), y = std::stoi(m[2]);
    FramePart side;
    side.showAt(morvel::Rectangle<int>{x - 100, y - 10, 200, 20}, false);
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return widgetxtest::viewable(widgetxtest::windowOf(side)); }));
    UiTestHost::settle();
    // The frame side is what the screen shows under the pointer (red), and still the click passes.
    ASSERT_TRUE(UiTestHost::pumpUntil([&] {
        const auto pixel = test::run({"convert", "x:root[1x1+" + std::to_string(x) + "+" + std::to_string(y) + "]",
                                      "-format", "%[fx:int(255*r)] %[fx:int(255*g)]", "info:"});
        int r = 0, g = 255;
        return std::sscanf(pixel.output.c_str(), "%d %d", &r, &g) == 2 && r > 180 && g < 100;
    }));
    ASSERT_TRUE(UiTestHost::xdotool({"click", "1"}));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return beneath.presses == 1; }));
    EXPECT_EQ(beneath.lastPress, morvel::Point<int>(150, 60));
}

}  // namespace
}  // namespace ardel
