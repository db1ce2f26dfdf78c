// The combo box: item ids (zero, repeats, addItemList), its notification types and repeats, the
// free text, listeners that destroy it, keys that skip disabled choices, the popup's item
// heights, ticks and no-choices entry, which clicks open it, and the wheel.
#include <gtest/gtest.h>

#include "framework/gui/KeyPress.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/menus/PopupMenuWindow.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace morvel;
using namespace widgettest;
using guitest::drainMessages;
using guitest::RecordingPlatform;

namespace {

struct Counter : ComboBox::Listener {
    void comboBoxSelectionChanged(ComboBox& box) override {
        seen.push_back(box.getSelectedId());
        if (deleteBox)
            delete &box;
    }
    std::vector<int> seen;
    bool deleteBox = false;
};

class ComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override { PopupMenuWindow::setScreenAreaOverride(Rectangle<int>{0, 0, 1000, 800}); }
    void TearDown() override {
        PopupMenu::dismissAllActiveMenus();
        drainMessages();
        PopupMenuWindow::setScreenAreaOverride(std::nullopt);
    }
    // A box of five choices (ids 1 to 5) in the host, listened to.
    ComboBox* make(int height = 24) {
        auto* box = new ComboBox("box");
        box->addItemList({"One", "Two", "Three", "Four", "Five"}, 1);
        box->setBounds(20, 20, 150, height);
        box->addListener(&counter);
        host.addAndMakeVisible(box);
        return box;
    }
    static PopupMenuWindow* openMenu() {
        return PopupMenuWindow::activeRoots().empty() ? nullptr : PopupMenuWindow::activeRoots().back();
    }

    RecordingPlatform platform;
    Host host{600, 400};
    Counter counter;
};

}  // namespace

