// Menus: the model's table; open windows through a screen area of the test's own: below or
// above the target, scrolling and its limits, sub-menus overlapping by 2 and flipping left,
// scale 1.5, the heading triangle, the 250 ms rule on a stepped clock, keys by level, the
// callback before the action, dismissing all, an owner destroyed or deleted by an item's action.
#include <gtest/gtest.h>

#include "framework/gui/KeyPress.h"
#include "framework/gui/ModalComponentManager.h"
#include "framework/gui/MouseInputState.h"
#include "framework/widgets/menus/PopupMenuWindow.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace morvel;
using namespace widgettest;
using guitest::drainMessages;
using guitest::RecordingPlatform;

TEST(PopupMenuModel, BuildingAndQueries) {
    PopupMenu empty;
    empty.addSeparator();
    EXPECT_TRUE(empty.getItems().empty());
    PopupMenu headed;
    headed.addSectionHeader("Heading");
    headed.addSeparator();
    headed.addSeparator();
    EXPECT_EQ(headed.getItems().size(), 2u);
    EXPECT_EQ(headed.getNumItems(), 1);
    EXPECT_FALSE(headed.containsAnyActiveItems());
    PopupMenu disabled;
    disabled.addItem(1, "a", false);
    disabled.addItem(2, "b", false);
    EXPECT_FALSE(disabled.containsAnyActiveItems());
    PopupMenu nested;
    nested.addSubMenu("sub", disabled);
    EXPECT_FALSE(nested.containsAnyActiveItems());  // its only item opens nothing choosable
    nested.addSubMenu("empty", PopupMenu());
    EXPECT_FALSE(nested.containsAnyActiveItems());
    nested.addItem(3, "c");
    nested.addSeparator();
    EXPECT_TRUE(nested.containsAnyActiveItems());
    EXPECT_EQ(nested.getItems().back().isSeparator, true);  // a last separator stays
    EXPECT_EQ(nested.getNumItems(), 3);
    // Copies share sub-menus.
    const PopupMenu copy = nested;
    EXPECT_EQ(copy.getItems()[0].subMenu, nested.getItems()[0].subMenu);

    const struct { float asked, got; } scales[] = {{10.0f, 4.0f}, {0.1f, 0.25f}, {1.5f, 1.5f}, {1.0f, 1.0f}};
    for (const auto& s : scales) {
        PopupMenu::setDefaultScale(s.asked);
        EXPECT_EQ(PopupMenu::getDefaultScale(), s.got);
    }
    MouseInputState::get().lastScreenPosition = {10.7f, -3.2f};
    EXPECT_EQ(PopupMenu::Options().withMousePosition().targetArea, (Rectangle<int>{10, -4, 1, 1}));
}

namespace {

class MenuWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        PopupMenuWindow::setScreenAreaOverride(Rectangle<int>{0, 0, 1000, 800});
        PopupMenuWindow::setClock([this] { return now; });
    }
    void TearDown() override {
        PopupMenu::dismissAllActiveMenus();
        drainMessages();
        PopupMenuWindow::setScreenAreaOverride(std::nullopt);
        PopupMenuWindow::setClock(nullptr);
        PopupMenu::setDefaultScale(1.0f);
    }
    static PopupMenu items(int count, int firstId = 1) {
        PopupMenu menu;
        for (int i = 0; i < count; ++i)
            menu.addItem(firstId + i, "Item " + std::to_string(i));
        return menu;
    }
    // Opened at a screen area; the open root.
    PopupMenuWindow& open(const PopupMenu& menu, Rectangle<int> at, int visibleItemId = 0, float scale = 0) {
        PopupMenu::Options o;
        o.targetArea = at;
        o.visibleItemId = visibleItemId;
        o.scale = scale;
        menu.showMenuAsync(o, [this](int r) { results.push_back(r); });
        EXPECT_FALSE(PopupMenuWindow::activeRoots().empty());
        return *PopupMenuWindow::activeRoots().back();
    }

    RecordingPlatform platform;
    Host host{1000, 800};
    std::vector<int> results;
    double now = 0;
};

}  // namespace

