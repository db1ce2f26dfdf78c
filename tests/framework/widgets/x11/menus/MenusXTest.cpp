// Menus, choosers and questions on a real X server with openbox, driven by xdotool: a
// right-click's override-redirect menu at the pointer (xwininfo -root -tree), chosen by keys
// with the callback before the action; a root click dismissing it through the grab; the flip
// at the bottom-right corner; a sub-menu by Right and Left; a menu while another client holds
// the grab (grab_holder.py); a combo box by keys; OK/Cancel and a text prompt by keys; a
// call-out closed by a click outside and by Escape; the server's picture of a window and its
// open menu against the peers' frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/ModalComponentManager.h"
#include "framework/system/Logger.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/menus/PopupMenuWindow.h"
#include "framework/widgets/windows/AlertWindow.h"
#include "framework/widgets/windows/CallOutBox.h"
#include "framework/widgets/windows/ResizableWindow.h"
#include "tests/framework/widgets/x11/WidgetXTestSupport.h"

using namespace morvel;
using ardel::test::run;
using widgetxtest::viewable;
using widgetxtest::windowOf;
using widgetxtest::xdotool;
using x11test::hexId;
using x11test::pumpFor;

namespace {

// The line of `xwininfo -root -tree` that names a window, empty when it lists none.
std::string treeLineOf(::Window w) {
    // The space after the id keeps a window from matching another whose longer id merely begins
    // with the same digits.
    const std::string tree = run({"xwininfo", "-root", "-tree"}).output;
    const std::string id = hexId(w) + " ";
    const std::size_t at = tree.find(id);
    if (at == std::string::npos)
        return {};
    // The line is cut from the id onwards, so the tree's indentation is dropped. Were it the last
    // line without a line break, find would give npos and substr would stop at the end of the
    // text.
    return tree.substr(at, tree.find('\n', at) - at);
}

// The absolute screen rectangle xwininfo gives a window: "WxH+X+Y  +AX+AY".
Rectangle<int> treeGeometry(::Window w) {
    std::smatch m;
    // A named string, because the matches in m point into it and are read after the search.
    const std::string line = treeLineOf(w);
    // The relative offsets are matched but not captured. "600x400+0+0  +30+40" gives groups 600,
    // 400, 30 and 40, returned as {30, 40, 600, 400}, position first. The 0x of the id can't
    // match, as a plus sign has to follow the second number.
    if (!std::regex_search(line, m, std::regex(R"((\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))")))
        return {};
    return {std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[1]), std::stoi(m[2])};
}

// What another client's pointer grab gets now (let go at once): AlreadyGrabbed while a menu
// of ours holds the pointer.
int anotherClientsGrab() {
    ::Display* other = XOpenDisplay(nullptr);
    if (other == nullptr)
        return -1;
    const int status = XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    XUngrabPointer(other, CurrentTime);
    XCloseDisplay(other);
    return status;
}

// Null while no menu is open, so the waiting conditions test for that before they ask for a
// window. They call this afresh on each turn, since the menu appears only as events are pumped.
PopupMenuWindow* openRoot() {
    return PopupMenuWindow::activeRoots().empty() ? nullptr : PopupMenuWindow::activeRoots().back();
}

// Plain item faces, so that the picture of an open menu has its texts and highlight in it.
struct PlainMenuLook : LookAndFeel {
    void drawPopupMenuBackground(Graphics& g, int w, int h) override {
        g.setColour(Colour(0xff2a2d35));
        g.fillRect(Rectangle<float>{0, 0, float(w), float(h)});
    }
    void drawPopupMenuItem(Graphics& g, Rectangle<int> area, bool isSeparator, bool isActive, bool isHighlighted, bool,
                           bool, const String& text, const String&, Colour) override {
        // A separator leaves before any text is drawn; its background is all that shows.
        if (isSeparator)
            return;
        if (isHighlighted) {
            g.setColour(Colour(0xff3e63dd));
            g.fillRect(area.toFloat());
        }
        g.setColour(Colour(isActive ? 0xffe8e8ea : 0xff8b8d98));
        g.setFont(getPopupMenuFont());
        g.drawText(text.toStdString(), area.toFloat().translated(24, 0), Justification::centredLeft, true);
    }
};

