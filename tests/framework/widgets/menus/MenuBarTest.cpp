// The menu bar model and the bar's state on a test model: invokeItem's table, findItemWithID
// depth first, a listener removed while the listeners are told, key equivalents and the bar's
// key texts as tables, tags rising across refills, performItem refusing what cannot run, the
// window menu matched exactly, the application menu's items and keys, and the in-window bar:
// Left and Right between open menus with one activation, and a stale choice after a rebuild.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/widgets/menus/MenuBarComponent.h"
#include "framework/widgets/menus/MenuBarModel.h"
#include "framework/widgets/menus/NativeMenuBar.h"
#include "framework/widgets/menus/PopupMenuWindow.h"
#include "framework/widgets/text/TextEditor.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace morvel;
using namespace widgettest;
using guitest::drainMessages;
using Log = std::vector<std::string>;

namespace {

// File: Open (1, "cmd + O"), a separator, Disabled (2), Recent > Last (3), Shift-K (4,
// "cmd + shift + K"); Edit: a header, Copy (5, "cmd + C"); then any further names, empty.
struct TestModel : MenuBarModel {
    // Returns a copy of the current names, so a test changes the menus by assigning to the field
    // and then asking for a rebuild.
    std::vector<String> getMenuBarNames() override { return names; }
    // Logs each call, which lets a test see when and in what order menus are filled. The items
    // depend on the index alone: a renamed first menu still gets the File items, and an index of 2
    // or more gives an empty menu.
    PopupMenu getMenuForIndex(int index, const String& name) override {
        log.push_back("menu " + std::to_string(index) + " " + name.toStdString());
        PopupMenu menu;
        if (index == 0) {
            PopupMenu recent;
            recent.addItem(3, "Last");
            addWithKey(menu, 1, "Open", "cmd + O");
            menu.addSeparator();
            menu.addItem(2, "Disabled", false);
            menu.addSubMenu("Recent", recent);
            addWithKey(menu, 4, "Shift-K", "cmd + shift + K");
        } else if (index == 1) {
            menu.addSectionHeader("Clipboard");
            addWithKey(menu, 5, "Copy", "cmd + C");
        }
        return menu;
    }
    // Builds the item by hand because the key text is a field of the item. The text goes in as
    // written; parsing it is left to the code under test.
    static void addWithKey(PopupMenu& menu, int id, const char* text, const char* key) {
        PopupMenu::Item item;
        item.id = id;
        item.text = text;
        item.shortcutText = key;
        menu.addItem(std::move(item));
    }
    // The index counts the model's own menus, so File is 0 here, while the in-window bar puts the
    // application menu at 0 and File at 1.
    void menuItemSelected(int id, int index) override {
        log.push_back("selected " + std::to_string(id) + " in " + std::to_string(index));
    }
    void menuBarActivated(bool active) override { log.push_back(active ? "active" : "inactive"); }
    // Hands over the log and leaves it empty, so each expectation sees only the calls made since
    // the previous take.
    Log take() { return std::exchange(log, {}); }

    std::vector<String> names{"File", "Edit", "Window"};
    Log log;
};

// Several recorders can share one log, which then shows the order of calls between listeners. The
// log is held by reference and must outlive the recorder. The fixture's model outlives recorders
// local to a test, so a test removes the ones still registered before it ends.
struct Recorder : MenuBarModel::Listener {
    Recorder(Log& log, std::string tag) : log(log), tag(std::move(tag)) {}
    void menuBarItemsChanged(MenuBarModel* model) override {
        log.push_back(tag + " changed");
        // Runs after the entry is logged, so a listener that removes itself here still appears in
        // the log for that round.
        if (onChange)
            onChange(model);
    }
    void menuItemInvoked(MenuBarModel*, int id, int index) override {
        log.push_back(tag + " invoked " + std::to_string(id) + " in " + std::to_string(index));
    }
    Log& log;
    std::string tag;
    std::function<void(MenuBarModel*)> onChange;
};

class MenuBarTest : public ::testing::Test {
public:
    // The menu bar's model and the key handler are static state that would carry over into the
    // next test. They are reset in the destructor's body because the members, the model among
    // them, are still alive at that point.
    ~MenuBarTest() override {
        PopupMenu::dismissAllActiveMenus();
        NativeMenuBar::setModel(nullptr);
        ComponentPeer::setUnhandledKeyHandler({});
    }
    // Setting a model leaves messages pending. They are delivered here and the calls they caused
    // are thrown away, so a test starts with the menus filled and an empty log.
    void install(NativeAppMenuOptions options = {}) {
        NativeMenuBar::setModel(&model, std::move(options));
        drainMessages();
        model.take();
    }

