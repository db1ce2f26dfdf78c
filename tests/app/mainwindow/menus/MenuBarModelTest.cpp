// The main component as the menu bar's model: its eight names in both languages, dispatch on
// the index alone, installation at construction with the application menu ("Ardel": About and
// Quit, no settings item) and removal at teardown, the rebuilds that follow the Editor, the
// items that addMenuItem makes as the bar shows and runs them (a stub model over the real
// bar), and the bar's place in the title band with its "≡" fallback.
#include "app/base/Language.h"
#include "app/dialogs/AboutWindow.h"
#include "app/mainwindow/menus/Menus.h"
#include "framework/widgets/menus/NativeMenuBar.h"
#include "tests/app/mainwindow/CommandsFixture.h"
#include "tests/app/mainwindow/MenuDump.h"

namespace ardel {
namespace {

using morvel::NativeMenuBar;
using test::commands::CommandsTest;
using MenuBarModelTest = CommandsTest;

// Turns the strings into std::string, in the same order, so that the assertions can compare whole
// lists in one go. An empty list gives an empty vector.
std::vector<std::string> texts(const std::vector<morvel::String>& list) {
    std::vector<std::string> out;
    for (const morvel::String& s : list)
        out.push_back(s.toStdString());
    return out;
}

// A name's position here is its menu index: File is 0, Window is 6, Help is 7. The tests use the
// list for the model's names, for the titles the bar has installed and for the compact menu's
// submenus.
const std::vector<std::string> kEnglishNames = {"File",    "Edit",     "Clip",   "Sequence",
                                                "Markers", "Graphics", "Window", "Help"};

// Counts the bar's rebuilds.
struct RebuildCounter : NativeMenuBar::View {
    // Counting starts here, so a test makes the counter only after the rebuilds it doesn't want
    // counted.
    RebuildCounter() { NativeMenuBar::addView(this); }
    // The bar is given a raw pointer to this object, so it has to be taken back before the object
    // is gone.
    ~RebuildCounter() override { NativeMenuBar::removeView(this); }
    void menuBarRebuilt() override { ++count; }
    int count = 0;
};

TEST_F(MenuBarModelTest, TheEightNamesInBothLanguagesAndDispatchOnTheIndexAlone) {
    EXPECT_EQ(texts(main->getMenuBarNames()), kEnglishNames);
    setLanguage(Language::Turkish);
    // The Turkish names are kept in a variable and English is set again before they are compared,
    // because the rest of the test runs in English.
    const std::vector<std::string> turkish = texts(main->getMenuBarNames());
    setLanguage(Language::English);
    EXPECT_EQ(turkish, (std::vector<std::string>{"Dosya", "Düzen", "Klip", "Sekans", "İşaretçiler", "Grafikler",
                                                 "Pencere", "Yardım"}));

    // One index below the range, the first one above it and one far above. Each comes with the
    // valid name "File", so an empty menu shows that the name is no fallback for a bad index.
    for (int index : {-1, 8, 100})
        EXPECT_TRUE(main->getMenuForIndex(index, "File").getItems().empty()) << index;
    // Each menu is built twice, once with a name that belongs to no menu and once with its own.
    // Equal dumps show that the name has no influence.
    for (int index = 0; index < 8; ++index)
        EXPECT_EQ(
            ::test::menus::dumpJson(main->getMenuForIndex(index, "anything")),
            ::test::menus::dumpJson(main->getMenuForIndex(index, morvel::String(kEnglishNames[std::size_t(index)]))))
            << index;
}

TEST_F(MenuBarModelTest, InstalledAtConstructionWithTheApplicationMenuAndRemovedAtTeardown) {
    // Nothing in this test installs a model. The bar already holds the main component because
    // making it did so.
    EXPECT_EQ(NativeMenuBar::getModel(), main.get());
    EXPECT_EQ(texts(NativeMenuBar::getInstalledMenuTitles()), kEnglishNames);
    // Counted from 0, Window is entry 6 of kEnglishNames.
    EXPECT_EQ(NativeMenuBar::getWindowsMenuIndex(), 6);
    EXPECT_EQ(NativeMenuBar::getApplicationMenuTitle(), morvel::String("Ardel"));
    using Action = NativeMenuBar::MenuEntry::Action;
    // One expected entry of the application menu. The key is the bare letter without its modifier,
    // and a separator has neither title, action nor key.
    struct Row {
        const char* title;
        Action action;
        const char* key;
        bool separator;
    };
    const std::vector<Row> expected = {{"About Ardel", Action::about, "", false},
                                       {"", Action::none, "", true},
                                       {"Quit Ardel", Action::quit, "q", false}};
    const std::vector<NativeMenuBar::MenuEntry> menu = NativeMenuBar::getApplicationMenu();
    // This has to stop the test on a mismatch, because the loop below goes by the size of menu and
    // indexes expected with it.
    ASSERT_EQ(menu.size(), expected.size()) << "no settings item, no extras";
    for (std::size_t i = 0; i < menu.size(); ++i) {
        EXPECT_EQ(menu[i].shown.title.toStdString(), expected[i].title) << i;
        EXPECT_EQ(menu[i].action, expected[i].action) << i;
        EXPECT_EQ(menu[i].shown.keyEquivalent.toStdString(), expected[i].key) << i;
        EXPECT_EQ(menu[i].shown.separator, expected[i].separator) << i;
    }

    // Leaves the About window open on purpose, so that the teardown below has a window to close.
    NativeMenuBar::choose(NativeMenuBar::getApplicationMenu().front());
    ASSERT_NE(AboutWindow::current(), nullptr);
    // Destroys the main component in the middle of the test. From here on main is null, and only
    // the static state of the bar and of the About window may be looked at.
    main.reset();
    EXPECT_EQ(AboutWindow::current(), nullptr) << "the About window goes first";
    EXPECT_EQ(NativeMenuBar::getModel(), nullptr);
    EXPECT_TRUE(NativeMenuBar::getInstalledMenuTitles().empty());
    EXPECT_NE(NativeMenuBar::getApplicationMenuTitle(), morvel::String("Ardel")) << "the options went with it";
}

TEST_F(MenuBarModelTest, TheApplicationMenuOpensAboutAndQuitsThroughRequestQuit) {
    // The list is a copy taken once and used to the end of the test: front() is About and back()
    // is Quit.
    const std::vector<NativeMenuBar::MenuEntry> menu = NativeMenuBar::getApplicationMenu();
    NativeMenuBar::choose(menu.front());
    EXPECT_NE(AboutWindow::current(), nullptr);
    AboutWindow::close();

    // With unsaved changes the quit key has to ask first. Once that is cancelled and the flag
    // cleared, the same request goes through without a question.
    editor->setDirty(true);
    EXPECT_TRUE(NativeMenuBar::keyPressed(morvel::KeyPress::createFromDescription("cmd + Q")));
    EXPECT_EQ(shown(), "Ardel: Save changes to the project?") << "Ctrl+Q asks like the close button";
    press("Cancel");
    editor->setDirty(false);
    NativeMenuBar::choose(menu.back());
    EXPECT_TRUE(quitRequested());
    // The first two lines come from the key press with unsaved changes, the last two from the menu
    // entry without them. Both routes write the same kind of request line, so both go through the
    // one quit request.
    EXPECT_EQ(quitLines(), (std::vector<std::string>{"Quit requested (unsaved changes: asking)", "Quit dialog: cancel",
                                                     "Quit requested (no unsaved changes)", "Quit"}));
}

TEST_F(MenuBarModelTest, TheBarIsRebuiltAtOnceForTheSelectionAndLaterOnceForSequenceChanges) {
    // Messages left over from the setup could hold a rebuild of their own. They are handled before
    // the counter exists, so that it starts from a quiet bar.
    guitest::drainMessages();
    RebuildCounter rebuilds;
    editor->notify(&Editor::Listener::selectionChanged);
    EXPECT_EQ(rebuilds.count, 1) << "at once";
    editor->notify(&Editor::Listener::sequenceChanged);
    // The second change arrives while the first is still pending and must not add a rebuild. The
    // count goes 1 after the selection, still 1 after both changes, 2 once the messages are
    // handled, and 3 after rebuildNow.
    editor->notify(&Editor::Listener::sequenceChanged);
    EXPECT_EQ(rebuilds.count, 1) << "not before the message loop turns";
    EXPECT_TRUE(main->isChangePending());
    guitest::drainMessages();
    EXPECT_EQ(rebuilds.count, 2) << "two changes, one rebuild";
    // Needs no turn of the message loop: the count is checked directly afterwards.
    NativeMenuBar::rebuildNow();
    EXPECT_EQ(rebuilds.count, 3);
}

// Two menus of items made with addMenuItem; every action counts its runs.
class StubModel : public morvel::MenuBarModel {
public:
    std::vector<morvel::String> getMenuBarNames() override { return {"One", "Two"}; }
    // The menu is made anew on each call, so it shows renderEnabled as it is at that moment. An
    // index other than 0 or 1 gives an empty menu.
    morvel::PopupMenu getMenuForIndex(int index, const morvel::String&) override {
        morvel::PopupMenu menu;
        // Makes an action that adds its own text to runs. The action holds a pointer to this
        // model, so the model has to outlive the menus made from it.
        const auto count = [this](const char* what) { return [this, what] { runs.push_back(what); }; };
        if (index == 0) {
            // The last two arguments are the enabled and the ticked state.
            menus::addMenuItem(menu, "Save", "cmd + S", count("save"), true, false);
            menus::addMenuItem(menu, "Save As...", "cmd + shift + S", count("save as"), true, false);
            menu.addSeparator();
            // Without a shortcut text the item gets no key. The "(S)" is part of the title and
            // nothing more.
            menus::addMenuItem(menu, "Snapping (S)", "", count("snapping"), true, true);
            menus::addMenuItem(menu, "Render", "cmd + alt + R", count("render"), renderEnabled, false);
        } else if (index == 1) {
            // A key without a modifier, in the second menu, so that the search for a key has to go
            // past the first one.
            menus::addMenuItem(menu, "Return", "return", count("return"), true, false);
        }
        return menu;
    }
    std::vector<std::string> runs;
    // Read while the menu is being built. Changing it does not touch a menu that already exists.
    bool renderEnabled = false;
};

TEST_F(MenuBarModelTest, ItemsMadeByAddMenuItemAreShownAndRunAsTheBarFindsThem) {
    StubModel stub;
    // Takes the place of the main component as the bar's model until the end of the test.
    NativeMenuBar::setModel(&stub);
    struct Row {
        const char* title;
        const char* key;
        bool command, shift, option, enabled, ticked, separator;
    };
    // The separator takes a row of its own, with no title or key but counted as enabled. This puts
    // Snapping at position 3 and Render at position 4.
    const std::vector<Row> expected = {{"Save", "s", true, false, false, true, false, false},
                                       {"Save As...", "s", true, true, false, true, false, false},
                                       {"", "", false, false, false, true, false, true},
                                       {"Snapping (S)", "", false, false, false, true, true, false},
                                       {"Render", "r", true, false, true, false, false, false}};
    const std::vector<NativeMenuBar::InstalledItem> items = NativeMenuBar::getInstalledItems(0);
    // The loop indexes expected by the number of items, so a different size has to end the test
    // here.
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Row& row = expected[i];
        const NativeMenuBar::InstalledItem& item = items[i];
        EXPECT_EQ(item.title.toStdString(), row.title) << i;
        // Compared in lower case, so the letter's case does not matter here. Whether shift belongs
        // to the shortcut is checked by its own flag below.
        EXPECT_EQ(item.keyEquivalent.toLowerCase().toStdString(), row.key) << i;
        // All six flags go into one comparison, so a failure shows the whole state of the item at
        // once.
        EXPECT_EQ(std::vector<bool>({item.command, item.shift, item.option, item.enabled, item.ticked, item.separator}),
                  std::vector<bool>({row.command, row.shift, row.option, row.enabled, row.ticked, row.separator}))
            << i;
    }

