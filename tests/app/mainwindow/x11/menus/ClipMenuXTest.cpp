// The Clip menu on a real X server through the UI test host, driven by xdotool: the menu bar as
// the framework draws it above the main component, "Clip" opened from it, "Group" chosen on two
// selected clips and taken back by Ctrl+Z; the window's picture with the menu open equals the
// window's software frame with the menu's own software frame laid over it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/mainwindow/window/MainComponent.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/x11/Display.h"
#include "framework/gui/x11/X11View.h"
#include "framework/widgets/menus/MenuBarComponent.h"
#include "framework/widgets/menus/PopupMenu.h"
#include "framework/widgets/menus/PopupMenuWindow.h"
#include "tests/framework/widgets/ImageFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestHost.h"

// After gtest: Xlib defines None.
#include <X11/Xlib.h>

namespace ardel {
namespace {

using test::ui::UiTest;
using test::ui::UiTestHost;

constexpr int kBarHeight = 24;

// The bar above the main window's content, the way the window shows them.
struct BarAndMain : morvel::Component {
    explicit BarAndMain(Editor& editor) : main(editor) {
        addAndMakeVisible(bar);
        addAndMakeVisible(main);
        setSize(1600, 960);
        morvel::NativeMenuBar::setModel(&main);
    }
    ~BarAndMain() override { morvel::NativeMenuBar::setModel(nullptr); }
    void resized() override {
        bar.setBounds(0, 0, getWidth(), kBarHeight);
        main.setBounds(0, kBarHeight, getWidth(), getHeight() - kBarHeight);
    }
    morvel::MenuBarComponent bar;
    MainComponent main;
};

unsigned long windowOf(const morvel::Component& c) {
    const morvel::ComponentPeer* peer = c.getPeer();
    const auto* view = peer != nullptr ? dynamic_cast<const morvel::x11::X11View*>(peer->getView()) : nullptr;
    return view != nullptr ? view->window() : 0;
}

std::string hexId(unsigned long id) {
    return fmt::format("0x{:x}", id);
}

// Asks the peer for a frame and waits until it came and nothing is left to paint.
bool quiet(morvel::Component& c) {
    morvel::ComponentPeer* peer = c.getPeer();
    if (peer == nullptr)
        return false;
    peer->repaint(c.getLocalBounds());
    const int before = peer->getFrameCount();
    const bool painted =
        UiTestHost::pumpUntil([&] { return peer->getFrameCount() > before && peer->getDirtyRegion().isEmpty(); });
    UiTestHost::settle();
    return painted && peer->getDirtyRegion().isEmpty();
}

int barIndexOf(const morvel::MenuBarComponent& bar, const morvel::String& title) {
    for (int i = 0; i < bar.getNumMenus(); ++i)
        if (bar.getMenuTitle(i) == title)
            return i;
    return -1;
}

TEST_F(UiTest, GroupChosenFromTheClipMenuAndUndoneByItsKey) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    ASSERT_GE(editor->selection.size(), 2u);
    BarAndMain w(*editor);
    host->show(w, {0, 0});
    ASSERT_TRUE(host->waitForFrame());
    const std::string before = host->projectJson();

    const int clipIndex = barIndexOf(w.bar, "Clip");
    ASSERT_GE(clipIndex, 0);
    ASSERT_TRUE(host->click(w.bar, w.bar.getNameBounds(clipIndex).getCentre()));
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return morvel::PopupMenuWindow::activeRoots().size() == 1; }));
    morvel::PopupMenuWindow& popup = *morvel::PopupMenuWindow::activeRoots().front();
    ASSERT_TRUE(UiTestHost::pumpUntil(
        [&] { return popup.getPeer() != nullptr && popup.getPeer()->getFrameCount() > 0 && windowOf(popup) != 0; }));

    // The server's picture of the window: its own frame with the menu's frame where it lies.
    ASSERT_TRUE(quiet(popup));
    ASSERT_TRUE(host->waitForFrame());
    const test::TempDir shots;
    ::Display* display = morvel::x11::Display::get().handle();
    int x = 0, y = 0;
    ::Window child = 0;
    ASSERT_TRUE(
        XTranslateCoordinates(display, ::Window(windowOf(popup)), ::Window(host->windowId()), 0, 0, &x, &y, &child));
    // The screen's picture: a window's own contents say nothing where another window covers it.
    int left = 0, top = 0;
    ASSERT_TRUE(XTranslateCoordinates(display, ::Window(host->windowId()), DefaultRootWindow(display), 0, 0, &left,
                                      &top, &child));
    const morvel::Rectangle<int> area = host->window()->getLocalBounds();
    ASSERT_EQ(
        test::run({"import", "-window", "root", "-crop", fmt::format("{}x{}+{}+{}", area.width, area.height, left, top),
                   "+repage", "-depth", "8", (shots / "server.ppm").string()})
            .exitCode,
        0);
    widgettest::writePpm(host->window()->getPeer()->getLastSoftwareFrame(), shots / "window.ppm");
    widgettest::writePpm(popup.getPeer()->getLastSoftwareFrame(), shots / "menu.ppm");
    ASSERT_EQ(test::run({"convert", (shots / "window.ppm").string(), (shots / "menu.ppm").string(), "-geometry",
                         fmt::format("+{}+{}", x, y), "-composite", (shots / "expected.ppm").string()})
                  .exitCode,
              0);
    EXPECT_EQ(test::run({"compare", "-metric", "AE", (shots / "server.ppm").string(), (shots / "expected.ppm").string(),
                         "null:"},
                        {}, true)
                  .output,
              "0");

    // "Group" is the menu's fourth item.
    const morvel::Rectangle<int> group = popup.visibleRectOf(3);
    ASSERT_TRUE(UiTestHost::xdotool({"mousemove", "--window", hexId(windowOf(popup)),
                                     std::to_string(group.getCentre().x), std::to_string(group.getCentre().y)}));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return popup.getHighlightedIndex() == 3; }));
    ASSERT_TRUE(UiTestHost::xdotool({"click", "1"}));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] {
        const auto names = host->historyNames();
        return !names.empty() && names.back() == "Group";
    }));
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return morvel::PopupMenuWindow::activeRoots().empty(); }));

    ASSERT_TRUE(host->waitForFocus());
    ASSERT_TRUE(host->key("ctrl+z"));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return editor->undoStack.empty(); }));
    EXPECT_EQ(host->historyNames(), std::vector<std::string>{"Group"});  // now the redo step
    EXPECT_EQ(host->projectJson(), before);
}

}  // namespace
}  // namespace ardel