    // Declared before the model, so it is created first and destroyed last.
    guitest::RecordingPlatform platform;
    TestModel model;
};

}  // namespace

TEST_F(MenuBarTest, InvokeItemRunsTheActionOrTheModelAndTellsTheListeners) {
    Log log;
    Recorder listener(log, "l");
    model.addListener(&listener);
    model.addListener(&listener);  // once only
    int actions = 0;
    // Builds one item per case. All the actions bump the same counter, which the loop sets back to
    // 0 before each case.
    const auto item = [&](int id, bool action, bool enabled = true, bool separator = false, bool header = false) {
        PopupMenu::Item i;
        i.id = id;
        if (action)
            i.action = [&actions] { ++actions; };
        i.isEnabled = enabled;
        i.isSeparator = separator;
        i.isSectionHeader = header;
        return i;
    };
    // An action takes the place of the model's menuItemSelected, even when the item also has an
    // id, but the listener hears of both kinds. An item that cannot run, or has neither id nor
    // action, reaches nobody. The 2 in the texts is the menu index given to invokeItem, passed
    // through unchanged.
    const struct {
        const char* name;
        PopupMenu::Item item;
        int actions;
        Log log;
        Log modelLog;
    } cases[] = {
        {"an id", item(7, false), 0, {"l invoked 7 in 2"}, {"selected 7 in 2"}},
        {"an action with id 0", item(0, true), 1, {"l invoked 0 in 2"}, {}},
        {"an action and an id", item(8, true), 1, {"l invoked 8 in 2"}, {}},
        {"neither", item(0, false), 0, {}, {}},
        {"disabled", item(9, true, false), 0, {}, {}},
        {"a separator", item(9, false, true, true), 0, {}, {}},
        {"a header", item(9, false, true, false, true), 0, {}, {}},
    };
    for (const auto& c : cases) {
        actions = 0;
        log.clear();
        model.take();
        model.invokeItem(c.item, 2);
        EXPECT_EQ(actions, c.actions) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
        EXPECT_EQ(model.take(), c.modelLog) << c.name;
    }
    model.removeListener(&listener);
}

TEST_F(MenuBarTest, FindItemWithIdSearchesSubMenusFirst) {
    PopupMenu inner;
    inner.addItem(4, "Inner four");
    PopupMenu menu;
    menu.addSectionHeader("Header");
    // The header is given id 3 by hand and stands before the real Three, so a search that did not
    // pass over headers would return it.
    menu.getItems().back().id = 3;
    menu.addSubMenu("Sub", inner, true, false, 4);
    menu.addItem(4, "Outer four");
    menu.addItem(3, "Three");
    // Both levels hold an item with id 4. A search that finished the outer level before going down
    // would return Outer four.
    const PopupMenu::Item* four = MenuBarModel::findItemWithID(menu, 4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->text, String("Inner four"));
    const PopupMenu::Item* three = MenuBarModel::findItemWithID(menu, 3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->text, String("Three")) << "a header is never the answer";
    // The id 0 finds nothing, just like an id that no item carries.
    EXPECT_EQ(MenuBarModel::findItemWithID(menu, 0), nullptr);
    EXPECT_EQ(MenuBarModel::findItemWithID(menu, 99), nullptr);
}