    // One way to start an item. ran is the expected return value and action the one text expected
    // in runs, which is left empty where nothing may run.
    struct Run {
        const char* how;
        std::function<bool()> run;
        bool ran;
        const char* action;
    };
    // Only wraps the key press. It is sent when the loop calls the function, after runs has been
    // cleared.
    const auto key = [](const char* text) {
        return [text] { return NativeMenuBar::keyPressed(morvel::KeyPress::createFromDescription(text)); };
    };
    // performItem takes the menu and then the item, both from 0 with separators counted: (0, 2) is
    // the separator and (0, 4) is Render.
    for (const Run& r :
         {Run{"click Save", [] { return NativeMenuBar::performItem(0, 0); }, true, "save"},
          Run{"Ctrl+Shift+S", key("cmd + shift + S"), true, "save as"}, Run{"Ctrl+S", key("cmd + S"), true, "save"},
          Run{"click the separator", [] { return NativeMenuBar::performItem(0, 2); }, false, ""},
          Run{"click the disabled Render", [] { return NativeMenuBar::performItem(0, 4); }, false, ""},
          Run{"the disabled Render's key", key("cmd + alt + R"), false, ""},
          Run{"Return of the second menu", key("return"), true, "return"}}) {
        stub.runs.clear();
        EXPECT_EQ(r.run(), r.ran) << r.how;
        EXPECT_EQ(stub.runs, r.ran ? std::vector<std::string>{r.action} : std::vector<std::string>{}) << r.how;
    }
    // The enabled state is that of the moment the key comes.
    stub.renderEnabled = true;
    stub.runs.clear();
    // No rebuild is requested between setting the flag and this press, so the state seen when the
    // bar was last built would still say disabled.
    EXPECT_TRUE(key("cmd + alt + R")());
    EXPECT_EQ(stub.runs, std::vector<std::string>{"render"});
    // The stub is a local of this test and must not stay installed once it is destroyed.
    NativeMenuBar::setModel(main.get());
}

// The File menu's keys reach the commands through the installed bar: the real dispatch.
TEST_F(MenuBarModelTest, TheFileMenusKeysReachTheCommandsThroughTheBar) {
    struct Row {
        const char* key;
        const char* chooserTitle;
    };
    for (const Row& row :
         {Row{"cmd + S", "Save Project"}, {"cmd + shift + S", "Save Project"}, {"cmd + O", "Open Project"}}) {
        // Removes what the previous row's chooser left behind, so that a row cannot pass on an old
        // title. On the first row there may be no file, which remove accepts.
        std::filesystem::remove(dir / "argv");
        // Without a path Save has nowhere to write and has to open the chooser, just as Save As
        // does. It is cleared for each row.
        editor->projectPath = morvel::File();
        EXPECT_TRUE(NativeMenuBar::keyPressed(morvel::KeyPress::createFromDescription(row.key))) << row.key;
        EXPECT_EQ(chooserArgument("title"), row.chooserTitle) << row.key;
    }
    // An empty path stands for a tool that is not installed, so the item answers with a message.
    main->downloadTools.ytDlp = [] { return morvel::String(); };
    const std::vector<NativeMenuBar::InstalledItem> file = NativeMenuBar::getInstalledItems(0);
    // The item is looked up by its title, so the test does not depend on its position in the File
    // menu.
    for (int i = 0; i < int(file.size()); ++i) {
        if (file[std::size_t(i)].title == morvel::String("Import from URL...")) {
            EXPECT_TRUE(NativeMenuBar::performItem(0, i));
        }
    }
    EXPECT_TRUE(shown().starts_with("Import from URL: Downloading from a web address needs")) << shown();
}

// ---- The bar in the title band ----

TEST_F(MenuBarModelTest, TheBarSitsBetweenTheProductNameAndTheWorkspaceTabs) {
    TitleMenuBar* bar = main->titleMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getParentComponent(), main.get());
    EXPECT_EQ(bar->names().getMenuTitle(0), morvel::String("Ardel"));
    // The application's own menu at index 0 and the model's eight after it.
    EXPECT_EQ(bar->names().getNumMenus(), 9);
    struct Row {
        int width;
        morvel::Rectangle<int> bounds;
        bool compact;
    };
    // The right edge lies 160 left of the window's middle: 1920 / 2 - 160 = 800 = 98 + 702, and at
    // 700 it is 190 = 98 + 92. At 400 it would be 40, left of the bar's start at 98, so the width
    // stops at 0.
    for (const Row& row : {Row{1920, {98, 0, 702, 34}, false},
                           {1600, {98, 0, 542, 34}, false},
                           {700, {98, 0, 92, 34}, true},
                           {400, {98, 0, 0, 34}, true}}) {
        main->setSize(row.width, 900);
        EXPECT_EQ(bar->getBounds(), row.bounds) << row.width;
        EXPECT_EQ(bar->isCompact(), row.compact) << row.width;
        EXPECT_EQ(bar->names().isVisible(), !row.compact) << row.width;
        EXPECT_EQ(bar->compactButton().isVisible(), row.compact) << row.width;
        if (!row.compact) {
            const int last = bar->names().getNumMenus() - 1;
            // The right edge of the last name is the width all the names need, and the names
            // component is exactly that wide, not as wide as the bar.
            const int right = bar->names().getNameBounds(last).getRight();
            EXPECT_LE(right, row.bounds.getWidth()) << row.width;
            EXPECT_EQ(bar->names().getBounds(), morvel::Rectangle<int>(0, 0, right, 34)) << row.width;
            // getComponentAt takes positions in the main component, hence the 98 for the bar's
            // left edge. 17 is half the band's height of 34.
            EXPECT_EQ(main->getComponentAt(98 + right / 2, 17), &bar->names()) << row.width;
            // Past the names the band is the title bar's own, for its drags.
            EXPECT_EQ(main->getComponentAt(98 + right + 4, 17), main.get()) << row.width;
        }
    }
    EXPECT_EQ(bar->compactButton().getButtonText(), morvel::String("\u2261"));

