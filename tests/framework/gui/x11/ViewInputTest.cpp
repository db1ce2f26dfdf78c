// Input from a real server to the listener: XTEST clicks (our click counting by the server's
// time and distance), xdotool's drags and wheel buttons, XTEST key presses with repeat and
// modifier changes (also those made while another window had the focus, and after a new
// modifier map), and XIM text (a dead
// key and a letter).
#include "tests/framework/gui/x11/ViewTestSupport.h"

#include <X11/extensions/XTest.h>

#include <clocale>

#include "framework/gui/InputTypes.h"
#include "framework/gui/x11/internal/PointerInput.h"

using namespace morvel;
using ardel::test::run;
using x11test::hexId;
using x11test::pumpFor;

namespace {

class ViewInputTest : public x11test::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        view_ = shownWindow(100, 100, 300, 200);
        view_->focus();
        d_ = x11::Display::get().handle();
        x11test::settle();
        listener_.calls.clear();
    }
    void TearDown() override {
        view_.reset();
        ViewTest::TearDown();
    }
    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        ASSERT_EQ(run(args).exitCode, 0);
    }
    // Pumps until the listener has n calls of a kind.
    std::vector<x11test::RecordingListener::Call> waitFor(const std::string& what, std::size_t n) {
        EXPECT_TRUE(pumpFor([&] { return listener_.of(what).size() >= n; })) << what << " x" << n;
        return listener_.of(what);
    }
    void fakeKey(unsigned keycode, bool down) {
        XTestFakeKeyEvent(d_, keycode, down ? True : False, 0);
        XSync(d_, False);
    }

    std::unique_ptr<x11::X11View> view_;
    ::Display* d_ = nullptr;
};

constexpr unsigned kKeyA = 38, kShiftL = 50;  // X key codes: evdev + 8

}  // namespace

TEST_F(ViewInputTest, ClickCountsFollowTimeAndDistance) {
    // Xvfb speaks XInput 2: buttons and motion come as its device events.
    EXPECT_NE(x11::Display::get().xinput2Opcode(), 0);
    // XTEST from our own connection, a case at a time: the server stamps each event as it
    // handles it and holds a press given a delay until that much of its own time has passed, so
    // the clicks of a case follow each other at once and a late one comes well past the
    // double-click time, however busy the machine.
    constexpr unsigned long kLate = 2 * x11::kDefaultDoubleClickMs;
    struct Step {
        int x = 0, y = 0;
        unsigned button = 0;  // 0: a move to (x, y); else a click, pressed `delay` ms late
        unsigned long delay = 0;
    };
    const auto move = [](int x, int y) { return Step{x, y, 0, 0}; };
    const auto click = [](unsigned button, unsigned long delay = 0) { return Step{0, 0, button, delay}; };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> counts;
    };
    const std::vector<Case> cases = {
        {"triple", {move(150, 160), click(1), click(1), click(1)}, {1, 2, 3}},
        {"too slow", {move(150, 160), click(1), click(1, kLate)}, {1, 1}},
        {"too far", {move(150, 160), click(1), move(160, 160), click(1)}, {1, 1}},
        {"within the slop", {move(150, 160), click(1), move(153, 163), click(1)}, {1, 2}},
        {"right button", {move(150, 160), click(3), click(3)}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener_.calls.clear();
        // A move apart and a late first press end the last case's sequence.
        XTestFakeMotionEvent(d_, -1, 300, 250, 0);
        bool first = true;
        for (const Step& step : c.steps) {
            if (step.button == 0) {
                XTestFakeMotionEvent(d_, -1, step.x, step.y, 0);
                continue;
            }
            XTestFakeButtonEvent(d_, step.button, True, first ? kLate : step.delay);
            XTestFakeButtonEvent(d_, step.button, False, 0);
            first = false;
        }
        XSync(d_, False);
        const auto downs = waitFor("down", c.counts.size());
        std::vector<int> counts;
        for (const auto& d : downs)
            counts.push_back(d.clicks);
        EXPECT_EQ(counts, c.counts);
        // The content's coordinates: the window's top-left is at (100, 100).
        EXPECT_FLOAT_EQ(downs.front().x, 50);
        EXPECT_FLOAT_EQ(downs.front().y, 60);
        waitFor("up", c.counts.size());
    }
    EXPECT_EQ(listener_.of("down").front().button, int(MouseButton::right));
}

