// The preferences dialog as typed text -> stored record: the clamps and the kept values of
// bad numbers, the language and its notice, one OK for both pages from either tab, Cancel
// leaving both files as they were, and settings the page does not show surviving its OK.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/dialogs/PreferencesDialog.h"
#include "app/dialogs/internal/PreferencesWindow.h"
#include "app/ui/Preferences.h"
#include "app/ui/ShortcutMap.h"
#include "framework/widgets/windows/AlertWindow.h"
#include "tests/app/dialogs/DialogTestSupport.h"

namespace ardel {
namespace {

using test::dialogs::openContent;
using test::dialogs::openWindow;

// Points the preferences and shortcuts files into the scratch folder, so a test can write them
// beforehand and read what OK saved.
class PreferencesDialog : public test::dialogs::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        prefsPath = scratch.path() / "Preferences.json";
        keysPath = scratch.path() / "Shortcuts.json";
        ::setenv("ARDEL_PREFS_FILE", prefsPath.c_str(), 1);
        ::setenv("ARDEL_SHORTCUTS_FILE", keysPath.c_str(), 1);
    }
    // The variables go last, so that whatever the base class still saves while closing down lands
    // in the scratch folder.
    void TearDown() override {
        DialogTest::TearDown();
        ::unsetenv("ARDEL_PREFS_FILE");
        ::unsetenv("ARDEL_SHORTCUTS_FILE");
    }
    // Throws where ASSERT cannot be used, as the method returns a reference; GoogleTest reports
    // the exception as a failure. Tab 0 is the general page and tab 1 the shortcuts.
    PreferencesWindow& open(int tab = 0) {
        showPreferencesDialog(*editor, nullptr, &keys, tab);
        auto* w = openContent<PreferencesWindow>();
        if (w == nullptr)
            throw std::runtime_error("no preferences window");
        return *w;
    }
    // The cast throws std::bad_cast when the row is no text field, such as row 12, the language
    // box.
    morvel::TextEditor& row(PreferencesWindow& w, int r) {
        return dynamic_cast<morvel::TextEditor&>(w.generalPage->rowWidget(r));
    }
    // Selects the old text first, so the insertion replaces it instead of adding to it.
    void typeInto(PreferencesWindow& w, int r, const std::string& text) {
        row(w, r).setHighlightedRegion(0, row(w, r).getLength());
        row(w, r).insertTextAtCaret(morvel::String(text));
    }
    // OK closes the window while the messages are drained, so the reference must not be used after
    // this call.
    void pressOk(PreferencesWindow& w) {
        w.okButton.onClick();
        guitest::drainMessages();
    }
    // Python's reading of the saved preferences file.
    std::string stored(const std::string& key) {
        // Python prints 120.0 for a stored real number and 200 for an integer, so the comparison
        // also pins the number's type. The output ends with print's line feed, which the expected
        // texts must include.
        return test::runPython("import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])",
                               {prefsPath.string(), key})
            .output;
    }

    std::filesystem::path prefsPath, keysPath;
    // The map the application would use. The shortcuts page edits a map of its own, and this one
    // changes only on OK.
    ShortcutMap keys;
};

// Numbers out of range move to the nearest limit: 500 minutes become 120, 5 undo levels become 10,
// port -1 becomes 0. Fractions of whole numbers are cut, so 200.9 gives 200. Text that is no
// finite number keeps the value the dialog opened with; 1e400 counts as such, being too large for
// a double.
TEST_F(PreferencesDialog, TypedNumbersAreClampedOrKeepTheOpenedValue) {
    const struct {
        int row;
        const char* key;
        const char* typed;
        const char* saved;
    } cases[] = {
        {0, "autosaveMinutes", "500", "120.0"},
        {0, "autosaveMinutes", "0", "0.0"},
        {0, "autosaveMinutes", "nan", "2.0"},
        {0, "autosaveMinutes", "abc", "2.0"},
        {1, "stillSeconds", "0", "0.1"},
        {2, "transitionSeconds", "0.01", "0.04"},
        {3, "undoLevels", "200.9", "200"},
        {3, "undoLevels", "99999", "10000"},
        {3, "undoLevels", "5", "10"},
        {11, "mcpPort", "70000", "65535"},
        {11, "mcpPort", "-1", "0"},
        {11, "mcpPort", "1e400", "47800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        // These are the values that bad input falls back to, so they must be set before the dialog
        // opens: 120 seconds show as 2.0 minutes, and the port stays 47800.
        editor->autosaveSeconds = 120.0;
        editor->mcpPort = 47800;
        PreferencesWindow& w = open();
        typeInto(w, c.row, c.typed);
        pressOk(w);
        EXPECT_EQ(openContent<PreferencesWindow>(), nullptr);
        EXPECT_EQ(stored(c.key), std::string(c.saved) + "\n");
    }
}

// "de" is not among the offered languages, so the box shows its first entry. OK then stores
// "auto", which differs from the file's "de", and that change brings the notice.
TEST_F(PreferencesDialog, AnUnknownLanguageOpensAsAutomaticAndIsSavedSoWithTheNotice) {
    ASSERT_TRUE(morvel::File(prefsPath.string()).replaceWithText(R"({"language": "de"})"));
    PreferencesWindow& w = open();
    EXPECT_EQ(dynamic_cast<morvel::ComboBox&>(w.generalPage->rowWidget(12)).getSelectedId(), 1);
    pressOk(w);
    EXPECT_EQ(stored("language"), "auto\n");
    auto* notice = openWindow<morvel::AlertWindow>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->getName(), "Language");
    // Ends the first half by hand, which also clears the notice away before the second half looks
    // for one. SetUp has to follow, as GoogleTest calls TearDown once more at the end.
    TearDown();

    SetUp();  // saved as it was: no notice
    ASSERT_TRUE(morvel::File(prefsPath.string()).replaceWithText(R"({"language": "tr"})"));
    pressOk(open());
    EXPECT_EQ(stored("language"), "tr\n");
    EXPECT_EQ(openWindow<morvel::AlertWindow>(), nullptr);
}

