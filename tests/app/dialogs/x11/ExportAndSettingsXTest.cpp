// The export dialog, the assistant settings window and the preferences dialog on a real X
// server through the UI test host, with openbox: Export clicked by xdotool writes the file and
// shows the result; each window's picture equals its software frame; a key typed into a key
// box reaches neither CLIPBOARD nor PRIMARY after select-all and Ctrl+C; a number typed into
// the preferences is saved clamped by OK, and Cancel leaves both files as they were.
#include <gtest/gtest.h>

#include <future>

#include "app/dialogs/AiSettingsDialog.h"
#include "app/dialogs/ExportPanel.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/dialogs/internal/AiSettingsWindow.h"
#include "app/dialogs/internal/ExportPanel.h"
#include "app/dialogs/internal/PreferencesWindow.h"
#include "app/ui/ShortcutMap.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/app/base/EnvironmentScope.h"
#include "tests/framework/widgets/x11/WidgetXTestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTestHost;

// A recognisable text typed as the key. The selections are searched for it as a substring, so
// finding it inside a longer text fails the test as well.
constexpr const char* kCanary = "sk-canary-51d0c3aa";

// Fixture for the three windows, with helpers to click a component or a point in it, compare its
// picture and read an X selection. Files that a test writes or points the application at lie in
// the scratch folder, so the user's own settings stay out of it.
class ExportAndSettingsX : public test::ui::UiTest {
protected:
    test::ui::HostOptions hostOptions() const override { return {.windowManager = true, .serverArgs = {}}; }

    // A click by xdotool at the point of the component.
    static bool clickAt(morvel::DialogWindow& dialog, morvel::Component& c, morvel::Point<int> at) {
        const auto p = dialog.getLocalPoint(&c, at);
        // The point is given in the component's coordinates and sent in the dialog's, as xdotool
        // counts from the window it is given. Waiting for the hover keeps the press from
        // overtaking the move.
        return UiTestHost::xdotool({"mousemove", "--window", x11test::hexId(widgetxtest::windowOf(dialog)),
                                    std::to_string(p.x), std::to_string(p.y)}) &&
               UiTestHost::pumpUntil([&] { return c.isMouseOver(true); }) && UiTestHost::xdotool({"click", "1"});
    }
    static bool click(morvel::DialogWindow& dialog, morvel::Component& c) {
        return clickAt(dialog, c, c.getLocalBounds().getCentre());
    }
    static std::string picture(morvel::DialogWindow& dialog) {
        // Lets pending repaints reach the server first, as callers often compare right after a
        // click or typed text.
        UiTestHost::settle();
        return widgetxtest::pixelsDifferingFromServer(*dialog.getPeer(), widgetxtest::windowOf(dialog));
    }
    // What xclip reads from the selection, while the loop serves it.
    static std::string selection(const std::string& name) {
        // When the application owns the selection, xclip gets its answer from this very process.
        // Running it on this thread would leave both waiting for each other, so it runs on another
        // one while the loop is pumped.
        auto read = std::async(std::launch::async, [name] {
            return test::run({"xclip", "-o", "-selection", name, "-t", "UTF8_STRING"});
        });
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(
            UiTestHost::pumpUntil([&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return read.get().output;
    }
    static bool noDialog() {
        for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
            if (dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent()) != nullptr)
                return false;
        return true;
    }
    test::TempDir scratch;
};

TEST_F(ExportAndSettingsX, ExportClickedWritesTheFileAndShowsTheResult) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    Sequence s = Sequence::makeDefault();
    s.name = "Two Seconds";
    s.width = 160;
    s.height = 90;
    s.fps = 25.0;
    Clip matte;
    matte.id = 1;
    matte.kind = ClipKind::colour;
    matte.dur = 50;
    // 50 frames at 25 fps make the two seconds of the name. The colour clip needs no media file,
    // and the size of 160 by 90 is read back from the exported file below.
    matte.colour = 0xff2060c0;
    s.video[0].clips = {matte};
    editor->sequence = s;

    showExportDialog(*editor, nullptr);
    morvel::DialogWindow* dialog = UiTestHost::shownDialog();
    ASSERT_NE(dialog, nullptr);
    auto& panel = dynamic_cast<ExportPanel&>(*dialog->getContentComponent());
    EXPECT_EQ(picture(*dialog), "0");
    const auto out = scratch.path() / "two.mp4";
    panel.pathEditor.setText(morvel::String(out.string()), false);
    ASSERT_TRUE(click(*dialog, panel.exportButton));
    // The encode runs while the loop is pumped, so this wait is given a limit of its own.
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return panel.status.startsWith("Completed"); }, 300000));
    // Joins the job before ffprobe opens the file, so the check does not rest on the status text
    // alone.
    editor->exportJob.waitUntilFinished();
    // The output options strip section headers and key names, leaving one bare value per line.
    // ffprobe prints them in its own field order, with the codec before the width and height.
    EXPECT_EQ(test::run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                         "stream=codec_name,width,height", "-of", "default=noprint_wrappers=1:nokey=1", out.string()})
                  .output,
              "h264\n160\n90\n");
    EXPECT_EQ(picture(*dialog), "0");
    ASSERT_TRUE(click(*dialog, panel.cancelButton));  // no export runs: closes the dialog
    ASSERT_TRUE(UiTestHost::pumpUntil(noDialog));
}