TEST_F(ViewInputTest, DragsAndWheelNotches) {
    xdotool({"mousemove", "120", "120"});
    xdotool({"mousedown", "1"});
    xdotool({"mousemove", "180", "150"});
    xdotool({"mouseup", "1"});
    const auto ups = waitFor("up", 1);
    EXPECT_FLOAT_EQ(ups.back().x, 80);
    EXPECT_FLOAT_EQ(ups.back().y, 50);
    EXPECT_FLOAT_EQ(listener_.of("move").back().x, 80);
    EXPECT_EQ(listener_.of("down").size(), 1u);

    struct Notch {
        const char* button;
        float dx, dy;
    };
    const Notch notches[] = {{"4", 0, 50}, {"5", 0, -50}, {"6", 50, 0}, {"7", -50, 0}};
    for (std::size_t i = 0; i < std::size(notches); ++i) {
        SCOPED_TRACE(notches[i].button);
        xdotool({"click", notches[i].button});
        const auto wheels = waitFor("wheel", i + 1);
        EXPECT_FLOAT_EQ(wheels.back().dx, notches[i].dx);
        EXPECT_FLOAT_EQ(wheels.back().dy, notches[i].dy);
        EXPECT_FALSE(wheels.back().flag);  // not precise
    }
    // Wheel buttons are no clicks.
    EXPECT_EQ(listener_.of("down").size(), 1u);
}

TEST_F(ViewInputTest, KeyRepeatAndModifierChanges) {
    // Held past the server's repeat delay: presses of a key already down, then one release.
    ASSERT_EQ(run({"xset", "r", "rate", "100", "50"}).exitCode, 0);
    fakeKey(kKeyA, true);
    waitFor("keydown", 4);
    fakeKey(kKeyA, false);
    waitFor("keyup", 1);
    const auto downs = listener_.of("keydown");
    ASSERT_GE(downs.size(), 4u);
    EXPECT_FALSE(downs[0].flag);
    for (std::size_t i = 1; i < downs.size(); ++i)
        EXPECT_TRUE(downs[i].flag) << i;
    EXPECT_EQ(downs[0].key, int(Key::letterA));
    EXPECT_EQ(listener_.of("keyup").size(), 1u);  // no release between the repeats
    EXPECT_EQ(listener_.of("text").size(), downs.size());
    listener_.calls.clear();

    fakeKey(kShiftL, true);
    auto changes = waitFor("modifiers", 1);
    EXPECT_EQ(changes.back().modifiers, ModifierKeys::shiftModifier);
    fakeKey(kKeyA, true);
    fakeKey(kKeyA, false);
    fakeKey(kShiftL, false);
    changes = waitFor("modifiers", 2);
    EXPECT_EQ(changes.back().modifiers, 0);
    EXPECT_EQ(listener_.of("text").back().text, "A");
    EXPECT_EQ(listener_.of("keydown").back().modifiers, ModifierKeys::shiftModifier);
}

// Shift released while no window of ours had the focus (a window manager's Alt+Tab takes the
// release): the server's state events tell the connection, and the window taking the focus
// again says the modifiers are gone.
TEST_F(ViewInputTest, ModifiersReleasedElsewhereAreKnownOnFocus) {
    x11::Display& x = x11::Display::get();
    fakeKey(kShiftL, true);
    EXPECT_EQ(waitFor("modifiers", 1).back().modifiers, ModifierKeys::shiftModifier);
    EXPECT_TRUE(pumpFor([&] { return x.modifierState().value_or(0) == ShiftMask; }));

    XSetInputFocus(d_, None, RevertToNone, CurrentTime);
    fakeKey(kShiftL, false);
    EXPECT_TRUE(pumpFor([&] { return x.modifierState().value_or(ShiftMask) == 0; }));
    EXPECT_EQ(listener_.of("modifiers").size(), 1u);  // the release went to no window of ours

    view_->focus();
    EXPECT_EQ(waitFor("modifiers", 2).back().modifiers, 0);
}

// A modifier key's bit comes from the server's modifier map, kept between presses and taken
// again when the server announces a new one (as xmodmap makes): Shift_L turned into Control.
TEST_F(ViewInputTest, AModifierKeyFollowsANewModifierMap) {
    fakeKey(kShiftL, true);
    EXPECT_EQ(waitFor("modifiers", 1).back().modifiers, ModifierKeys::shiftModifier);
    fakeKey(kShiftL, false);
    EXPECT_EQ(waitFor("modifiers", 2).back().modifiers, 0);

    XModifierKeymap* const before = XGetModifierMapping(d_);
    XModifierKeymap* map = XGetModifierMapping(d_);
    map = XDeleteModifiermapEntry(map, KeyCode(kShiftL), ShiftMapIndex);
    map = XInsertModifiermapEntry(map, KeyCode(kShiftL), ControlMapIndex);
    ASSERT_EQ(XSetModifierMapping(d_, map), MappingSuccess);
    XFreeModifiermap(map);
    fakeKey(kShiftL, true);
    const int held = waitFor("modifiers", 3).back().modifiers;
    EXPECT_NE(held & ModifierKeys::commandModifier, 0);
    EXPECT_EQ(held & ModifierKeys::shiftModifier, 0);
    fakeKey(kShiftL, false);
    EXPECT_EQ(XSetModifierMapping(d_, before), MappingSuccess);
    XFreeModifiermap(before);
}