// Opens its menu on a pop-up menu click, at the pointer.
struct ContextArea : Component {
    void mouseDown(const MouseEvent& e) override {
        // The menu's result goes to the same log as the item's own action, so the order of the two
        // entries can be checked. The callback captures this, so the area has to outlive its open
        // menu.
        if ((e.mods.flags & ModifierKeys::rightButtonModifier) != 0)
            menu.showMenuAsync(PopupMenu::Options().withMousePosition(),
                               [this](int r) { log.push_back("callback " + std::to_string(r)); });
    }
    PopupMenu menu;
    std::vector<std::string> log;
};

// Keeps each logged message as an entry of its own, so that a test can count how often something
// was reported.
struct LineLogger : Logger {
    void logMessage(const String& message) override { lines.push_back(message.toStdString()); }
    std::vector<std::string> lines;
};

// Shows one focused window, with area_ as its content, under a running openbox. Menus are opened
// by a real click (rightClick) or by code (openAt); both return only after the menu's window is
// viewable, so keys sent next find it there.
class MenusXTest : public x11test::PlatformXTest {
protected:
    void SetUp() override {
        PlatformXTest::SetUp();
        wm_ = widgetxtest::startOpenbox();

        // The rows are One at 0, Two at 1, More at 2 and Four at 3. Tests count their Down keys by
        // these: the first Down lands on row 0, so two reach Two and three reach More.
        area_.menu.addItem(1, "One");
        area_.menu.addItem("Two", [this] { area_.log.push_back("action"); });
        // This addItem overload takes no id, so the id is set on the last item added. It has to
        // come straight after that call, or another item would get the 2.
        area_.menu.getItems().back().id = 2;
        PopupMenu more;
        more.addItem(10, "Ten");
        more.addItem(11, "Eleven");
        area_.menu.addSubMenu("More", more);
        area_.menu.addItem(4, "Four");
        window_ = std::make_unique<ResizableWindow>("Menus", Colour(0xff1b1d22), false);
        // A fatal assertion in a helper only leaves the helper; the wrapper ends SetUp as well.
        ASSERT_NO_FATAL_FAILURE(widgetxtest::showFocused(*window_, area_, 600, 400));
        settle();
    }
    void TearDown() override {
        // Menus and modal components are closed while the window still stands, and the short pump
        // lets their asynchronous endings run before it goes.
        PopupMenu::dismissAllActiveMenus();
        ModalComponentManager::getInstance().cancelAllModalComponents();
        x11test::pumpMs(50);
        // Reset by hand, because members are destroyed in reverse order: area_ would otherwise be
        // gone before the window that shows it.
        window_.reset();
        wm_.reset();
        PlatformXTest::TearDown();
    }
    static void settle() {
        // Waits until the server has handled every request sent so far. False keeps the events in
        // the queue, and the pump then dispatches them.
        XSync(x11::Display::get().handle(), False);
        x11test::pumpMs(100);
    }
    // The screen point of a point of the window's content.
    Point<int> onScreen(int x, int y) const { return window_->getScreenBounds().getPosition() + Point<int>{x, y}; }
    // Right-clicks the area at a point of it and waits for the menu's window.
    PopupMenuWindow* rightClick(int x, int y) {
        const Point<int> p = onScreen(x, y);
        xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y), "click", "3"});
        // EXPECT rather than ASSERT, which can't be used in a function that returns a value. On a
        // timeout the result may be null, so callers assert on it.
        EXPECT_TRUE(pumpFor([] { return openRoot() != nullptr && viewable(windowOf(*openRoot())); }, 30000));
        settle();
        return openRoot();
    }
    // Opened by code against a screen area.
    void openAt(Rectangle<int> area) {
        PopupMenu::Options o;
        o.targetArea = area;
        area_.menu.showMenuAsync(o, [this](int r) { area_.log.push_back("callback " + std::to_string(r)); });
        ASSERT_TRUE(pumpFor([] { return openRoot() != nullptr && viewable(windowOf(*openRoot())); }, 30000));
        settle();
    }
    bool closed() const { return PopupMenu::getNumActiveMenus() == 0; }

    std::unique_ptr<x11test::Spawned> wm_;
    std::unique_ptr<ResizableWindow> window_;
    ContextArea area_;
};

}  // namespace