    // Between two names the bar shows the band's colour, not the menus' background.
    main->setSize(1600, 900);
    // The pixel is taken at the left edge of the second name, two pixels below the top.
    const morvel::Image picture = bar->names().createComponentSnapshot(bar->names().getLocalBounds());
    EXPECT_EQ(picture.getPixelAt(bar->names().getNameBounds(1).getX(), 2).getARGB(), 0xff161616u);
}

TEST_F(MenuBarModelTest, NamesThatNoLongerFitAfterARebuildTurnIntoTheCompactButton) {
    main->setSize(1600, 900);
    TitleMenuBar* bar = main->titleMenuBar();
    ASSERT_FALSE(bar->isCompact());
    // Twelve long names, too wide for a window of 1600 in which the usual names fit.
    struct Wide : StubModel {
        std::vector<morvel::String> getMenuBarNames() override {
            return std::vector<morvel::String>(12, "A rather long menu name");
        }
    } wide;
    NativeMenuBar::setModel(&wide);
    // The window has kept its size, so the change of model alone must make the bar measure its
    // names again.
    EXPECT_TRUE(bar->isCompact());
    // The application name travels with the options, not with the model, so it is given again when
    // the main component goes back in.
    morvel::NativeAppMenuOptions options;
    options.applicationName = "Ardel";
    NativeMenuBar::setModel(main.get(), options);
    EXPECT_FALSE(bar->isCompact());
}

