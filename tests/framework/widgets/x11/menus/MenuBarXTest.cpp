// The menu bar, the tooltip and the default look on a real X server with openbox, driven by
// xdotool: a click on "File" then Down and Return runs its item; Ctrl+Q runs Quit's; Ctrl+C
// with a text editor focused copies (xclip) and runs no item; with a menu open, the pointer
// over another name opens that one instead. A tooltip after the mouse rests
// (polled, never timed) is an override-redirect TOOLTIP window with an empty input shape and
// hides on a press. The server's picture of a window with every widget drawn equals its
// software frame and matches the golden sheet.
#include <gtest/gtest.h>

#include <future>

#include "framework/gui/MouseEvent.h"
#include "framework/gui/TooltipClient.h"
#include "framework/widgets/menus/MenuBarComponent.h"
#include "framework/widgets/menus/NativeMenuBar.h"
#include "framework/widgets/menus/PopupMenuWindow.h"
#include "framework/widgets/text/TextEditor.h"
#include "framework/widgets/windows/ResizableWindow.h"
#include "framework/widgets/windows/TooltipWindow.h"
#include "tests/framework/gui/gl/ImageCompare.h"
#include "tests/framework/widgets/DrawingSheet.h"
#include "tests/framework/widgets/x11/WidgetXTestSupport.h"

// After the framework's headers: Xlib's macros would break them.
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

using namespace morvel;
using ardel::test::run;
using widgetxtest::viewable;
using widgetxtest::windowOf;
using widgetxtest::xdotool;
using x11test::pumpFor;

namespace {

struct Model : MenuBarModel {
    std::vector<String> getMenuBarNames() override { return {"File", "Edit"}; }
    PopupMenu getMenuForIndex(int index, const String&) override {
        PopupMenu menu;
        PopupMenu::Item item;
        item.id = index == 0 ? 1 : 2;
        item.text = index == 0 ? "Open" : "Copy";
        item.shortcutText = index == 0 ? "cmd + O" : "cmd + C";
        menu.addItem(std::move(item));
        return menu;
    }
    void menuItemSelected(int id, int) override { log.push_back("selected " + std::to_string(id)); }
    std::vector<std::string> log;
};

// Counts presses; offers a tooltip.
struct Tipped : Component, SettableTooltipClient {
    void mouseDown(const MouseEvent&) override { ++presses; }
    void paint(Graphics& g) override { g.fillAll(Colour(0xff2a2d35)); }
    int presses = 0;
};

PopupMenuWindow* openRoot() {
    return PopupMenuWindow::activeRoots().empty() ? nullptr : PopupMenuWindow::activeRoots().back();
}

class MenuBarXTest : public x11test::PlatformXTest {
protected:
    void SetUp() override {
        PlatformXTest::SetUp();
        wm_ = widgetxtest::startOpenbox();
    }
    void TearDown() override {
        PopupMenu::dismissAllActiveMenus();
        NativeMenuBar::setModel(nullptr);
        ComponentPeer::setUnhandledKeyHandler({});
        x11test::pumpMs(50);
        window_.reset();
        wm_.reset();
        PlatformXTest::TearDown();
    }
    // A window of that size with the content, shown, focused and painted.
    void open(Component& content, int w, int h) {
        window_ = std::make_unique<ResizableWindow>("Bar", Colour(0xff1b1d22), false);
        ASSERT_NO_FATAL_FAILURE(widgetxtest::showFocused(*window_, content, w, h));
        x11test::settle();
    }
    Point<int> onScreen(Component& c, Point<int> p) const { return c.getScreenBounds().getPosition() + p; }
    std::string clipboard() {
        auto future = std::async(std::launch::async, [] {
            return run({"xclip", "-o", "-selection", "clipboard"}).output;
        });
        return pumpUntil(future);
    }

    std::unique_ptr<x11test::Spawned> wm_;
    std::unique_ptr<ResizableWindow> window_;
};

}  // namespace

TEST_F(MenuBarXTest, AClickOnANameThenKeysAndTheKeyEquivalents) {
    Model model;
    int quits = 0;
    NativeAppMenuOptions options;
    options.quit = [&] { ++quits; };
    NativeMenuBar::setModel(&model, std::move(options));
    Component content;
    MenuBarComponent bar;
    TextEditor editor;
    content.addAndMakeVisible(bar);
    content.addAndMakeVisible(editor);
    bar.setBounds(0, 0, 500, 24);
    editor.setBounds(10, 50, 200, 28);
    editor.setText("copied words", false);
    open(content, 500, 200);

    const Point<int> file = onScreen(bar, bar.getNameBounds(1).getCentre());
    xdotool({"mousemove", std::to_string(file.x), std::to_string(file.y), "click", "1"});
    ASSERT_TRUE(pumpFor([] { return openRoot() != nullptr && viewable(windowOf(*openRoot())); }, 30000));
    EXPECT_GE(openRoot()->getScreenBounds().y, bar.getScreenBounds().getBottom() - 1) << "below its name";
    x11test::settle();
    xdotool({"key", "Down", "Return"});
    EXPECT_TRUE(pumpFor([&] { return model.log.size() == 1; }));
    EXPECT_EQ(model.log, (std::vector<std::string>{"selected 1"}));
    EXPECT_TRUE(pumpFor([] { return openRoot() == nullptr; }));

    xdotool({"key", "ctrl+q"});
    EXPECT_TRUE(pumpFor([&] { return quits == 1; }));

    editor.grabKeyboardFocus();
    editor.setHighlightedRegion(0, 6);
    x11test::settle();
    xdotool({"key", "ctrl+c"});
    // Read once the key has been handled: asked before, the selection has no owner yet.
    std::string copied;
    EXPECT_TRUE(pumpFor([&] { return (copied = clipboard()) == "copied"; })) << copied;
    x11test::settle();
    EXPECT_EQ(model.log.size(), 1u) << "the editor kept Ctrl+C";
}