TEST_F(MenusXTest, ARightClickOpensAtThePointerAndKeysChoose) {
    PopupMenuWindow* menu = rightClick(200, 150);
    ASSERT_NE(menu, nullptr);
    // The id is kept because the menu object may be gone once an item is chosen; the last check
    // uses only the id.
    const ::Window id = windowOf(*menu);
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(x11::Display::get().handle(), id, &a));
    // With override_redirect set the window manager neither frames nor moves the window, so the
    // exact position below can be expected.
    EXPECT_TRUE(a.override_redirect);
    const Point<int> pointer = onScreen(200, 150);
    const Rectangle<int> placed = treeGeometry(id);
    EXPECT_EQ(placed.getPosition(), (Point<int>{pointer.x, pointer.y + 1})) << treeLineOf(id);
    EXPECT_EQ(placed.getWidth(), menu->getWidth());
    xdotool({"key", "Down", "Down", "Return"});
    EXPECT_TRUE(pumpFor([&] { return area_.log.size() == 2; }));
    EXPECT_EQ(area_.log, (std::vector<std::string>{"callback 2", "action"}));
    EXPECT_TRUE(closed());
    EXPECT_TRUE(pumpFor([&] { return treeLineOf(id).empty() || !viewable(id); }));
}

TEST_F(MenusXTest, ARootClickDismissesAndTheCornerFlips) {
    // A one-pixel target near the bottom-right corner leaves no room below or to the right. The
    // menu's bottom edge then meets the target's top at 1070, and its right edge is pushed back to
    // 1920.
    openAt({1910, 1070, 1, 1});
    const Rectangle<int> placed = treeGeometry(windowOf(*openRoot()));
    EXPECT_EQ(placed.getRight(), 1920);   // kept on the screen
    EXPECT_EQ(placed.getBottom(), 1070);  // above the target
    EXPECT_EQ(anotherClientsGrab(), AlreadyGrabbed);
    // Away from every window of ours: the grab brings the press to the menu.
    xdotool({"mousemove", "20", "20", "click", "1"});
    // Result 0 stands for a menu closed with nothing chosen.
    EXPECT_TRUE(pumpFor([&] { return area_.log == std::vector<std::string>{"callback 0"}; }));
    EXPECT_TRUE(closed());
    // The release has to reach the server before another connection asks for the pointer.
    settle();
    EXPECT_EQ(anotherClientsGrab(), GrabSuccess);  // let go
}

TEST_F(MenusXTest, RightOpensASubMenuAndLeftClosesIt) {
    PopupMenuWindow* menu = rightClick(100, 100);
    ASSERT_NE(menu, nullptr);
    xdotool({"key", "Down", "Down", "Down", "Right"});
    ASSERT_TRUE(
        pumpFor([&] { return menu->getChildWindow() != nullptr && viewable(windowOf(*menu->getChildWindow())); }));
    const ::Window child = windowOf(*menu->getChildWindow());
    // The sub-menu overlaps its parent's right edge by two pixels.
    EXPECT_EQ(treeGeometry(child).x, treeGeometry(windowOf(*menu)).getRight() - 2);
    xdotool({"key", "Left"});
    EXPECT_TRUE(pumpFor([&] { return menu->getChildWindow() == nullptr && treeLineOf(child).empty(); }));
    EXPECT_EQ(PopupMenu::getNumActiveMenus(), 1);
    // More is still highlighted after Left, so Right opens it again with Ten highlighted; one Down
    // then reaches Eleven, whose id is 11.
    xdotool({"key", "Right", "Down", "Return"});
    EXPECT_TRUE(pumpFor([&] { return area_.log == std::vector<std::string>{"callback 11"}; }));
}