// The general page is hidden here, yet its field is edited directly and has to be saved too. An
// unbound command is stored as an empty string, which tells it from one left at its default.
TEST_F(PreferencesDialog, OkOnTheShortcutsTabAppliesBothPages) {
    PreferencesWindow& w = open(1);
    EXPECT_EQ(w.currentTab, 1);
    EXPECT_FALSE(w.generalPage->isVisible());
    EXPECT_EQ(w.getWidth(), 680);
    typeInto(w, 3, "300");
    w.shortcutsPage->map.unbind("undo");
    pressOk(w);
    EXPECT_EQ(editor->undoLevels, 300);
    EXPECT_EQ(stored("undoLevels"), "300\n");
    EXPECT_TRUE(keys.isCustomised("undo"));
    EXPECT_EQ(
        test::runPython("import json, sys; print(json.load(open(sys.argv[1]))['undo'] == '')", {keysPath.string()})
            .output,
        "True\n");
}

TEST_F(PreferencesDialog, CancelLeavesBothFilesByteIdentical) {
    // The unknown language and the extra key make a rewrite visible: saving would at least turn
    // "de" into "auto".
    const std::string prefsText = R"({"undoLevels": 321, "language": "de", "extra": [1]})";
    const std::string keysText = R"({"undo": "cmd + U"})";
    ASSERT_TRUE(morvel::File(prefsPath.string()).replaceWithText(prefsText));
    ASSERT_TRUE(morvel::File(keysPath.string()).replaceWithText(keysText));
    PreferencesWindow& w = open(1);
    // Both pages get a change, so that Cancel has something to discard on each.
    typeInto(w, 3, "999");
    w.shortcutsPage->map.unbind("redo");
    w.cancelButton.onClick();
    guitest::drainMessages();
    EXPECT_EQ(openContent<PreferencesWindow>(), nullptr);
    EXPECT_EQ(morvel::File(prefsPath.string()).loadFileAsString(1 << 20)->toStdString(), prefsText);
    EXPECT_EQ(morvel::File(keysPath.string()).loadFileAsString(1 << 20)->toStdString(), keysText);
    // The unbinding stayed in the page's own map and went with the window.
    EXPECT_FALSE(keys.isCustomised("redo"));
}

// The values differ before and after opening, so an OK that wrote back everything read at opening
// would restore 18 and 0 and fail here.
TEST_F(PreferencesDialog, SettingsChangedElsewhereWhileOpenSurviveItsOk) {
    editor->aiTextSize = 18.0;
    editor->projectView = 0;
    PreferencesWindow& w = open();
    editor->aiTextSize = 22.0;  // A+ in the assistant panel
    editor->projectView = 2;    // the project panel's view switched
    pressOk(w);
    EXPECT_EQ(editor->aiTextSize, 22.0);
    EXPECT_EQ(editor->projectView, 2);
    EXPECT_EQ(stored("aiTextSize"), "22.0\n");
    EXPECT_EQ(stored("projectView"), "2\n");
}

// Tab 1 is asked for but does not exist without a map, so the dialog falls back to tab 0. The
// window is 40 taller than the bare form.
TEST_F(PreferencesDialog, WithoutAShortcutMapThereIsOneTabAndTheFormSize) {
    showPreferencesDialog(*editor, nullptr, nullptr, 1);
    auto* w = openContent<PreferencesWindow>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->tabNames().size(), 1u);
    EXPECT_EQ(w->currentTab, 0);
    EXPECT_TRUE(w->generalPage->isVisible());
    EXPECT_EQ(w->getHeight(), Form::heightFor(w->generalPage->rowCount()) + 40);
    EXPECT_EQ(w->getWidth(), 520);
}

TEST_F(PreferencesDialog, APressOnATabShowsItsPage) {
    PreferencesWindow& w = open(0);
    const auto box = w.tabBox(1);
    EXPECT_EQ(box.getX(), w.tabBox(0).getRight() + 8);
    // The tab boxes are in the window's own coordinates, so the centre can go straight into an
    // event aimed at the window.
    const morvel::Point<float> at = box.toFloat().getCentre();
    w.mouseDown(morvel::MouseEvent(at, {}, &w, &w, 0.0, at, 0.0, 1, false));
    EXPECT_EQ(w.currentTab, 1);
    EXPECT_TRUE(w.shortcutsPage->isVisible());
    EXPECT_FALSE(w.generalPage->isVisible());
}

}  // namespace
}  // namespace ardel
