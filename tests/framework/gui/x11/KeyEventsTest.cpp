// Key events from a real server on a plain focused window, under the us, fr and ru layouts:
// the keysym of the pressed key (or its US position) and the event's state give the Key and
// Modifiers the peer receives.
#include "tests/framework/gui/x11/XTestSupport.h"

#include <X11/extensions/XTest.h>

#include "framework/gui/KeyPress.h"
#include "framework/gui/x11/KeyMapping.h"
#include "tests/support/TestSupport.h"

using namespace morvel;
using ardel::test::run;

namespace {

class KeyEventsTest : public x11test::XTest {
protected:
    void SetUp() override {
        XTest::SetUp();
        d_ = x11::Display::get().handle();
        window_ = XCreateSimpleWindow(d_, x11::Display::get().root(), 0, 0, 100, 100, 0, 0, 0);
        XSelectInput(d_, window_, KeyPressMask | KeyReleaseMask);
        XMapWindow(d_, window_);
        XSync(d_, False);
        XSetInputFocus(d_, window_, RevertToParent, CurrentTime);
        XSync(d_, False);
    }
    void layout(const char* name) {
        ASSERT_EQ(run({"setxkbmap", name}).exitCode, 0) << name;
        XSync(d_, False);
    }
    // The next key press on the window: its Key and the key press the peer makes of it.
    std::pair<Key, KeyPress> nextPress() {
        XEvent event;
        const bool got = x11::Display::get().waitForEvent(
            [this](const XEvent& e) { return e.type == x11::kKeyPressEvent && e.xkey.window == window_; }, event,
            int(std::chrono::milliseconds(ardel::test::kPatience).count()));
        EXPECT_TRUE(got);
        if (!got)
            return {};
        const Key key = x11::keyFromKeycode(d_, event.xkey.keycode);
        return {key, KeyPress::fromNative(key, x11::modifiersFromState(event.xkey.state))};
    }
    void tap(unsigned keycode) {
        XTestFakeKeyEvent(d_, keycode, True, 0);
        XTestFakeKeyEvent(d_, keycode, False, 0);
        XSync(d_, False);
    }

    ::Display* d_ = nullptr;
    ::Window window_ = 0;
};

constexpr unsigned kKeyC = 54, kKeyS = 39, kControlL = 37;  // X key codes: evdev + 8

}  // namespace

TEST_F(KeyEventsTest, LayoutsAndShortcuts) {
    layout("us");
    ASSERT_EQ(run({"xdotool", "key", "--clearmodifiers", "a"}).exitCode, 0);
    EXPECT_EQ(nextPress().first, Key::letterA);
    ASSERT_EQ(run({"xdotool", "key", "KP_Enter"}).exitCode, 0);
    EXPECT_EQ(nextPress().second.getKeyCode(), KeyPress::returnKey);

    // AZERTY: the key that types "a" (at the US Q position) is a.
    layout("fr");
    ASSERT_EQ(run({"xdotool", "key", "a"}).exitCode, 0);
    EXPECT_EQ(nextPress().first, Key::letterA);
    tap(24);  // the US Q position, which types a on AZERTY
    EXPECT_EQ(nextPress().first, Key::letterA);

    // Cyrillic: the key at the C position gives c; Ctrl+S is the shortcut cmd + S.
    layout("ru");
    tap(kKeyC);
    const auto [key, press] = nextPress();
    EXPECT_EQ(key, static_cast<Key>(40));
    EXPECT_EQ(press.getDescription(), String("C"));
    XTestFakeKeyEvent(d_, kControlL, True, 0);
    tap(kKeyS);
    XTestFakeKeyEvent(d_, kControlL, False, 0);
    XSync(d_, False);
    nextPress();  // Control itself
    EXPECT_EQ(nextPress().second.getDescription(), String("cmd + S"));
    layout("us");
}