TEST_F(MenuBarTest, AListenerRemovedDuringTheUpdateIsNotCalled) {
    Log log;
    Recorder a(log, "a"), b(log, "b"), c(log, "c");
    for (Recorder* r : {&a, &b, &c})
        model.addListener(r);
    // The first listener removes the second while the model is still going through its listeners.
    // The second must be passed over and the third still reached.
    a.onChange = [&](MenuBarModel* m) { m->removeListener(&b); };
    model.handleAsyncUpdate();
    EXPECT_EQ(log, (Log{"a changed", "c changed"}));
    // Removing itself skips nobody.
    log.clear();
    // Adding b again puts it at the end, so the order is now a, c, b. When a removes itself, c
    // moves into its place and must still be called.
    model.addListener(&b);
    a.onChange = [&](MenuBarModel* m) { m->removeListener(&a); };
    model.handleAsyncUpdate();
    EXPECT_EQ(log, (Log{"a changed", "c changed", "b changed"}));
    // Coalesced: many announcements, one call each.
    log.clear();
    model.menuItemsChanged();
    model.menuItemsChanged();
    drainMessages();
    EXPECT_EQ(log, (Log{"c changed", "b changed"}));
    // The first recorder has already removed itself, so only these two are left to take off before
    // they are destroyed.
    model.removeListener(&b);
    model.removeListener(&c);
}

// Needs no fixture, since the functions are static and work without a model. Each row gives the
// description, the equivalent expected from it (text, then command, shift, option, control) and
// the bar's text. Command is shown as Ctrl and control as Super. Letters come out in lower case,
// with Shift kept as a flag. An unknown key name gives a wholly empty equivalent: "cmd + banana"
// loses its command flag too.
TEST(MenuBarKeys, KeyEquivalentsAndTheBarsTexts) {
    const struct {
        const char* description;
        std::string text;
        bool command, shift, option, control;
        const char* shown;
    } cases[] = {
        {"cmd + shift + K", "k", true, true, false, false, "Ctrl+Shift+K"},
        {"F5", "\xef\x9c\x88", false, false, false, false, "F5"},  // U+F708
        {"alt + F5", "\xef\x9c\x88", false, false, true, false, "Alt+F5"},
        {"ctrl + S", "s", false, false, false, true, "Super+S"},
        {"cmd + Q", "q", true, false, false, false, "Ctrl+Q"},
        {"cmd + ,", ",", true, false, false, false, "Ctrl+,"},
        {"cmd + page up", "\xef\x9c\xac", true, false, false, false, "Ctrl+Page Up"},  // U+F72C
        {"left", "\xef\x9c\x82", false, false, false, false, "Left"},
        {"return", "\r", false, false, false, false, "Return"},
        {"cmd + banana", "", false, false, false, false, "cmd + banana"},  // shown as written
        {"", "", false, false, false, false, ""},
    };
    for (const auto& c : cases) {
        const KeyEquivalent k = NativeMenuBar::keyEquivalentFor(String(c.description));
        EXPECT_EQ(k, (KeyEquivalent{c.text, c.command, c.shift, c.option, c.control})) << c.description;
        EXPECT_EQ(NativeMenuBar::keyTextFor(c.description), String(c.shown)) << c.description;
    }
    // From key presses: Shortcut alone counts as Command; a key without a character has none.
    EXPECT_EQ(NativeMenuBar::keyEquivalentFor(KeyPress('x', ModifierKeys::shortcutModifier)),
              (KeyEquivalent{"x", true, false, false, false}));
    // The code 0x10400 lies above 0xFFFF. The whole equivalent comes back empty, the Shift flag
    // included.
    EXPECT_EQ(NativeMenuBar::keyEquivalentFor(KeyPress(0x10400, ModifierKeys::shiftModifier)), KeyEquivalent{});
    // Function keys run on from F1 at U+F704, so F24 is U+F704 + 23 = U+F71B, which is EF 9C 9B in
    // UTF-8.
    EXPECT_EQ(NativeMenuBar::keyEquivalentFor(KeyPress(KeyPress::F1Key + 23)).text, "\xef\x9c\x9b");  // F24
}