// A new keyboard map (xmodmap swapping the E and M keys, as a layout change does) reaches the
// keys at once, not after a restart: each key is what the server's map now says it is.
TEST_F(ViewInputTest, KeysFollowANewKeyboardMap) {
    constexpr unsigned kKeyE = 26, kKeyM = 58;
    const auto letter = [](char c) { return Key(int(Key::letterA) + (c - 'a')); };
    fakeKey(kKeyE, true);
    fakeKey(kKeyE, false);
    EXPECT_EQ(waitFor("keydown", 1).back().key, int(letter('e')));
    ASSERT_EQ(run({"xmodmap", "-e", "keycode 26 = m M", "-e", "keycode 58 = e E"}).exitCode, 0);
    for (const auto& [keycode, key] : {std::pair{kKeyE, letter('m')}, std::pair{kKeyM, letter('e')}}) {
        const std::size_t before = listener_.of("keydown").size();
        fakeKey(keycode, true);
        fakeKey(keycode, false);
        EXPECT_EQ(waitFor("keydown", before + 1).back().key, int(key)) << keycode;
        EXPECT_EQ(waitFor("text", before + 1).back().text, std::string(1, char('a' + (int(key) - int(Key::letterA)))))
            << keycode;
    }
    ASSERT_EQ(run({"xmodmap", "-e", "keycode 26 = e E", "-e", "keycode 58 = m M"}).exitCode, 0);
}

TEST_F(ViewInputTest, SyntheticEventsPassTheSameTranslation) {
    Modifiers shift;
    shift.shift = true;
    view_->simulateMouseEvent(1, 10, 20, shift);
    view_->simulateMouseEvent(3, 30, 40, {});
    view_->simulateMouseEvent(2, 30, 40, {});
    view_->simulateKeyEvent(true, int(kKeyA), "a", {});
    view_->simulateKeyEvent(false, int(kKeyA), "a", {});
    const auto downs = waitFor("down", 1);
    EXPECT_FLOAT_EQ(downs[0].x, 10);
    EXPECT_FLOAT_EQ(downs[0].y, 20);
    EXPECT_EQ(downs[0].clicks, 1);
    EXPECT_EQ(downs[0].modifiers, ModifierKeys::shiftModifier);
    EXPECT_FLOAT_EQ(waitFor("up", 1)[0].x, 30);
    EXPECT_FLOAT_EQ(listener_.of("move").back().y, 40);
    EXPECT_EQ(waitFor("keyup", 1)[0].key, int(Key::letterA));
    ASSERT_EQ(listener_.of("text").size(), 1u);
    EXPECT_EQ(listener_.of("text")[0].text, "a");
}

TEST_F(ViewInputTest, ShortcutsGiveNoText) {
    xdotool({"key", "ctrl+c"});
    waitFor("modifiers", 2);
    waitFor("keyup", 1);
    EXPECT_TRUE(listener_.of("text").empty());
    const auto downs = listener_.of("keydown");
    ASSERT_FALSE(downs.empty());
    EXPECT_TRUE(downs.back().modifiers & ModifierKeys::commandModifier);
}

TEST(ViewTextInputTest, DeadKeyThenLetterUnderUtf8) {
    // The locale picks the input method and its compose table; the view is made after it.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    {
        x11test::XServer server;
        ASSERT_TRUE(server.ok());
        MessageLoop::getInstance().setCurrentThreadAsMessageThread();
        x11::Display::get().close();
        ASSERT_NE(x11::Display::get().handle(), nullptr);
        ASSERT_EQ(run({"setxkbmap", "us", "-variant", "intl"}).exitCode, 0);
        x11test::RecordingListener listener;
        {
            WindowOptions o;
            o.titleBar = true;
            o.x = 0;
            o.y = 0;
            x11::X11View view(0, o, &listener);
            view.show();
            ASSERT_TRUE(pumpFor([&] { return listener.frames > 0; }));
            x11test::settle();
            view.focus();
            x11test::settle();
            ASSERT_EQ(run({"xdotool", "key", "dead_acute", "e"}).exitCode, 0);
            EXPECT_TRUE(pumpFor([&] { return !listener.of("text").empty(); }));
            x11test::settle();  // xdotool has ended: all it typed has come
            const auto texts = listener.of("text");
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].text, "\xC3\xA9");  // é
        }
        x11::Display::get().close();
    }
    std::setlocale(LC_CTYPE, previous.c_str());
}

namespace {
class ViewFocusTest : public x11test::ViewTest {};
}  // namespace

// A window shown and brought to the front at once (`setVisible(true); toFront(true)`) asks for
// the focus before its map has been drawn or seen: it gets it once it is mapped.
TEST_F(ViewFocusTest, FocusAskedBeforeTheMapIsTakenOnceMapped) {
    WindowOptions o;
    o.titleBar = true;
    o.width = 200;
    o.height = 120;
    auto view = makeView(o);
    view->show();
    view->focus();
    ::Display* d = x11::Display::get().handle();
    EXPECT_TRUE(x11test::pumpFor(
        [&] {
            ::Window focused = 0;
            int revert = 0;
            XGetInputFocus(d, &focused, &revert);
            return focused == view->window();
        },
        30000));
}