TEST_F(MenuWindowTest, BelowOrAboveTheTarget) {
    struct Case {
        const char* name;
        int items;
        int targetY;
        Rectangle<int> bounds;
        bool scrolls;
    };
    // 10 items of 24 and the two borders: 248 high.
    const Case cases[] = {
        {"room below", 10, 100, {50, 110, 0, 248}, false},
        {"more room above", 10, 700, {50, 700 - 248, 0, 248}, false},
        {"too tall both ways, more room below", 40, 300, {50, 310, 0, 490}, true},
        {"too tall both ways, more room above", 40, 500, {50, 0, 0, 500}, true},
        {"a tie goes below", 40, 395, {50, 405, 0, 395}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PopupMenuWindow& root = open(items(c.items), {50, c.targetY, 100, 10});
        const Rectangle<int> b = root.getScreenBounds();
        EXPECT_EQ(b.withSize(0, b.height), c.bounds);
        EXPECT_EQ(b.width, root.getWidth());
        EXPECT_EQ(root.needsScrolling(), c.scrolls);
        EXPECT_EQ(root.getPeer()->getStyleFlags(), PopupMenuWindow::kStyleFlags);
        root.dismiss(0);
    }
    drainMessages();
    EXPECT_EQ(results, std::vector<int>(5, 0));
}

TEST_F(MenuWindowTest, ScrollingAndItsLimits) {
    PopupMenuWindow& root = open(items(100), {0, 300, 100, 10});  // 490 high, scrolling
    ASSERT_TRUE(root.needsScrolling());
    const int view = root.getHeight();
    EXPECT_EQ(root.scrollLimit(), 100 * 24 - view + 36);
    // The wheel, then past the end.
    root.mouseWheelMove(MouseEvent({10, 100}, {}, &root, &root, 0, {10, 100}, 0, 1, false), {0, -2, false});
    EXPECT_EQ(root.getScrollOffset(), 80);
    for (int i = 0; i < 100; ++i)
        root.mouseWheelMove(MouseEvent({10, 100}, {}, &root, &root, 0, {10, 100}, 0, 1, false), {0, -10, false});
    EXPECT_EQ(root.getScrollOffset(), root.scrollLimit());
    // The arrow bands hold no item; auto-scroll from the top band on the timer.
    EXPECT_EQ(root.itemAt({10, 5}), -1);
    root.mouseMove(MouseEvent({10, 5}, {}, &root, &root, 0, {10, 5}, 0, 1, false));
    EXPECT_TRUE(root.isTimerActive());
    const int before = root.getScrollOffset();
    root.timerCallback();
    EXPECT_EQ(root.getScrollOffset(), before - 8);
    root.dismiss(0);

    // A visible item named at opening: scrolled to the middle, with the first limit 28 smaller.
    PopupMenuWindow& last = open(items(100), {0, 300, 100, 10}, 100);
    EXPECT_EQ(last.getHighlightedIndex(), 99);
    EXPECT_EQ(last.getScrollOffset(), 100 * 24 + 8 - last.getHeight());
    EXPECT_EQ(last.scrollLimit() - last.getScrollOffset(), 28);
    // Down at the end wraps to the top and scrolls it into view.
    last.keyPressed(KeyPress(KeyPress::downKey));
    EXPECT_EQ(last.getHighlightedIndex(), 0);
    EXPECT_EQ(last.getScrollOffset(), 4);
}

TEST_F(MenuWindowTest, SubMenusOverlapAndFlip) {
    PopupMenu menu = items(3);
    menu.addSubMenu("More", items(5, 10));
    struct Case {
        const char* name;
        int targetX;
        bool toTheRight;
    };
    for (const Case& c : {Case{"room on the right", 100, true}, Case{"at the right edge", 880, false}}) {
        SCOPED_TRACE(c.name);
        PopupMenuWindow& root = open(menu, {c.targetX, 100, 10, 10});
        root.setHighlighted(3, true);
        PopupMenuWindow* child = root.getChildWindow();
        ASSERT_NE(child, nullptr);
        const Rectangle<int> parent = root.getScreenBounds(), sub = child->getScreenBounds();
        if (c.toTheRight)
            EXPECT_EQ(sub.x, parent.getRight() - 2);
        else
            EXPECT_EQ(sub.getRight(), parent.x + 2);
        // Its first item lines up with the parent's item.
        EXPECT_EQ(sub.y + 4, parent.y + root.visibleRectOf(3).y);
        EXPECT_EQ(child->getPeer()->getOwnerComponent(), &host);
        root.dismiss(0);
    }
}

TEST_F(MenuWindowTest, AtScaleOneAndAHalf) {
    PopupMenuWindow& root = open(items(4), {100, 100, 10, 10}, 0, 1.5f);
    EXPECT_EQ(root.getMenuScale(), 1.5f);
    EXPECT_EQ(root.getHeight(), int(std::ceil(1.5 * (4 * 24 + 8))));
    // A point in screen pixels is a third less in menu units.
    EXPECT_EQ(root.itemAt({10, 4 + 24 + 1}), 1);
    root.mouseMove(MouseEvent({15, 1.5f * (4 + 24 + 1)}, {}, &root, &root, 0, {15, 44}, 0, 1, false));
    EXPECT_EQ(root.getHighlightedIndex(), 1);
}

TEST_F(MenuWindowTest, TheHeadingTriangleAndTheDelay) {
    PopupMenu menu;
    menu.addSubMenu("First", items(3, 10));
    menu.addItem(2, "Plain");
    menu.addSubMenu("Second", items(3, 20));
    PopupMenuWindow& root = open(menu, {100, 100, 10, 10});
    const Point<int> origin = root.getScreenBounds().getPosition();
    const auto move = [&](float x, float y) {
        root.mouseMove(MouseEvent({x, y}, {}, &root, &root, 0, {x, y}, 0, 1, false));
    };
    move(20, 4 + 12);  // rests on "First": opens at once (no other sub-menu open)
    ASSERT_EQ(root.getOpenSubMenuIndex(), 0);
    const Rectangle<int> child = root.getChildWindow()->getScreenBounds();
    // The triangle toward the child's near (left) edge, 4 longer at each end.
    const Point<float> from{float(origin.x + 20), float(origin.y + 16)};
    EXPECT_TRUE(root.headingForSubMenu(from, {float(child.x - 2), float(child.y + 20)}));
    EXPECT_TRUE(root.headingForSubMenu(from, {float(child.x), float(child.y - 4)}));
    EXPECT_FALSE(root.headingForSubMenu(from, {float(child.x - 2), float(child.y - 30)}));

    // Heading across "Plain" toward the child: the change waits, the sub-menu stays.
    move(root.getWidth() - 3.0f, 4 + 24 + 12);
    EXPECT_EQ(root.getOpenSubMenuIndex(), 0);
    EXPECT_EQ(root.getHighlightedIndex(), 0);
    now += 249;
    root.timerCallback();
    EXPECT_EQ(root.getOpenSubMenuIndex(), 0);
    now += 1;  // 250 ms: the waiting change applies
    root.timerCallback();
    EXPECT_EQ(root.getHighlightedIndex(), 1);
    EXPECT_EQ(root.getOpenSubMenuIndex(), -1);

    // Off the items while a sub-menu is open: kept, then after 250 ms the change is dropped.
    move(20, 4 + 48 + 12);
    ASSERT_EQ(root.getOpenSubMenuIndex(), 2);
    move(20, 2);  // the top border
    now += 300;
    root.timerCallback();
    EXPECT_EQ(root.getHighlightedIndex(), 2);
    EXPECT_EQ(root.getOpenSubMenuIndex(), 2);
    EXPECT_FALSE(root.isTimerActive());
}

TEST_F(MenuWindowTest, KeysByLevel) {
    PopupMenu sub = items(2, 20);
    PopupMenu menu;
    menu.addItem(1, "one", false);
    menu.addSubMenu("sub", sub);
    menu.addItem(3, "three");
    PopupMenuWindow& root = open(menu, {100, 100, 10, 10});
    root.keyPressed(KeyPress(KeyPress::downKey));
    EXPECT_EQ(root.getHighlightedIndex(), 1);  // the disabled first item is skipped
    EXPECT_TRUE(root.keyPressed(KeyPress(KeyPress::rightKey)));
    ASSERT_NE(root.getChildWindow(), nullptr);
    EXPECT_EQ(root.getChildWindow()->getHighlightedIndex(), 0);
    root.keyPressed(KeyPress(KeyPress::downKey));  // acts on the deepest level
    EXPECT_EQ(root.getChildWindow()->getHighlightedIndex(), 1);
    root.keyPressed(KeyPress(KeyPress::leftKey));
    EXPECT_EQ(root.getChildWindow(), nullptr);
    root.keyPressed(KeyPress(KeyPress::rightKey));
    root.keyPressed(KeyPress(KeyPress::escapeKey));  // closes the sub-menu only
    EXPECT_EQ(root.getChildWindow(), nullptr);
    EXPECT_EQ(PopupMenu::getNumActiveMenus(), 1);
    EXPECT_TRUE(root.keyPressed(KeyPress('Q')));  // every key is taken
    root.keyPressed(KeyPress(KeyPress::escapeKey));
    EXPECT_EQ(PopupMenu::getNumActiveMenus(), 0);
    drainMessages();
    EXPECT_EQ(results, std::vector<int>{0});

    // All disabled: Up and Down find nothing, Return does nothing, Escape gives 0.
    PopupMenu none;
    none.addItem(1, "a", false);
    none.addItem(2, "b", false);
    PopupMenuWindow& dead = open(none, {100, 100, 10, 10});
    dead.keyPressed(KeyPress(KeyPress::downKey));
    EXPECT_FALSE(dead.isSelectable(dead.getHighlightedIndex()));
    dead.keyPressed(KeyPress(KeyPress::returnKey));
    EXPECT_EQ(PopupMenu::getNumActiveMenus(), 1);
    dead.keyPressed(KeyPress(KeyPress::escapeKey));
    drainMessages();
    EXPECT_EQ(results, (std::vector<int>{0, 0}));
}

TEST_F(MenuWindowTest, TheCallbackBeforeTheActionAndDismissingAll) {
    std::vector<std::string> order;
    PopupMenu menu;
    menu.addItem("Act",
                 [&] { order.push_back("action, menus open: " + std::to_string(PopupMenu::getNumActiveMenus())); });
    PopupMenu::Options o;
    o.targetArea = {100, 100, 10, 10};
    menu.showMenuAsync(o, [&](int r) { order.push_back("callback " + std::to_string(r)); });
    PopupMenuWindow& root = *PopupMenuWindow::activeRoots().back();
    root.triggerItem(0);
    EXPECT_EQ(order, (std::vector<std::string>{"callback 0", "action, menus open: 0"}));

    std::vector<int> seen;
    for (int tag : {1, 2})
        items(2).showMenuAsync(o, [&seen, tag](int r) { seen.push_back(tag * 10 + r); });
    EXPECT_EQ(PopupMenu::getNumActiveMenus(), 2);
    EXPECT_TRUE(PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ(seen, (std::vector<int>{10, 20}));
    EXPECT_FALSE(PopupMenu::dismissAllActiveMenus());
}

TEST_F(MenuWindowTest, OwnersThatGo) {
    // No window at all: the callback at once with 0.
    {
        std::vector<int> got;
        host.removeFromDesktop();
        items(2).showMenuAsync(PopupMenu::Options(), [&](int r) { got.push_back(r); });
        EXPECT_EQ(got, std::vector<int>{0});
        host.addToDesktop(0);
    }
    // A destroyed owner: the menu closes, its callback never runs.
    auto owner = std::make_unique<Host>(400, 300);
    owner->getPeer()->setScreenPosition({600, 0});
    bool called = false;
    PopupMenu::Options o;
    o.targetComponent = owner.get();
    items(2).showMenuAsync(o, [&](int) { called = true; });
    EXPECT_EQ(PopupMenu::getNumActiveMenus(), 1);
    owner.reset();
    drainMessages();
    EXPECT_EQ(PopupMenu::getNumActiveMenus(), 0);
    EXPECT_FALSE(called);

    // An item whose action deletes the owner and opens another menu.
    auto* doomed = new Host(300, 200);
    std::vector<std::string> events;
    PopupMenu menu;
    menu.addItem("Close and open", [&] {
        delete doomed;
        PopupMenu next = items(1, 7);
        PopupMenu::Options at;
        at.targetArea = {10, 10, 1, 1};
        next.showMenuAsync(at, [&](int r) { events.push_back("second " + std::to_string(r)); });
    });
    PopupMenu::Options first;
    first.targetComponent = doomed;
    menu.showMenuAsync(first, [&](int r) { events.push_back("first " + std::to_string(r)); });
    PopupMenuWindow::activeRoots().back()->triggerItem(0);
    drainMessages();  // ASan: the first root goes after its owner without touching it
    EXPECT_EQ(events, std::vector<std::string>{"first 0"});
    ASSERT_EQ(PopupMenu::getNumActiveMenus(), 1);
    PopupMenuWindow::activeRoots().back()->triggerItem(0);
    EXPECT_EQ(events, (std::vector<std::string>{"first 0", "second 7"}));
}

TEST_F(MenuWindowTest, ManyAndLongItems) {
    PopupMenu many = items(100000);
    PopupMenuWindow& root = open(many, {100, 100, 10, 10});
    EXPECT_TRUE(root.needsScrolling());
    // Up from nothing: the last item, its bottom on the lower arrow band; then up without scrolling.
    root.keyPressed(KeyPress(KeyPress::upKey));
    EXPECT_EQ(root.getHighlightedIndex(), 99999);
    EXPECT_EQ(root.visibleRectOf(99999).getBottom(), root.getHeight() - 14);
    const int offset = root.getScrollOffset();
    for (int i = 0; i < 4; ++i)
        root.keyPressed(KeyPress(KeyPress::upKey));
    EXPECT_EQ(root.getHighlightedIndex(), 99995);
    EXPECT_EQ(root.getScrollOffset(), offset);
    root.dismiss(0);
    PopupMenu wide;
    wide.addItem(1, String::repeatedString("w", 10000));
    PopupMenuWindow& longOne = open(wide, {100, 100, 10, 10});
    EXPECT_EQ(longOne.getScreenBounds().x, 0);  // as wide as the screen
    EXPECT_EQ(longOne.getWidth(), 1000);
    EXPECT_EQ(longOne.getItemRects()[0].width, 1000);
    longOne.dismiss(0);
    PopupMenu nothing;
    PopupMenuWindow& empty = open(nothing, {100, 100, 10, 10});
    EXPECT_EQ(empty.getContentHeight(), 0);
    empty.keyPressed(KeyPress(KeyPress::returnKey));
    empty.keyPressed(KeyPress(KeyPress::escapeKey));
    drainMessages();
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0}));
}