TEST_F(MenuBarTest, TagsRiseAndPerformItemRefusesWhatCannotRun) {
    // Tags rise through the whole process, so the checks count from the value found here and hold
    // whichever tests ran earlier.
    const std::int64_t before = NativeMenuBar::getNextTag();
    install();
    EXPECT_EQ(NativeMenuBar::getInstalledMenuTitles(), model.names);
    // Open, Disabled, Last, Shift-K and Copy took ten tags (setModel rebuilds twice); the first
    // is 1 in a fresh process.
    const std::vector<NativeMenuBar::MenuEntry> file = NativeMenuBar::refillTopMenu(0);
    ASSERT_EQ(file.size(), 5u);
    EXPECT_EQ(file[0].tag, before + 10);
    EXPECT_EQ(file[2].tag, before + 11);
    EXPECT_EQ(file[3].subMenu.at(0).tag, before + 12);
    EXPECT_EQ(file[4].tag, before + 13);
    EXPECT_EQ(file[1].tag, 0);
    EXPECT_EQ(file[3].tag, 0);
    EXPECT_EQ(NativeMenuBar::refillTopMenu(0)[0].tag, before + 14) << "never reused";

    const std::vector<NativeMenuBar::InstalledItem> items = NativeMenuBar::getInstalledItems(0);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].title, String("Open"));
    EXPECT_EQ(items[0].keyEquivalent, String("o"));
    EXPECT_TRUE(items[0].command);
    EXPECT_TRUE(items[1].separator);
    EXPECT_FALSE(items[2].enabled);
    EXPECT_TRUE(items[3].hasSubmenu);
    EXPECT_TRUE(items[4].shift);
    EXPECT_EQ(NativeMenuBar::getInstalledItems(1).at(0).enabled, false);  // the header

    model.take();
    // The refusals in order: a separator, a disabled item, a submenu's own entry, an item past the
    // end, a menu past the end, a negative menu, a header, and the empty Window menu. Open and
    // Copy are the two that run. Menu numbers are the model's, with File at 0.
    const struct {
        int menu, item;
        bool result;
    } cases[] = {{0, 1, false},  {0, 2, false}, {0, 3, false}, {0, 9, false}, {7, 0, false},
                 {-1, 0, false}, {1, 0, false}, {2, 0, false}, {0, 0, true},  {1, 1, true}};
    for (const auto& c : cases)
        EXPECT_EQ(NativeMenuBar::performItem(c.menu, c.item), c.result) << c.menu << " " << c.item;
    Log selected;
    // Only the selections are compared; lines logged by filling menus are left out, as their
    // number is not the point here.
    for (const std::string& line : model.take())
        if (line.rfind("selected", 0) == 0)
            selected.push_back(line);
    EXPECT_EQ(selected, (Log{"selected 1 in 0", "selected 5 in 1"}));
}

TEST_F(MenuBarTest, TheWindowMenuIsMatchedExactlyAndEmptyMenusStayConsistent) {
    install();
    EXPECT_EQ(NativeMenuBar::getWindowsMenuIndex(), 2);
    // The lower-case "window" does not count as the window menu, so the index becomes -1.
    model.names = {"File", "window"};
    NativeMenuBar::rebuildNow();
    EXPECT_EQ(NativeMenuBar::getWindowsMenuIndex(), -1);
    // The model fills any index past 1 with nothing, so the third menu has a title but no item 0
    // to perform.
    model.names = {"File", "Edit", "Empty"};
    NativeMenuBar::rebuildNow();
    EXPECT_TRUE(NativeMenuBar::getInstalledItems(2).empty());
    EXPECT_FALSE(NativeMenuBar::performItem(2, 0));
    model.names = {};
    NativeMenuBar::rebuildNow();
    EXPECT_TRUE(NativeMenuBar::getInstalledMenuTitles().empty());
    EXPECT_FALSE(NativeMenuBar::performItem(0, 0));
    NativeMenuBar::setModel(nullptr);
    EXPECT_TRUE(NativeMenuBar::getInstalledMenuTitles().empty());
    EXPECT_TRUE(NativeMenuBar::getInstalledItems(0).empty());
}