TEST_F(MenusXTest, WhileAnotherClientHoldsTheGrab) {
    LineLogger logger;
    Logger::setCurrentLogger(&logger);
    {
        x11test::Spawned holder(
            {ardel::test::kPython, ardel::test::testScript("framework/widgets/x11/menus/grab_holder.py")});
        // The script marks its grab with a property on the root window. Opening the menu before
        // that would be a race for the pointer.
        ASSERT_TRUE(pumpFor(
            [] {
                return x11test::xprop(DefaultRootWindow(x11::Display::get().handle()), "ARDEL_GRAB_HELD").find("= 1") !=
                       std::string::npos;
            },
            30000));
        // Opened by code, since a right-click would go to the client holding the grab and not to
        // the area.
        const Point<int> at = onScreen(50, 50);
        openAt({at.x, at.y, 1, 1});
        const auto refusals = std::count_if(logger.lines.begin(), logger.lines.end(), [](const std::string& l) {
            return l.find("refused") != std::string::npos;
        });
        EXPECT_EQ(refusals, 1) << "one line on the refusal";
    }  // the holder killed, its grab goes with it
    // Unset before the local logger goes out of scope, as it was registered by its address.
    Logger::setCurrentLogger(nullptr);
    settle();
    PopupMenuWindow* menu = openRoot();
    ASSERT_NE(menu, nullptr);
    const Point<int> origin = menu->getScreenBounds().getPosition();
    // The row's rectangle is relative to the menu, so it is moved by the menu's screen position
    // before xdotool clicks its centre.
    const Rectangle<int> two = menu->visibleRectOf(1).translated(origin.x, origin.y);
    xdotool({"mousemove", std::to_string(two.getCentre().x), std::to_string(two.getCentre().y), "click", "1"});
    EXPECT_TRUE(pumpFor([&] { return area_.log == std::vector<std::string>{"callback 2", "action"}; }));
    EXPECT_TRUE(closed());
}

TEST_F(MenusXTest, AComboBoxChosenWithKeys) {
    ComboBox box;
    box.addItemList({"Red", "Green", "Blue"}, 1);
    box.setBounds(20, 20, 200, 24);
    window_->addAndMakeVisible(box);
    box.grabKeyboardFocus();
    settle();
    // Ids count up from 1. With the list closed, the first Down selects Red and the second Green,
    // id 2.
    xdotool({"key", "Down", "Down"});
    EXPECT_TRUE(pumpFor([&] { return box.getSelectedId() == 2; })) << box.getSelectedId();
    xdotool({"key", "Return"});
    ASSERT_TRUE(pumpFor([] { return openRoot() != nullptr && viewable(windowOf(*openRoot())); }));
    // The box's top at 20 plus its height of 24 gives 44.
    EXPECT_EQ(treeGeometry(windowOf(*openRoot())).y, onScreen(0, 44).y);  // under the box
    // The list opens on the current choice, so a single Down goes from Green to Blue.
    xdotool({"key", "Down", "Return"});
    EXPECT_TRUE(pumpFor([&] { return box.getSelectedId() == 3 && !box.isPopupActive(); })) << box.getSelectedId();
    EXPECT_EQ(box.getText(), "Blue");
}