TEST_F(ExportAndSettingsX, TheSettingsWindowShowsItsFramesAndTheKeyReachesNoSelection) {
    test::EnvironmentScope env;
    // The variable and the file must be in place before the window opens, as it shows the settings
    // it finds then.
    env.set("ARDEL_AI_FILE", (scratch.path() / "ai.json").string());
    env.set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    // The apiKey mode is what makes the key box visible; the test asserts this before clicking
    // into it.
    test::writeFile(scratch.path() / "ai.json", R"({"providers": {"claude": {"mode": "apiKey"}}})");
    showAiSettingsDialog(nullptr, nullptr);
    morvel::DialogWindow* dialog = UiTestHost::shownDialog();
    ASSERT_NE(dialog, nullptr);
    auto& window = dynamic_cast<AiSettingsWindow&>(*dialog->getContentComponent());
    EXPECT_EQ(picture(*dialog), "0");

    morvel::TextEditor& key = window.providers[Claude].apiKey;
    ASSERT_TRUE(key.isVisible());
    ASSERT_TRUE(click(*dialog, key));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return key.hasKeyboardFocus(true); }));
    ASSERT_TRUE(UiTestHost::xdotool({"type", kCanary}));
    // getText gives the real characters although the box paints bullets, so the wait proves that
    // the whole key has arrived.
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return key.getText() == kCanary; }));
    ASSERT_TRUE(host->key("ctrl+a"));
    ASSERT_TRUE(host->key("ctrl+c"));
    // Gives Ctrl+C time to be handled. Without it the two searches could pass simply because
    // nothing had been copied yet.
    UiTestHost::settle();
    // Both selections are read because X11 programs usually offer marked text on PRIMARY at once
    // and use CLIPBOARD for an explicit copy.
    EXPECT_EQ(selection("clipboard").find(kCanary), std::string::npos);
    EXPECT_EQ(selection("primary").find(kCanary), std::string::npos);
    EXPECT_EQ(picture(*dialog), "0");  // bullets, as the software frame has them

    // The tab is known by its rectangle within the window, so the click goes to a point of the
    // window itself.
    const auto tab = window.tabRects[1].getCentre().toType<int>();
    ASSERT_TRUE(clickAt(*dialog, window, tab));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return window.tab == 1; }));
    EXPECT_EQ(picture(*dialog), "0");
    ASSERT_TRUE(click(*dialog, window.cancelButton));
    ASSERT_TRUE(UiTestHost::pumpUntil(noDialog));
}

