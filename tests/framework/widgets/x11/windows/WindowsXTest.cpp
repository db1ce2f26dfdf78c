// The window family on a real X server (openbox where a window manager matters), read back by
// xprop, xwininfo and wmctrl and driven by xdotool: the main window's drawn title bar, limits
// and edge drag; a launched dialog's type, owner, place, fixed size, Escape and the close
// button; iconify and restore; the corner resizer; and the server's picture of buttons and a
// progress bar against the peer's frame.
#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/ModalComponentManager.h"
#include "framework/gui/x11/Platform.h"
#include "framework/gui/x11/X11View.h"
#include "framework/widgets/buttons/TextButton.h"
#include "framework/widgets/buttons/ToggleButton.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/sliders/ProgressBar.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/framework/widgets/x11/WidgetXTestSupport.h"

using namespace morvel;
using ardel::test::run;
using widgetxtest::viewable;
using widgetxtest::windowOf;
using widgetxtest::xdotool;
using x11test::hexId;
using x11test::pumpFor;
using x11test::xprop;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// xwininfo's absolute top-left and size of a window's content.
Rectangle<int> geometry(::Window w) {
    // A separate process asks the server, so the numbers are the server's own and not what the
    // toolkit believes about its window.
    const std::string info = run({"xwininfo", "-id", hexId(w)}).output;
    // Picks the number after "name:" in the listing, with a minus sign allowed for windows that
    // start left of or above the screen. A field that is not found gives -1, so a listing without
    // the fields comes back as {-1, -1, -1, -1} and fails the comparison instead of throwing.
    const auto field = [&info](const char* name) {
        std::smatch m;
        const std::regex pattern(std::string(name) + R"(:\s+(-?\d+))");
        return std::regex_search(info, m, pattern) ? std::stoi(m[1].str()) : -1;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

// Fixture for the window tests: show puts a window on the server and waits for its first frame,
// drag resizes it with the mouse, and a test that needs a window manager starts one itself.
class WindowsXTest : public x11test::PlatformXTest {
protected:
    void TearDown() override {
        // The order matters: a dialog left open by a failed test is cancelled and the resulting
        // work settled while the window manager still runs, then the manager goes, and the base
        // fixture is torn down last.
        ModalComponentManager::getInstance().cancelAllModalComponents();
        x11test::settle();
        wm_.reset();
        PlatformXTest::TearDown();
    }
    void startWindowManager() { wm_ = widgetxtest::startOpenbox(); }
    // Shown at (x, y) and on the screen.
    static void show(TopLevelWindow& w, float x, float y) {
        // There is no peer to place before addToDesktop, and the position is set before the window
        // becomes visible, so it is mapped at its place.
        w.addToDesktop();
        w.getPeer()->setScreenPosition({x, y});
        w.setVisible(true);
        // Being viewable says only that the server has mapped the window; the frame count shows
        // that the peer has painted it too.
        ASSERT_TRUE(pumpFor([&] { return viewable(windowOf(w)) && w.getPeer()->getFrameCount() > 0; }));
        x11test::settle();
    }
    // The window follows a drag from (x, y) by (dx, dy) until `done`.
    static void drag(const TopLevelWindow& w, int x, int y, int dx, int dy, const std::function<bool()>& done) {
        // The size before the drag is kept so that the first condition can tell that the window
        // has begun to follow the mouse, in either direction, while `done` tells that it has
        // arrived.
        const int startWidth = w.getWidth(), startHeight = w.getHeight();
        EXPECT_TRUE(x11test::xdotoolDrag(
            x, y, dx, dy, [&] { return w.getWidth() != startWidth || w.getHeight() != startHeight; }, done))
            << w.getWidth() << " x " << w.getHeight();
    }

    // Null in tests that run without a window manager.
    std::unique_ptr<x11test::Spawned> wm_;
};

// The parameter says whether a window manager runs during the test.
class MainWindowXTest : public WindowsXTest, public testing::WithParamInterface<bool> {};

}  // namespace

TEST_P(MainWindowXTest, ADrawnTitleBarWindowKeepsItsLimitsAndGrowsByItsEdge) {
    if (GetParam())
        startWindowManager();
    DocumentWindow w("Main", Colour(0xff1b1d22), DocumentWindow::allButtons, false);
    w.setUsingNativeTitleBar(false);
    w.setResizable(true, false);
    // The size set here is below the minimum set next, so the limits must push the window from 800
    // x 600 up to 1000 x 640, which the hints and the geometry below confirm.
    w.setSize(800, 600);
    w.setResizeLimits(1000, 640, 10000, 8000);
    EXPECT_EQ(w.getDesktopWindowStyleFlags(), 0x1F1);
    show(w, 100, 100);
    const ::Window id = windowOf(w);
    // In the Motif hints the first value, 2, marks the decorations field as the one in use, and
    // the third, 0, asks for no decorations: the window manager must not add a title bar to the
    // drawn one.
    EXPECT_TRUE(contains(xprop(id, "_MOTIF_WM_HINTS"), "0x2, 0x0, 0x0, 0x0, 0x0")) << xprop(id, "_MOTIF_WM_HINTS");
    const std::string hints = xprop(id, "WM_NORMAL_HINTS");
    EXPECT_TRUE(contains(hints, "program specified minimum size: 1000 by 640")) << hints;
    // The upper limits of 10000 x 8000 are not passed on to the window manager as a maximum size.
    EXPECT_FALSE(contains(hints, "maximum size")) << hints;
    // The same place is expected with and without openbox, since an undecorated window is not
    // shifted by a frame.
    EXPECT_EQ(geometry(id), (Rectangle<int>{100, 100, 1000, 640}));

    // The window spans x 100 to 1100, so the press at 1098 falls 2 pixels inside the right edge,
    // and y 400 lies well away from both corners (100 to 740). Moving 80 to the right makes the
    // width 1000 + 80 = 1080 and must leave the height at 640.
    drag(w, 100 + 998, 400, 80, 0, [&] { return w.getWidth() == 1080; });
    EXPECT_TRUE(pumpFor([&] { return geometry(id) == Rectangle<int>{100, 100, 1080, 640}; })) << geometry(id).width;
}

// The returned words become the ends of the test names, which may hold only letters, digits and
// underscores and must differ.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, MainWindowXTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "openbox" : "none"; });

TEST_F(WindowsXTest, ALaunchedDialogIsAFixedDialogCentredOverItsParent) {
    startWindowManager();
    DocumentWindow main("Parent", Colour(0xff1b1d22), DocumentWindow::allButtons, false);
    main.setSize(800, 600);
    Component inside;
    main.setContentNonOwned(&inside, false);
    show(main, 200, 150);
    // Read from the server after showing, so that the centre compared below is where the window
    // manager really put the parent.
    const Rectangle<int> parent = geometry(windowOf(main));

    std::vector<int> results;
    DialogWindow::LaunchOptions o;
    o.dialogTitle = "Question";
    o.content = std::make_unique<Component>();
    o.content->setSize(400, 300);
    // The parent given is a component inside the window; the dialog must find the window around
    // it, as WM_TRANSIENT_FOR is checked against the main window's id.
    o.parentComponent = &inside;
    o.modalCallback = [&](int r) { results.push_back(r); };
    // The safe pointer turns null when the dialog is deleted, which is how the test sees that
    // closing also destroyed it.
    Component::SafePointer<Component> dialog(o.launchAsync());
    const ::Window id = windowOf(*dialog);
    ASSERT_TRUE(pumpFor([&] { return viewable(id); }));

    // The "= " before and the newline after make this the only type listed; a list with a second
    // type would not match.
    EXPECT_TRUE(contains(xprop(id, "_NET_WM_WINDOW_TYPE"), "= _NET_WM_WINDOW_TYPE_DIALOG\n"));
    EXPECT_TRUE(contains(xprop(id, "WM_TRANSIENT_FOR"), hexId(windowOf(main))));
    EXPECT_TRUE(pumpFor([&] { return contains(xprop(id, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"); }));
    const std::string hints = xprop(id, "WM_NORMAL_HINTS");
    // Equal minimum and maximum sizes are what tell a window manager that the window cannot be
    // resized.
    EXPECT_TRUE(contains(hints, "program specified minimum size: 400 by 300")) << hints;
    EXPECT_TRUE(contains(hints, "program specified maximum size: 400 by 300")) << hints;
    const Rectangle<int> placed = geometry(id);
    EXPECT_EQ(placed.getWidth(), 400);
    // One pixel of difference is allowed for rounding. With the parent's content at (200, 150) its
    // centre is (600, 450), and the 400 x 300 dialog would start at (400, 300).
    EXPECT_NEAR(placed.getCentre().x, parent.getCentre().x, 1);
    EXPECT_NEAR(placed.getCentre().y, parent.getCentre().y, 1);

    // Escape once the dialog has the focus.
    ::Display* d = x11::Display::get().handle();
    // The key press goes to whichever window has the input focus, so sending it earlier could miss
    // the dialog.
    ASSERT_TRUE(pumpFor([&] {
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus(d, &focused, &revert);
        return focused == id;
    }));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(pumpFor([&] { return results == std::vector<int>{0} && dialog == nullptr; }));

    // The window manager's close: with Escape not closing it, only the close button can.
    DialogWindow::LaunchOptions second;
    second.dialogTitle = "Closable by its button";
    second.escapeKeyTriggersCloseButton = false;
    second.parentComponent = &inside;
    // Adding 10 keeps the two dialogs apart in the shared list: a result of 0 from this one is
    // stored as 10.
    second.modalCallback = [&](int r) { results.push_back(r + 10); };
    Component::SafePointer<Component> closable(second.launchAsync());
    ASSERT_TRUE(pumpFor([&] { return viewable(windowOf(*closable)); }));
    // wmctrl looks the window up by its title, so no other open window may carry this text. It
    // runs on another thread while this one goes on pumping messages, which the dialog needs to
    // answer the close request.
    auto closed = std::async(std::launch::async, [] { return run({"wmctrl", "-c", "Closable by its button"}); });
    EXPECT_EQ(pumpUntil(closed).exitCode, 0);
    EXPECT_TRUE(pumpFor([&] { return results == std::vector<int>{0, 10} && closable == nullptr; }));
    // `inside` was declared after `main` and is destroyed before it, so the window must let go of
    // its content first.
    main.setContentNonOwned(nullptr, false);
}

TEST_F(WindowsXTest, IconifyAndRestore) {
    startWindowManager();
    DocumentWindow w("Iconic", Colour(0xff1b1d22), DocumentWindow::allButtons, false);
    w.setSize(320, 200);
    show(w, 100, 100);
    const ::Window id = windowOf(w);
    // WM_STATE is written by the window manager, not by the window, so this test cannot do without
    // openbox.
    EXPECT_TRUE(contains(xprop(id, "WM_STATE"), "window state: Normal"));
    w.setMinimised(true);
    // Both sides must agree: the property on the server and the window's own answer. They change
    // at different moments, hence the polling.
    EXPECT_TRUE(pumpFor([&] { return contains(xprop(id, "WM_STATE"), "window state: Iconic") && w.isMinimised(); }));
    w.setMinimised(false);
    EXPECT_TRUE(pumpFor([&] { return contains(xprop(id, "WM_STATE"), "window state: Normal") && !w.isMinimised(); }));
}

TEST_F(WindowsXTest, TheCornerResizerGrowsTheWindowWithinItsLimits) {
    ResizableWindow w("Corner", Colour(0xff1b1d22), false);
    w.setSize(300, 200);
    w.setResizable(true, true);
    w.setResizeLimits(200, 150, 500, 400);
    show(w, 100, 100);
    const ::Window id = windowOf(w);
    // The press is 3 pixels inside the bottom right corner of the 300 x 200 window. Following the
    // mouse all the way would give 700 x 600, so stopping at 500 x 400 shows that the maximum
    // holds in both directions.
    drag(w, 100 + 297, 100 + 197, 400, 400, [&] { return w.getWidth() == 500 && w.getHeight() == 400; });
    EXPECT_TRUE(pumpFor([&] { return geometry(id) == Rectangle<int>{100, 100, 500, 400}; })) << geometry(id).width;
}

namespace {

// Plain faces, text and bars, so that the picture has something of each widget in it.
struct PlainLook : LookAndFeel {
    void drawButtonBackground(Graphics& g, Button& b, Colour colour, bool, bool down) override {
        g.setColour(down ? colour.darker(0.2f) : colour);
        g.fillRoundedRectangle(b.getLocalBounds().toFloat().reduced(0.5f, 0.5f), 4.0f);
    }
    void drawButtonText(Graphics& g, TextButton& b, bool, bool) override {
        g.setColour(b.findColour(ColourId::textButtonText));
        g.setFont(getTextButtonFont(b, b.getHeight()));
        g.drawText(b.getButtonText().toStdString(), b.getLocalBounds().toFloat(), Justification::centred, true);
    }
    void drawToggleButton(Graphics& g, ToggleButton& b, bool, bool) override {
        // The state shows only in the colour of the box, which covers 3 to 17 across; the text
        // starts at 24 to stay clear of it.
        g.setColour(findColour(b.getToggleState() ? ColourId::textButtonBackgroundOn : ColourId::textEditorOutline));
        g.fillRect(Rectangle<float>{3, 4, 14, 14});
        g.setColour(b.findColour(ColourId::toggleButtonText));
        g.setFont(getDefaultFont());
        g.drawText(b.getButtonText().toStdString(), {24, 0, float(b.getWidth() - 24), float(b.getHeight())},
                   Justification::centredLeft, true);
    }
    void drawProgressBar(Graphics& g, ProgressBar& bar, int w, int h, double progress, const String& text) override {
        g.setColour(bar.findColour(ColourId::progressBarBackground));
        g.fillRoundedRectangle({0, 0, float(w), float(h)}, 4.0f);
        g.setColour(bar.findColour(ColourId::progressBarFill));
        // The fill is drawn over the full-width background: at 0.4 a bar 280 wide is filled for
        // 112 pixels.
        g.fillRoundedRectangle({0, 0, float(progress * w), float(h)}, 4.0f);
        g.setColour(Colour(0xffffffff));
        g.setFont(morvel::Font(13.0f));
        g.drawText(text.toStdString(), {0, 0, float(w), float(h)}, Justification::centred, false);
    }
};

}  // namespace

TEST_F(WindowsXTest, TheServersPictureIsThePeersFrame) {
    // Declared before the window and its widgets, so it is destroyed after them.
    PlainLook look;
    ResizableWindow w("Picture", false);
    w.setLookAndFeel(&look);
    w.setSize(320, 140);
    TextButton ok("OK"), cancel("Cancel");
    ToggleButton option("Keep the originals");
    // The bar is given the address of this value and reads it while it lives, so the value is
    // declared first.
    double progress = 0.4;
    ProgressBar bar(&progress);
    ok.setBounds(20, 20, 90, 30);
    cancel.setBounds(120, 20, 90, 30);
    cancel.setToggleState(true, noNotification);
    option.setBounds(20, 60, 200, 24);
    option.setToggleState(true, noNotification);
    bar.setBounds(20, 100, 280, 20);
    for (Component* c : std::initializer_list<Component*>{&ok, &cancel, &option, &bar})
        w.addAndMakeVisible(c);
    show(w, 50, 50);
    // Settled: the bar has polled its value and nothing else is to be painted. It polls here at
    // once: its first tick may come before the first frame or after it (a second frame then).
    ComponentPeer& peer = *w.getPeer();
    bar.timerCallback();
    // An empty dirty region alone does not prove that anything was drawn, so a frame is asked for
    // as well.
    ASSERT_TRUE(pumpFor([&] { return peer.getDirtyRegion().isEmpty() && peer.getFrameCount() > 0; }));

    // The result is a count in text form; not a single pixel may differ.
    EXPECT_EQ(widgetxtest::pixelsDifferingFromServer(peer, windowOf(w)), "0");
    w.setLookAndFeel(nullptr);
}