TEST_F(MenuBarTest, TheApplicationMenuAndTheKeys) {
    Log app;
    NativeAppMenuOptions options;
    options.quit = [&] { app.push_back("quit"); };
    PopupMenu::Item extra;
    extra.text = "Extra";
    extra.id = 42;
    // Carries an id but no action, so choosing it could only reach the model.
    extra.isEnabled = false;
    options.extraItems.push_back(extra);
    install(options);
    std::vector<NativeMenuBar::MenuEntry> menu = NativeMenuBar::getApplicationMenu();
    std::vector<std::string> titles;
    // A disabled entry would be marked " (off)", so the expected titles also check that each entry
    // shows as enabled.
    for (const auto& e : menu)
        titles.push_back(e.shown.separator ? "-" : e.shown.title.toStdString() + (e.shown.enabled ? "" : " (off)"));
    const std::string name = NativeMenuBar::getApplicationMenuTitle().toStdString();
    // No settings item without its callback; the disabled extra shows enabled.
    EXPECT_EQ(titles, (std::vector<std::string>{"About " + name, "-", "Extra", "-", "Quit " + name}));
    EXPECT_EQ(menu.back().shortcutText, String("Ctrl+Q"));
    // Index 2 is Extra, after About and the first separator. It looks enabled in the menu, yet the
    // item keeps its own disabled flag and invokeItem turns it away.
    NativeMenuBar::choose(menu[2]);
    EXPECT_EQ(model.take(), Log{}) << "the model ignores the disabled extra";

    // Starting from empty options drops Extra, so index 2 is now the settings item and the count
    // is five again: About, separator, Settings, separator, Quit.
    options = {};
    options.quit = [&] { app.push_back("quit"); };
    options.preferences = [&] { app.push_back("settings"); };
    install(options);
    menu = NativeMenuBar::getApplicationMenu();
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[2].shown.title, String("Settings\u2026"));

    const Modifiers ctrl = ctrlKey();
    const auto key = [](int code, std::int32_t mods) { return NativeMenuBar::keyPressed(KeyPress(code, mods)); };
    constexpr std::int32_t cmd = ModifierKeys::commandModifier, shift = ModifierKeys::shiftModifier;
    EXPECT_TRUE(key('Q', cmd));
    EXPECT_TRUE(key(',', cmd));
    EXPECT_EQ(app, (Log{"quit", "settings"}));
    EXPECT_TRUE(key('K', cmd | shift));
    EXPECT_FALSE(key('K', cmd)) << "Shift is part of the equivalent";
    EXPECT_TRUE(key('C', cmd));
    EXPECT_FALSE(key('Z', cmd));
    Log selected;
    for (const std::string& line : model.take())
        if (line.rfind("selected", 0) == 0)
            selected.push_back(line);
    // Quit and Settings ran their callbacks and never reached the model. Only Shift-K and Copy are
    // logged, each with the index of its own menu.
    EXPECT_EQ(selected, (Log{"selected 4 in 0", "selected 5 in 1"}));

    // Through a window: a focused text editor keeps Ctrl+C; a plain component passes it on.
    Host host(300, 100);
    TextEditor editor;
    editor.setBounds(0, 0, 200, 30);
    editor.setText("copy me", false);
    editor.setHighlightedRegion(0, 4);
    host.addAndMakeVisible(editor);
    editor.grabKeyboardFocus();
    // Relies on the letter keys being numbered in a row: 'c' - 'a' is 2, two keys after A.
    const Key c = Key(int(Key::letterA) + ('c' - 'a'));
    host.peer().onKey(c, true, false, ctrl);
    host.peer().onKey(c, false, false, ctrl);
    // The editor used the key itself: the model was not even asked to fill a menu.
    EXPECT_EQ(model.take(), Log{});
    editor.setVisible(false);
    host.peer().onKey(c, true, false, ctrl);
    host.peer().onKey(c, false, false, ctrl);
    // The search for the key fills the menus in order, File without a match and then Edit, where
    // Copy has it. Releasing the key adds nothing.
    EXPECT_EQ(model.take(), (Log{"menu 0 File", "menu 1 Edit", "selected 5 in 1"}));
}