TEST_F(MenusXTest, QuestionsAnsweredWithKeys) {
    std::vector<int> results;
    for (const char* key : {"Return", "Escape"}) {
        AlertWindow::showOkCancelBox(AlertWindow::QuestionIcon, "Question", "Keep the changes?", {}, {}, &area_,
                                     [&](int r) { results.push_back(r); });
        settle();
        xdotool({"key", key});
        // results is shared by both rounds, so the count to wait for is 1 after Return and 2 after
        // Escape.
        ASSERT_TRUE(pumpFor([&] { return results.size() == (key[0] == 'R' ? 1u : 2u); }));
    }
    EXPECT_EQ(results, (std::vector<int>{1, 0}));

    auto* prompt = new AlertWindow("Rename", "A new name:", AlertWindow::NoIcon, &area_);
    prompt->addTextEditor("name", "old");
    prompt->addButton("OK", 1, KeyPress(KeyPress::returnKey));
    prompt->addButton("Cancel", 0, KeyPress(KeyPress::escapeKey));
    std::string typed;
    // The text is read inside the callback, while the prompt still exists; the pointer is captured
    // by value.
    prompt->enterModalStateAsync([&, prompt](int r) {
        results.push_back(r);
        typed = prompt->getTextEditorContents("name").toStdString();
    });
    settle();
    // The typed text has to replace "old", which it does only if the editor starts focused with
    // its text selected; otherwise the result would hold both.
    xdotool({"type", "--delay", "20", "Renamed"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(pumpFor([&] { return results.size() == 3; }));
    EXPECT_EQ(results.back(), 1);
    EXPECT_EQ(typed, "Renamed");
}

TEST_F(MenusXTest, ACallOutClosesOnAClickOutsideAndOnEscape) {
    Component target;
    target.setBounds(100, 100, 40, 20);
    area_.addAndMakeVisible(target);
    int dismissed = 0;
    for (const bool byClick : {true, false}) {
        auto content = std::make_unique<Component>();
        content->setSize(120, 80);
        // The SafePointer turns null when the box is deleted, which is how the test sees that it
        // closed without touching a dead object.
        Component::SafePointer<CallOutBox> box(
            &CallOutBox::launchAsynchronously(std::move(content), target, [&] { ++dismissed; }));
        settle();
        if (byClick) {
            // Inside the 600 by 400 window but well away from the target and its 120 by 80
            // content, so the press lands on the application's own window.
            const Point<int> outside = onScreen(500, 350);
            xdotool({"mousemove", std::to_string(outside.x), std::to_string(outside.y), "click", "1"});
        } else {
            xdotool({"key", "Escape"});
        }
        EXPECT_TRUE(pumpFor([&] { return box == nullptr; })) << (byClick ? "click" : "Escape");
        // The count runs over both rounds: one dismissal for each box, not two for the same one.
        EXPECT_EQ(dismissed, byClick ? 1 : 2);
    }
}

TEST_F(MenusXTest, TheServersPictureOfAWindowWithAnOpenMenu) {
    PlainMenuLook look;
    area_.setLookAndFeel(&look);
    PopupMenu::Options o;
    o.targetComponent = &area_;
    area_.menu.showMenuAsync(o, [](int) {});
    ASSERT_TRUE(pumpFor([] { return openRoot() != nullptr && viewable(windowOf(*openRoot())); }, 30000));
    xdotool({"key", "Down"});  // a highlighted item in the picture
    PopupMenuWindow& menu = *openRoot();
    // The highlight has to have moved to row 0 first, or the comparison could catch a picture from
    // before the key.
    ASSERT_TRUE(pumpFor([&] { return menu.getHighlightedIndex() == 0; }));
    // The window and the menu have a peer each, so each is compared with its own server window.
    for (Component* c : std::initializer_list<Component*>{window_.get(), &menu}) {
        SCOPED_TRACE(c == &menu ? "the menu" : "the window");
        ComponentPeer& peer = *c->getPeer();
        // A peer with nothing left to repaint and at least one frame has finished drawing; settle
        // then gives the server time to show that frame.
        ASSERT_TRUE(pumpFor([&] { return peer.getDirtyRegion().isEmpty() && peer.getFrameCount() > 0; }, 30000));
        settle();
        EXPECT_EQ(widgetxtest::pixelsDifferingFromServer(peer, windowOf(*c)), "0");
    }
    PopupMenu::dismissAllActiveMenus();
    // look is local to the test while area_ lives on, so the area must let go of it before it is
    // destroyed.
    area_.setLookAndFeel(nullptr);
}