TEST_F(ComboBoxTest, ItemIds) {
    ComboBox box;
    box.addItem("zero", 0);
    box.addItem("a", 5);
    box.addItem("again", 5);
    box.addItemList({"first", "skipped", "third"}, -1);  // ids -1, (0), 1
    box.addSeparator();
    box.addSectionHeading("");
    box.addSectionHeading("Heading");
    EXPECT_EQ(box.getNumItems(), 3);
    const struct {
        int index;
        const char* text;
        int id;
    } rows[] = {{0, "a", 5}, {1, "first", -1}, {2, "third", 1}, {3, "", 0}, {-1, "", 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(box.getItemText(r.index), r.text);
        EXPECT_EQ(box.getItemId(r.index), r.id);
    }
    EXPECT_EQ(box.indexOfItemId(1), 2);
    EXPECT_EQ(box.indexOfItemId(0), -1);
    EXPECT_EQ(box.getItems().getItems().size(), 5u);  // the separator and the heading too
    box.setItemEnabled(1, false);
    EXPECT_FALSE(box.isItemEnabled(1));
    EXPECT_TRUE(box.isItemEnabled(5));
    EXPECT_FALSE(box.isItemEnabled(42));
    box.setSelectedId(5, noNotification);
    box.changeItemText(5, "renamed");
    EXPECT_EQ(box.getText(), "renamed");
    // An id with no choice selects nothing, and the text says so.
    box.setSelectedId(42, noNotification);
    EXPECT_EQ(box.getSelectedId(), 42);
    EXPECT_EQ(box.getSelectedItemIndex(), -1);
    EXPECT_EQ(box.getText(), "");
    box.setSelectedItemIndex(99, noNotification);
    EXPECT_EQ(box.getSelectedId(), 0);
    // Cleared, every id is free again and the indexes start over.
    box.clear(noNotification);
    box.addItem("back", 1);
    EXPECT_EQ(box.getNumItems(), 1);
    EXPECT_EQ(box.indexOfItemId(1), 0);
    EXPECT_EQ(box.indexOfItemId(5), -1);
    EXPECT_EQ(box.getItemText(0), "back");
}

TEST_F(ComboBoxTest, NotificationTypesAndRepeats) {
    const struct {
        NotificationType type;
        std::size_t atOnce, later;
    } cases[] = {{noNotification, 0, 0}, {notifyNow, 1, 1}, {notifyAsync, 0, 1}, {NotificationType(2), 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        ComboBox* box = make();
        int onChange = 0;
        box->onChange = [&] {
            EXPECT_EQ(counter.seen.size(), onChange + 1u);  // after the listeners
            ++onChange;
        };
        counter.seen.clear();
        box->setSelectedId(3, c.type);
        EXPECT_EQ(box->getText(), "Three");
        EXPECT_EQ(counter.seen.size(), c.atOnce);
        drainMessages();
        EXPECT_EQ(counter.seen.size(), c.later);
        box->setSelectedId(3, c.type);  // the same id again: nobody hears
        drainMessages();
        EXPECT_EQ(counter.seen.size(), c.later);
        EXPECT_EQ(onChange, int(c.later));
        delete box;
    }
    // An asynchronous change to a box deleted first is dropped.
    ComboBox* box = make();
    counter.seen.clear();
    box->setSelectedId(2, notifyAsync);
    delete box;
    drainMessages();
    EXPECT_TRUE(counter.seen.empty());
}

TEST_F(ComboBoxTest, TheSharedValueAndFreeText) {
    ComboBox* box = make();
    counter.seen.clear();
    box->getSelectedIdAsValue().setValue(Var(4));  // from outside: heard at once
    EXPECT_EQ(counter.seen, std::vector<int>{4});
    EXPECT_EQ(box->getText(), "Four");
    box->setText("Two", notifyNow);  // a choice's exact text selects it
    EXPECT_EQ(box->getSelectedId(), 2);
    box->setText("two", notifyNow);  // any other text shows, with id 0
    EXPECT_EQ(box->getSelectedId(), 0);
    EXPECT_EQ(box->getText(), "two");
    box->setText("elsewhere", notifyNow);  // reported again although the id stayed 0
    EXPECT_EQ(counter.seen, (std::vector<int>{4, 2, 0, 0}));
    // Editable: clear keeps the id and the text; otherwise clear empties both.
    box->setEditableText(true);
    EXPECT_TRUE(box->isTextEditable());
    box->setSelectedId(1, noNotification);
    box->clear(noNotification);
    EXPECT_EQ(box->getSelectedId(), 1);
    EXPECT_EQ(box->getText(), "One");
    box->setEditableText(false);
    box->clear(noNotification);
    EXPECT_EQ(box->getSelectedId(), 0);
    EXPECT_EQ(box->getText(), "");
    delete box;
}

TEST_F(ComboBoxTest, AListenerThatDestroysTheBox) {
    ComboBox* box = make();
    Counter second;
    box->addListener(&second);
    bool onChange = false;
    box->onChange = [&] { onChange = true; };
    counter.deleteBox = true;
    box->setSelectedId(2, notifyNow);  // ASan: nothing touches the box after the first listener
    EXPECT_EQ(counter.seen, std::vector<int>{2});
    EXPECT_TRUE(second.seen.empty());
    EXPECT_FALSE(onChange);
    EXPECT_EQ(host.getNumChildComponents(), 0);
}

TEST_F(ComboBoxTest, KeysSkipDisabledChoices) {
    ComboBox* box = make();
    box->setItemEnabled(2, false);
    box->setItemEnabled(3, false);
    box->setItemEnabled(5, false);
    const struct {
        int from;
        int key;
        int to;
    } rows[] = {
        {0, KeyPress::downKey, 1},  {1, KeyPress::downKey, 4},
        {1, KeyPress::rightKey, 4}, {4, KeyPress::downKey, 4},  // only disabled choices follow
        {4, KeyPress::upKey, 1},    {4, KeyPress::leftKey, 1},
        {1, KeyPress::upKey, 1},    {0, KeyPress::upKey, 0},  // nothing selected
        {42, KeyPress::downKey, 1},                           // an id without a choice counts as nothing
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.from) + " " + std::to_string(r.key));
        box->setSelectedId(r.from, noNotification);
        EXPECT_TRUE(box->keyPressed(KeyPress(r.key)));
        EXPECT_EQ(box->getSelectedId(), r.to);
    }
    EXPECT_FALSE(box->keyPressed(KeyPress('a')));
    EXPECT_FALSE(box->isPopupActive());
    EXPECT_TRUE(box->keyPressed(KeyPress(KeyPress::returnKey)));
    EXPECT_TRUE(box->isPopupActive());
    delete box;
    // The box gone, its open menu's result goes nowhere.
    ASSERT_NE(openMenu(), nullptr);
    openMenu()->triggerItem(0);
    EXPECT_EQ(PopupMenu::getNumActiveMenus(), 0);
}