TEST_F(MenuBarTest, TheBarMovesBetweenOpenMenusAndDropsStaleChoices) {
    install();
    Host host(600, 200);
    MenuBarComponent bar;
    bar.setBounds(0, 0, 600, 24);
    host.addAndMakeVisible(bar);
    // The application menu comes first, followed by the model's three, so a bar index is the
    // model's index plus one.
    ASSERT_EQ(bar.getNumMenus(), 4);
    EXPECT_EQ(bar.getMenuTitle(1), String("File"));
    EXPECT_LT(bar.getNameBounds(0).getRight(), bar.getNameBounds(1).getRight());

    // A click on File opens it, refilled, below its name.
    const Rectangle<int> file = bar.getNameBounds(1);
    host.press(float(file.getCentre().x), 12);
    host.release(float(file.getCentre().x), 12);
    ASSERT_EQ(PopupMenuWindow::activeRoots().size(), 1u);
    EXPECT_EQ(bar.getOpenMenuIndex(), 1);
    // The bar's menu 1 is the model's menu 0, filled once on opening.
    EXPECT_EQ(model.take(), (Log{"menu 0 File", "active"}));
    EXPECT_GE(PopupMenuWindow::activeRoots().back()->getScreenBounds().y, bar.getScreenBounds().getBottom() - 1);

    // Looks up the open window afresh for each key, since Left and Right change which menu is
    // open, and delivers the messages before the caller checks the result.
    const auto keyToMenu = [](int code) {
        PopupMenuWindow::activeRoots().back()->keyPressed(KeyPress(code));
        drainMessages();
    };
    // The bar index goes 1, 2, 3, 0 with Right, then 3, 2, 1 with Left, ending on File again.
    keyToMenu(KeyPress::rightKey);
    EXPECT_EQ(bar.getOpenMenuIndex(), 2);
    keyToMenu(KeyPress::rightKey);
    keyToMenu(KeyPress::rightKey);
    EXPECT_EQ(bar.getOpenMenuIndex(), 0) << "round to the application menu";
    keyToMenu(KeyPress::leftKey);
    EXPECT_EQ(bar.getOpenMenuIndex(), 3);
    keyToMenu(KeyPress::leftKey);
    keyToMenu(KeyPress::leftKey);
    EXPECT_EQ(bar.getOpenMenuIndex(), 1);
    EXPECT_EQ(PopupMenuWindow::activeRoots().size(), 1u);
    EXPECT_EQ(NativeMenuBar::getOpenMenuCount(), 1);
    // Down and Return choose Open.
    keyToMenu(KeyPress::downKey);
    keyToMenu(KeyPress::returnKey);
    drainMessages();
    EXPECT_EQ(bar.getOpenMenuIndex(), -1);
    Log log = model.take();
    // The moves fill menus, and those lines are dropped. The "active" line was taken after the
    // click, so a second one from any move would show up here. The bar reports itself inactive
    // before the choice runs.
    std::erase_if(log, [](const std::string& l) { return l.rfind("menu", 0) == 0; });
    EXPECT_EQ(log, (Log{"inactive", "selected 1 in 0"})) << "one activation over all the moves";

    // The model renames its menus while one is open: the open menu's choice runs nothing.
    bar.showMenu(1);
    // The new menu at index 0 is still filled with Open under id 1, so the id alone would not tell
    // that the choice belongs to the earlier menus.
    model.names = {"Renamed"};
    model.menuItemsChanged();
    drainMessages();
    // The application menu and Renamed.
    EXPECT_EQ(bar.getNumMenus(), 2);
    model.take();
    ASSERT_EQ(PopupMenuWindow::activeRoots().size(), 1u);
    PopupMenuWindow::activeRoots().back()->dismiss(1);
    drainMessages();
    EXPECT_EQ(model.take(), Log{"inactive"});
    EXPECT_EQ(NativeMenuBar::getOpenMenuCount(), 0);

    // An empty menu opens and closes like any other.
    model.names = {"File", "Edit", "Nothing"};
    NativeMenuBar::rebuildNow();
    // Bar index 3 is the model's index 2, which gets no items.
    bar.showMenu(3);
    drainMessages();
    PopupMenu::dismissAllActiveMenus();
    drainMessages();
    EXPECT_EQ(bar.getOpenMenuIndex(), -1);
    EXPECT_EQ(NativeMenuBar::getOpenMenuCount(), 0);
}

TEST_F(MenuBarTest, AModelDestroyedWhileInstalledIsForgotten) {
    // Lives outside the block because the quit callback refers to it and is still called after the
    // model is gone.
    int quits = 0;
    {
        TestModel temporary;
        NativeAppMenuOptions options;
        options.quit = [&] { ++quits; };
        NativeMenuBar::setModel(&temporary, std::move(options));
        drainMessages();
    }
    // Nobody called setModel(nullptr): the model's destruction alone uninstalls it and takes its
    // menus away.
    EXPECT_EQ(NativeMenuBar::getModel(), nullptr);
    EXPECT_TRUE(NativeMenuBar::getInstalledMenuTitles().empty());
    EXPECT_TRUE(NativeMenuBar::keyPressed(KeyPress('Q', ModifierKeys::commandModifier)));
    EXPECT_EQ(quits, 1) << "the application menu's options stay";
}