// With one menu open the bar is browsed by the mouse alone: moving over another name opens its
// menu in place of the open one, and a click on the open name closes it.
TEST_F(MenuBarXTest, WithAMenuOpenHoveringAnotherNameSwitchesToIt) {
    Model model;
    NativeMenuBar::setModel(&model, {});
    Component content;
    MenuBarComponent bar;
    content.addAndMakeVisible(bar);
    bar.setBounds(0, 0, 500, 24);
    open(content, 500, 200);
    const auto over = [&](int index) {
        const Point<int> p = onScreen(bar, bar.getNameBounds(index).getCentre());
        return std::vector<std::string>{"mousemove", std::to_string(p.x), std::to_string(p.y)};
    };
    const auto shows = [&](int index) {
        return pumpFor([&] {
            return bar.getOpenMenuIndex() == index && PopupMenu::getNumActiveMenus() == 1 && openRoot() != nullptr &&
                   viewable(windowOf(*openRoot()));
        });
    };
    std::vector<std::string> press = over(1);
    press.insert(press.end(), {"click", "1"});
    xdotool(press);
    ASSERT_TRUE(shows(1));
    for (const int index : {2, 0, 1}) {
        xdotool(over(index));
        EXPECT_TRUE(shows(index)) << "over name " << index;
        EXPECT_EQ(openRoot()->getScreenBounds().x, bar.getScreenBounds().x + bar.getNameBounds(index).x) << index;
    }
    xdotool({"click", "1"});
    EXPECT_TRUE(pumpFor([&] { return bar.getOpenMenuIndex() == -1 && PopupMenu::getNumActiveMenus() == 0; }));
    EXPECT_TRUE(model.log.empty());
}

TEST_F(MenuBarXTest, ATooltipAfterTheMouseRestsThatClicksPassThrough) {
    Tipped content;
    content.setTooltip("A tip of the content");
    open(content, 400, 300);
    TooltipWindow tip(window_.get(), 700);
    const Point<int> rest = onScreen(content, {150, 100});
    xdotool({"mousemove", std::to_string(rest.x), std::to_string(rest.y)});
    ASSERT_TRUE(pumpFor([&] { return tip.isVisible() && viewable(windowOf(tip)); }, 30000));
    const ::Window id = windowOf(tip);
    ::Display* d = x11::Display::get().handle();
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(d, id, &a));
    EXPECT_TRUE(a.override_redirect);
    EXPECT_NE(x11test::xprop(id, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_TOOLTIP"), std::string::npos);
    // No input shape: a click there reaches the window below.
    const XserverRegion input = XFixesCreateRegionFromWindow(d, id, ShapeInput);
    int count = -1;
    XRectangle bounds;
    XRectangle* rects = XFixesFetchRegionAndBounds(d, input, &count, &bounds);
    EXPECT_EQ(count, 0);
    if (rects != nullptr)
        XFree(rects);
    XFixesDestroyRegion(d, input);
    EXPECT_EQ(tip.getScreenBounds().getPosition(), (Point<int>{rest.x, rest.y + 18}));

    // A press where the mouse rests hides it while the button is held.
    xdotool({"mousedown", "1"});
    EXPECT_TRUE(pumpFor([&] { return content.presses == 1 && !tip.isVisible(); }));
    xdotool({"mouseup", "1"});
}

TEST_F(MenuBarXTest, TheServersPictureOfEveryWidget) {
    widgettest::DrawingSheet sheet;
    open(sheet, widgettest::DrawingSheet::kWidth, widgettest::DrawingSheet::kHeight);
    sheet.focusEditor();
    ComponentPeer& peer = *window_->getPeer();
    ASSERT_TRUE(pumpFor([&] { return peer.getDirtyRegion().isEmpty() && peer.getFrameCount() > 0; }, 30000));
    x11test::settle();
    EXPECT_EQ(widgetxtest::pixelsDifferingFromServer(peer, windowOf(*window_)), "0");

    ardel::test::TempDir dir;
    widgettest::writePpm(peer.getLastSoftwareFrame(), dir / "frame.ppm");
    const auto golden = ardel::test::dataDir() / "widgets" / "default-drawing-1.png";
    const auto result =
        run({"compare", "-metric", "PSNR", (dir / "frame.ppm").string(), golden.string(), "null:"}, {}, true);
    const double db = result.output.rfind("inf", 0) == 0 ? 1e9 : std::strtod(result.output.c_str(), nullptr);
    EXPECT_GE(db, 40.0) << result.output;
}