TEST_F(ComboBoxTest, ThePopup) {
    for (const auto& [height, itemHeight] : {std::pair{20, 22}, std::pair{30, 28}, std::pair{24, 22}}) {
        SCOPED_TRACE(height);
        ComboBox* box = make(height);
        box->setSelectedId(4, noNotification);
        box->showPopup();
        PopupMenuWindow* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getItemRects()[0].height, itemHeight);
        EXPECT_GE(menu->getWidth(), 150);                                          // at least the box's width
        EXPECT_EQ(menu->getScreenBounds().y, box->getScreenBounds().getBottom());  // under the box
        EXPECT_EQ(menu->getHighlightedIndex(), 3);
        EXPECT_FALSE(menu->getItemRects().empty());
        counter.seen.clear();
        menu->triggerItem(1);
        EXPECT_EQ(counter.seen, std::vector<int>{2});
        EXPECT_FALSE(box->isPopupActive());
        delete box;
    }
    // Ticks: the current choice only; only headings: the disabled no-choices entry after them.
    ComboBox headed;
    headed.setBounds(0, 0, 100, 24);
    host.addAndMakeVisible(headed);
    headed.addSectionHeading("Nothing here");
    headed.setTextWhenNoChoicesAvailable("(none)");
    headed.showPopup();
    ASSERT_NE(openMenu(), nullptr);
    EXPECT_EQ(openMenu()->getItemRects().size(), 2u);
    EXPECT_FALSE(openMenu()->isSelectable(1));
    openMenu()->keyPressed(KeyPress(KeyPress::escapeKey));
    EXPECT_FALSE(headed.isPopupActive());
    EXPECT_EQ(headed.getSelectedId(), 0);  // a dismissal leaves the selection
}

TEST_F(ComboBoxTest, WhichClicksOpenIt) {
    ComboBox* box = make();
    const struct {
        const char* name;
        MouseButton button;
        Modifiers mods;
        bool opens;
    } clicks[] = {
        {"left", MouseButton::left, {}, true},
        {"right", MouseButton::right, {}, false},
        {"Super and left", MouseButton::left, superKey(), false},
        {"Ctrl (Command) and left", MouseButton::left, ctrlKey(), true},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        host.press(30, 30, c.button, c.mods);
        host.release(30, 30, c.button, c.mods);
        EXPECT_EQ(box->isPopupActive(), c.opens);
        PopupMenu::dismissAllActiveMenus();
    }
    box->setEnabled(false);
    host.press(30, 30);
    EXPECT_FALSE(box->isPopupActive());
    delete box;
}

TEST_F(ComboBoxTest, TheWheel) {
    ComboBox* box = make();
    box->setItemEnabled(2, false);
    host.peer().onWheelAt(30, 30, 0, -50, false, {});
    EXPECT_EQ(box->getSelectedId(), 0);  // off unless enabled
    box->setScrollWheelEnabled(true);
    const struct {
        float delta;
        int to;
    } steps[] = {{-50, 1}, {-50, 2}, {50, 1}, {50, 1}, {-50, 2}, {-50, 3}, {-50, 4}, {-50, 5}, {-50, 5}};
    for (const auto& s : steps) {
        host.peer().onWheelAt(30, 30, 0, s.delta, false, {});
        EXPECT_EQ(box->getSelectedId(), s.to);  // disabled choices too
    }
    delete box;
}