TEST_F(MenuBarModelTest, TheCompactMenuHoldsEveryMenuAndRunsWhatIsChosen) {
    std::vector<NativeMenuBar::MenuEntry> leaves;
    // Fills leaves with the entries that can be chosen, next to the menu it returns.
    const morvel::PopupMenu menu = TitleMenuBar::compactMenu(leaves);
    std::vector<std::string> titles;
    for (const morvel::PopupMenu::Item& item : menu.getItems()) {
        EXPECT_NE(item.subMenu, nullptr) << item.text.toStdString();
        titles.push_back(item.text.toStdString());
    }
    std::vector<std::string> expected = {"Ardel"};
    expected.insert(expected.end(), kEnglishNames.begin(), kEnglishNames.end());
    EXPECT_EQ(titles, expected);
    // The application menu's leaves come first: About, then Quit.
    ASSERT_GE(leaves.size(), 2u);
    EXPECT_EQ(leaves[0].shown.title, morvel::String("About Ardel"));
    // Item 2 of the first submenu is Quit, after About and the separator. Its id is 2 while its
    // leaf is leaves[1]: an id is the leaf's index plus one, and the separator uses up none.
    EXPECT_EQ(menu.getItems()[0].subMenu->getItems()[2].id, 2);
    NativeMenuBar::choose(leaves[1]);
    EXPECT_TRUE(quitRequested());

    main->setSize(700, 900);
    TitleMenuBar* bar = main->titleMenuBar();
    ASSERT_TRUE(bar->isCompact());
    // Calls the button's handler directly. The second call comes while the first menu is still
    // open and must not open another.
    bar->compactButton().onClick();
    EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 1);
    bar->compactButton().onClick();
    EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 1) << "one at a time";
    morvel::PopupMenu::dismissAllActiveMenus();
    // The dismissed menu is only expected to be gone after the pending messages have been handled.
    guitest::drainMessages();
    EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 0);
    EXPECT_EQ(NativeMenuBar::getOpenMenuCount(), 0);
}

}  // namespace
}  // namespace ardel