TEST_F(ExportAndSettingsX, PreferencesTypedByXdotoolAreSavedClampedAndCancelKeepsBothFiles) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    test::EnvironmentScope env;
    // Both paths lie in the scratch folder and are set before the dialog opens, so OK writes
    // there.
    const auto prefs = scratch.path() / "Preferences.json", keys = scratch.path() / "Shortcuts.json";
    env.set("ARDEL_PREFS_FILE", prefs.string());
    env.set("ARDEL_SHORTCUTS_FILE", keys.string());
    ShortcutMap shortcuts;
    showPreferencesDialog(*editor, nullptr, &shortcuts, 0);
    morvel::DialogWindow* dialog = UiTestHost::shownDialog();
    ASSERT_NE(dialog, nullptr);
    auto& window = dynamic_cast<PreferencesWindow&>(*dialog->getContentComponent());
    EXPECT_EQ(picture(*dialog), "0");
    // Rows are found by position: 3 is the undo levels and 0, used further down, the autosave.
    // Inserting a row before them shifts these numbers.
    auto& undoLevels = dynamic_cast<morvel::TextEditor&>(window.generalPage->rowWidget(3));
    ASSERT_TRUE(click(*dialog, undoLevels));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return undoLevels.hasKeyboardFocus(true); }));
    ASSERT_TRUE(host->key("ctrl+a"));
    ASSERT_TRUE(UiTestHost::xdotool({"type", "99999"}));
    // The field keeps 99999 as typed. The limit of 10000 shows only after OK, in the editor and in
    // the saved file alike.
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return undoLevels.getText() == "99999"; }));
    EXPECT_EQ(picture(*dialog), "0");
    ASSERT_TRUE(click(*dialog, window.okButton));
    ASSERT_TRUE(UiTestHost::pumpUntil(noDialog));
    EXPECT_EQ(editor->undoLevels, 10000);
    EXPECT_EQ(
        test::runPython("import json, sys; print(json.load(open(sys.argv[1]))['undoLevels'])", {prefs.string()}).output,
        "10000\n");

    // The state to compare with after Cancel, taken once OK has saved and before the second dialog
    // opens.
    const std::string savedPrefs = test::readFile(prefs);
    // Whether the shortcuts file exists is remembered too, so Cancel can be shown neither to
    // create nor to remove it.
    const bool keysExisted = std::filesystem::exists(keys);
    const std::string savedKeys = keysExisted ? test::readFile(keys) : std::string();
    showPreferencesDialog(*editor, nullptr, &shortcuts, 1);
    // The first dialog is gone, so the references into it must no longer be used. The pointer is
    // fetched anew and the window gets a new name.
    dialog = UiTestHost::shownDialog();
    ASSERT_NE(dialog, nullptr);
    auto& again = dynamic_cast<PreferencesWindow&>(*dialog->getContentComponent());
    EXPECT_EQ(again.currentTab, 1);
    EXPECT_EQ(picture(*dialog), "0");
    const auto general = again.tabBox(0).getCentre();
    ASSERT_TRUE(clickAt(*dialog, again, general));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return again.currentTab == 0; }));
    auto& autosave = dynamic_cast<morvel::TextEditor&>(again.generalPage->rowWidget(0));
    ASSERT_TRUE(click(*dialog, autosave));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return autosave.hasKeyboardFocus(true); }));
    // Makes an unsaved change in the field, so that Cancel has something to drop.
    ASSERT_TRUE(UiTestHost::xdotool({"type", "7"}));
    ASSERT_TRUE(click(*dialog, again.cancelButton));
    ASSERT_TRUE(UiTestHost::pumpUntil(noDialog));
    EXPECT_EQ(test::readFile(prefs), savedPrefs);
    EXPECT_EQ(std::filesystem::exists(keys), keysExisted);
    if (keysExisted) {
        EXPECT_EQ(test::readFile(keys), savedKeys);
    }
    EXPECT_EQ(editor->undoLevels, 10000);
}

}  // namespace
}  // namespace ardel
