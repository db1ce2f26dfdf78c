// Input from the server through the whole stack: XTEST clicks, xdotool's wheel and keys reach a
// component by the window peer's dispatch, with the view's click counts and wheel notches; a
// drag released outside the window leaves nothing under the mouse.
#include "tests/framework/gui/x11/ViewTestSupport.h"

#include <X11/extensions/XTest.h>

#include "framework/gui/Component.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/KeyPress.h"
#include "framework/gui/MouseInputState.h"
#include "framework/gui/NativePlatform.h"
#include "framework/gui/x11/KeyMapping.h"
#include "framework/gui/x11/Platform.h"

using namespace morvel;
using ardel::test::run;
using x11test::hexId;
using x11test::pumpFor;

namespace {

class Target : public Component {
public:
    void mouseDown(const MouseEvent& e) override { downs.push_back(e.numberOfClicks); }
    void mouseDoubleClick(const MouseEvent&) override { ++doubleClicks; }
    void mouseWheelMove(const MouseEvent&, const MouseWheelDetails& wheel) override { wheels.push_back(wheel.deltaY); }
    bool keyPressed(const KeyPress& key) override {
        keys.push_back(key);
        return true;
    }
    std::vector<int> downs;
    int doubleClicks = 0;
    std::vector<float> wheels;
    std::vector<KeyPress> keys;
};

class PeerDispatchTest : public x11test::PlatformXTest {};

}  // namespace

TEST_F(PeerDispatchTest, ClicksWheelAndKeysReachTheComponent) {
    Target c;
    c.setSize(200, 150);
    c.setWantsKeyboardFocus(true);
    c.addToDesktop(ComponentPeer::windowHasTitleBar);
    c.setVisible(true);
    auto* view = dynamic_cast<x11::X11View*>(c.getPeer()->getView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(pumpFor([&] { return c.getPeer()->getFrameCount() > 0; }));
    x11test::settle();
    const std::string window = hexId(view->window());
    ASSERT_EQ(run({"xdotool", "mousemove", "--window", window, "40", "30"}).exitCode, 0);
    // Two clicks in one batch of XTEST requests: the server handles them at once, well within
    // the double-click time however busy the machine is.
    ::Display* d = x11::Display::get().handle();
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(d, 1, True, 0);
        XTestFakeButtonEvent(d, 1, False, 0);
    }
    XSync(d, False);
    EXPECT_TRUE(pumpFor([&] { return c.downs.size() >= 2; }));
    EXPECT_EQ(c.downs, (std::vector<int>{1, 2}));
    EXPECT_EQ(c.doubleClicks, 1);

    ASSERT_EQ(run({"xdotool", "click", "5"}).exitCode, 0);
    EXPECT_TRUE(pumpFor([&] { return !c.wheels.empty(); }));
    ASSERT_FALSE(c.wheels.empty());
    EXPECT_LT(c.wheels.front(), 0.0f);  // down

    c.grabKeyboardFocus();
    view->focus();
    x11test::settle();
    ASSERT_EQ(run({"xdotool", "key", "ctrl+s"}).exitCode, 0);
    EXPECT_TRUE(pumpFor([&] { return !c.keys.empty(); }));
    ASSERT_FALSE(c.keys.empty());
    EXPECT_TRUE(c.keys.back().getModifiers().isCommandDown());
    EXPECT_EQ(
        c.keys.back().getKeyCode(),
        KeyPress::fromNative(Key(int(Key::letterA) + ('s' - 'a')), x11::modifiersFromState(ControlMask)).getKeyCode());
    c.removeFromDesktop();
}

namespace {

class Hover : public Component {
public:
    void mouseEnter(const MouseEvent&) override { log.push_back("enter"); }
    void mouseExit(const MouseEvent&) override { log.push_back("exit"); }
    void mouseUp(const MouseEvent& e) override {
        log.push_back("up " + std::to_string(e.x) + "," + std::to_string(e.y));
    }
    std::vector<std::string> log;
};

}  // namespace

TEST_F(PeerDispatchTest, ADragReleasedOutsideLeavesNothingUnderTheMouse) {
    Hover c;
    c.setSize(360, 260);
    c.addToDesktop(ComponentPeer::windowHasTitleBar);
    c.setVisible(true);
    auto* view = dynamic_cast<x11::X11View*>(c.getPeer()->getView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(pumpFor([&] { return c.getPeer()->getFrameCount() > 0; }));
    const std::string window = hexId(view->window());
    ASSERT_EQ(run({"xdotool", "mousemove", "--window", window, "40", "30"}).exitCode, 0);
    ASSERT_TRUE(pumpFor([&] { return !c.log.empty(); }));
    EXPECT_EQ(c.log, std::vector<std::string>{"enter"});
    // Pressed inside, moved and released outside: the pointer's grab reports both to us.
    ASSERT_EQ(
        run({"xdotool", "mousedown", "1", "mousemove", "--window", window, "400", "300", "mouseup", "1"}).exitCode, 0);
    ASSERT_TRUE(pumpFor([&] { return c.log.size() >= 3; }));
    x11test::settle();
    EXPECT_EQ(c.log, (std::vector<std::string>{"enter", "up 400,300", "exit"}));
    EXPECT_EQ(MouseInputState::get().componentUnderMouse, nullptr);
    c.removeFromDesktop();
}
