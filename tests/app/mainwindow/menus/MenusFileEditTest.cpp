// The File and Edit menus: dumps against goldens transcribed from their tables, the items run
// through the bar (one step each, one undo restores the project, dialogs open), "Open Recent"
// over real files that Python makes and deletes, the download entry that is read twice, and
// the interchange flows through the fake zenity.
#include <sys/stat.h>
#include <unistd.h>

#include "app/media/UrlImport.h"
#include "app/model/io/RecentProjects.h"
#include "app/ui/UserFiles.h"
#include "tests/app/editor/MediaFixtures.h"
#include "tests/app/mainwindow/MenuTestFixture.h"

namespace ardel::test::menus {
namespace {

// Flattens a menu to plain strings so that one comparison checks texts, order and separator places
// together. A separator's text is not read; it becomes "-", as in {"Trip...", "Old...", "-",
// "Clear Recent"}.
std::vector<morvel::String> labelsOf(const morvel::PopupMenu& menu) {
    std::vector<morvel::String> labels;
    for (const auto& item : menu.getItems())
        labels.push_back(item.isSeparator ? morvel::String("-") : item.text);
    return labels;
}

// Adds lookups in freshly built menus, a download that stays running on demand, and an offline
// item that can be clicked. The tests change the editor directly and then read or run the menus.
class FileEditMenus : public MenuTest {
protected:
    // Builds the menu anew on each call, so it shows the editor's present state. The reference
    // points into built_ and the next call of item() replaces that menu, so don't hold two results
    // at once. The label must match exactly; a wrong one throws and fails the test instead of
    // handing back a null.
    const morvel::PopupMenu::Item& item(int index, const morvel::String& label) {
        built_ = menu(index);
        for (const auto& i : built_.getItems())
            if (i.text == label)
                return i;
        throw std::runtime_error("no item " + label.toStdString());
    }
    // Finds "Open Recent" by position, the third entry of the File menu, so an entry added above
    // it means changing the index. The submenu is returned as a copy because the File menu around
    // it is a temporary that dies with this statement.
    morvel::PopupMenu recentMenu() { return *menu(kFile).getItems()[2].subMenu; }

    // A download held by a fake yt-dlp until the gate file exists.
    void startHeldDownload() {
        // The script looks for the gate file every 0.05 seconds and then exits with 1, so a
        // released download ends as a failed one and fetches nothing. The gate must not exist yet
        // when this is called, or the download would not be held at all.
        const fs::path tool = dir / "yt-dlp";
        test::writeFile(tool, "#!/bin/sh\nwhile [ ! -e '" + gate().string() + "' ]; do sleep 0.05; done\nexit 1\n");
        // The script is started as a program, so it needs its execute bits; a freshly written file
        // has none.
        fs::permissions(tool, fs::perms(0755));
        editor->download =
            std::make_unique<urlimport::Download>("https://example.com/watch?v=1", dir.path(), urlimport::Quality::h264,
                                                  urlimport::Tools{morvel::String(tool.string()), {}});
    }
    fs::path gate() const { return dir / "gate"; }

    // An offline movie in the pool, shown in the project panel; its id.
    std::int32_t offlineMedia() {
        // No file is read: the details are filled in by hand and the path leads nowhere, so the
        // tests using this need no media tools.
        MediaInfo gone;
        gone.name = "Gone.mov";
        gone.path = "/nowhere/Gone.mov";
        gone.kind = MediaKind::video;
        gone.duration = 10.0;
        gone.hasVideo = true;
        const std::int32_t media = editor->mediaPool.addOffline(gone);
        // The pool was changed directly, so the listeners are told by hand. The panel is then
        // shown and the messages drained before a caller asks for the row's bounds.
        editor->notify(&Editor::Listener::mediaListChanged);
        main->docking().showPanel(&main->project);
        guitest::drainMessages();
        return media;
    }
    // A click on the item's row in the project panel.
    void pressInProjectPanel(std::int32_t id) {
        // The row's bounds are in the panel's coordinates while the host takes its own, so the
        // centre is converted first. Press and release at the same point make a click without a
        // drag.
        const morvel::Rectangle<int> row = main->project.boundsOfItem(id);
        const morvel::Point<int> p = host.getLocalPoint(&main->project, row.getCentre());
        host.press(float(p.x), float(p.y));
        host.release(float(p.x), float(p.y));
        guitest::drainMessages();
    }

    // Owns the menu that the last item() call returned a reference into; as a local variable it
    // would be gone before the caller could read the entry.
    morvel::PopupMenu built_;
};

TEST_F(FileEditMenus, DumpsMatchTheTablesInEachState) {
    expectGolden(kFile, "file_nothing");
    expectGolden(kEdit, "edit_nothing");
    editor->select({4}, false);
    // The next two goldens are for exactly one selected clip, so a selection of another size stops
    // the test here rather than showing up as a puzzling text difference.
    ASSERT_EQ(editor->selection.size(), 1u);
    expectGolden(kFile, "file_one_clip");
    expectGolden(kEdit, "edit_one_clip");
    // Two steps, one undone, then a copy: both history labels and Paste Attributes.
    editor->select({2, 3}, false);
    editor->nudgeSelection(1);
    editor->nudgeSelection(1);
    editor->undo();
    editor->copySelection();
    expectGolden(kEdit, "edit_two_clips");
}

TEST_F(FileEditMenus, TurkishLabelsKeepTheirShortcutTexts) {
    editor->select({2, 3}, false);
    editor->nudgeSelection(1);
    editor->nudgeSelection(1);
    editor->undo();
    editor->copySelection();
    // Gives the Turkish File golden a running download, so the entry for cancelling it is covered
    // as well.
    startHeldDownload();
    // Switched on after the set-up and in force until the end of the test, so both goldens are
    // built in Turkish.
    ScopedTurkish turkish;
    expectGolden(kFile, "file_turkish");
    expectGolden(kEdit, "edit_turkish");
    // Lets the script leave its waiting loop.
    test::writeFile(gate(), "");
}

TEST_F(FileEditMenus, TheDownloadEntryIsReadWhenBuiltAndAgainWhenChosen) {
    startHeldDownload();
    expectGolden(kFile, "file_download_running");
    // Chosen while it runs: the download is asked to stop.
    ASSERT_TRUE(choose(kFile, "Cancel Download"));
    EXPECT_TRUE(editor->download->cancel.load());
    // The gate is still closed here, so the script would wait on; reaching done shows that the
    // cancel request alone ended the download.
    ASSERT_TRUE(test::waitUntil([&] { return editor->download->done.load(); }));
    // Dropped so that the second half starts with a new download whose cancel flag has not been
    // set.
    editor->download.reset();

    // Built while it runs, chosen after it finished: no cancel, the URL import instead.
    startHeldDownload();
    // Keeps the entry as it was built during the download. No other item() call may come before
    // the action runs, since that would replace the menu this refers to.
    const auto& entry = item(kFile, "Cancel Download");
    test::writeFile(gate(), "");
    ASSERT_TRUE(test::waitUntil([&] { return editor->download->done.load(); }));
    // Replaces the tool lookup with a fixed path, so the import dialog opens whether or not the
    // machine has the tool. Nothing is downloaded, so the path need not exist.
    main->downloadTools.ytDlp = [] { return morvel::String("/usr/bin/yt-dlp"); };
    // Runs the stored action itself. Going through the label again would look at the present menu,
    // where the entry for a finished download is a different one.
    entry.action();
    // The flag belongs to the download that has just finished; still false, it shows that the old
    // entry did not take the cancel path.
    EXPECT_FALSE(editor->download->cancel.load());
    morvel::AlertWindow* box = alert();
    ASSERT_NE(box, nullptr) << "the import dialog opens";
    EXPECT_EQ(box->getTitle(), "Import from URL");
    EXPECT_NE(box->getTextEditor("url"), nullptr);
    closeWindows();
    expectGolden(kFile, "file_nothing");
}

TEST_F(FileEditMenus, EditItemsAreOneStepThatOneUndoTakesBack) {
    // One menu item with the state it needs. The step is the name recorded in the history, which
    // can differ from the label: "Cut" records "Clear". The two flags ask for preparation that is
    // done before the history is cleared.
    struct Row {
        const char* label;
        std::vector<std::int32_t> selection;
        const char* step;
        bool copyFirst = false;
        bool upFirst = false;  // clip 4 moved to V2 first
    };
    for (const Row& row : {Row{"Cut", {2, 3}, "Clear"},
                           {"Clear", {2, 3}, "Clear"},
                           {"Ripple Delete", {2, 3}, "Ripple Delete"},
                           {"Paste", {4}, "Paste", true},
                           {"Paste Insert", {4}, "Paste Insert", true},
                           {"Nudge Selection Left (Ctrl+Left, Shift: 5)", {4}, "Nudge Left 1 Frame"},
                           {"Nudge Selection Right (Ctrl+Right, Shift: 5)", {4}, "Nudge Right 1 Frame"},
                           {"Nudge Selection Up (Alt+Up)", {4}, "Nudge Clip Up"},
                           {"Nudge Selection Down (Alt+Down)", {4}, "Nudge Clip Down", false, true}}) {
        SCOPED_TRACE(row.label);
        // Each row starts from a new copy of the fixture project, so an edit made by one row
        // cannot change what the next one works on.
        editor->sequence = test::editor::smallProject(1);
        editor->select(row.selection, false);
        // The paste rows need something on the clipboard, and copying clip 4 provides it.
        if (row.copyFirst)
            editor->copySelection();
        // Gives the "Nudge Selection Down" row a track below to move to.
        if (row.upFirst)
            editor->nudgeSelectionTrack(1);
        // Comes after the preparation, so that moving clip 4 up is not counted as a step, and
        // before the snapshot, so that the snapshot is the state one undo has to bring back.
        editor->clearHistory();
        const std::string before = projectJson();
        ASSERT_TRUE(choose(kEdit, row.label));
        ASSERT_FALSE(history().empty());
        EXPECT_EQ(history().back(), row.step);
        // Undo and Redo run from the menu too, named after the step.
        ASSERT_TRUE(choose(kEdit, trf("Undo {}", row.step)));
        // This proves the single step: had the item recorded two, one undo would leave the first
        // of them in place and the projects would differ.
        EXPECT_EQ(comparedInPython(before, projectJson()), "same\n");
        ASSERT_TRUE(choose(kEdit, trf("Redo {}", row.step)));
        // After the undo and redo the stack holds the item's one step again, with nothing added by
        // the two menu commands.
        EXPECT_EQ(editor->undoStack.size(), 1u);
    }
}

// First nothing is selected, copied or undoable, so the items must refuse both the menu choice and
// their keys. Later the selection and the clipboard are filled, and the same kinds of item run
// without recording a step.
TEST_F(FileEditMenus, SelectionItemsAndDisabledOnes) {
    EXPECT_FALSE(choose(kEdit, "Undo"));
    EXPECT_FALSE(choose(kEdit, "Cut"));
    EXPECT_FALSE(morvel::NativeMenuBar::keyPressed(morvel::KeyPress::createFromDescription("cmd + X")));
    EXPECT_FALSE(choose(kEdit, "Paste Attributes..."));
    EXPECT_FALSE(choose(kFile, "Properties..."));
    EXPECT_FALSE(morvel::NativeMenuBar::keyPressed(morvel::KeyPress::createFromDescription("cmd + shift + I")));
    EXPECT_FALSE(choose(kFile, "Link Media..."));
    // Covers the items ending in dots: a refused choice must not open its dialog either.
    EXPECT_EQ(shown<morvel::DialogWindow>(), nullptr);
    EXPECT_TRUE(history().empty());

    ASSERT_TRUE(choose(kEdit, "Select All"));
    // Nine is the number of clips in the fixture project; the copy below must put the same number
    // on the clipboard.
    EXPECT_EQ(editor->selection.size(), 9u);
    // Copy fills the clipboard, which Paste Attributes... then needs; no step.
    ASSERT_TRUE(choose(kEdit, "Copy"));
    EXPECT_EQ(editor->clipboard.size(), 9u);
    EXPECT_TRUE(item(kEdit, "Paste Attributes...").isEnabled);
    ASSERT_TRUE(morvel::NativeMenuBar::keyPressed(morvel::KeyPress::createFromDescription("cmd + shift + A")));
    EXPECT_TRUE(editor->selection.empty());
    // Frame 60 lies within clip 2, and the selection was just emptied, so finding clip 2 selected
    // afterwards is the work of the menu item.
    editor->setPlayhead(60);
    ASSERT_TRUE(choose(kEdit, "Select Clip at Playhead (D)"));
    EXPECT_TRUE(editor->selection.count(2));
    EXPECT_TRUE(history().empty());
}

TEST_F(FileEditMenus, DialogItemsOpenTheirDialogs) {
    // The attribute items need both a clipboard and a selected clip, so clip 2 is copied and stays
    // selected for the whole loop.
    editor->select({2}, false);
    editor->copySelection();
    for (const auto& [index, label] : std::vector<std::pair<int, const char*>>{{kEdit, "Paste Attributes..."},
                                                                               {kEdit, "Remove Attributes..."},
                                                                               {kEdit, "Preferences..."},
                                                                               {kEdit, "Keyboard Shortcuts..."},
                                                                               {kClip, "Speed/Duration..."}}) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(choose(index, label));
        EXPECT_NE(shown<morvel::DialogWindow>(), nullptr);
        // Closes the dialog before the next row; otherwise the search for a shown dialog could
        // find the previous one and pass wrongly.
        closeWindows();
    }
    // Properties of the selected clip: a window of its own.
    const int before = morvel::ComponentPeer::getNumPeers();
    // Checked by the number of native windows rather than by looking for a dialog, so the count is
    // taken before the item runs and must have grown afterwards.
    ASSERT_TRUE(choose(kFile, "Properties..."));
    guitest::drainMessages();
    EXPECT_GT(morvel::ComponentPeer::getNumPeers(), before);
    EXPECT_TRUE(history().empty());
}

TEST_F(FileEditMenus, ProjectPanelItemsHaveTheirPropertiesAndOfflineOnesTheirLink) {
    MediaInfo gone;
    gone.name = "Gone.mov";
    gone.path = "/nowhere/Gone.mov";
    gone.kind = MediaKind::video;
    gone.duration = 10.0;
    gone.hasVideo = true;
    const std::int32_t media = editor->mediaPool.addOffline(gone);
    editor->notify(&Editor::Listener::mediaListChanged);
    main->docking().showPanel(&main->project);
    guitest::drainMessages();
    // The two rows are clicked for real, so the test also covers the way from the panel's
    // selection to the menu's enabled state.
    const auto pressOn = [&](std::int32_t id) {
        const morvel::Rectangle<int> row = main->project.boundsOfItem(id);
        const morvel::Point<int> p = host.getLocalPoint(&main->project, row.getCentre());
        host.press(float(p.x), float(p.y));
        host.release(float(p.x), float(p.y));
        guitest::drainMessages();
    };
    pressOn(media);
    // The menu entries follow the panel's primary item. If the click missed its row, the checks
    // below would be about something else, so the test stops here.
    ASSERT_EQ(main->project.primary(), media);
    EXPECT_TRUE(item(kFile, "Link Media...").isEnabled);
    EXPECT_TRUE(item(kFile, "Properties...").isEnabled);
    const int before = morvel::ComponentPeer::getNumPeers();
    ASSERT_TRUE(choose(kFile, "Properties..."));
    guitest::drainMessages();
    EXPECT_GT(morvel::ComponentPeer::getNumPeers(), before);
    closeWindows();

    // The sequence's row (a negative id): properties, but nothing to link.
    pressOn(-editor->sequence.id);
    ASSERT_EQ(main->project.primary(), -editor->sequence.id);
    EXPECT_FALSE(item(kFile, "Link Media...").isEnabled);
    EXPECT_TRUE(item(kFile, "Properties...").isEnabled);
}

TEST_F(FileEditMenus, AnOnlineItemHasNothingToLink) {
    const test::editor::MediaFixtures& fixtures = test::editor::MediaFixtures::get();
    // The still image is produced by outside tools, so without them the test is skipped rather
    // than failed.
    if (!fixtures.ok)
        GTEST_SKIP() << "ffmpeg or sox missing";
    morvel::String error;
    const std::int32_t media = editor->mediaPool.importFile(morvel::String(fixtures.file("still.png").string()), error);
    // An id of 0 means that the import failed, with the reason in the error text.
    ASSERT_NE(media, 0) << error.toStdString();
    editor->notify(&Editor::Listener::mediaListChanged);
    main->docking().showPanel(&main->project);
    guitest::drainMessages();
    pressInProjectPanel(media);
    ASSERT_EQ(main->project.primary(), media);
    EXPECT_FALSE(item(kFile, "Link Media...").isEnabled);
    EXPECT_TRUE(item(kFile, "Properties...").isEnabled);
    EXPECT_FALSE(choose(kFile, "Link Media..."));
}

TEST_F(FileEditMenus, CaptionsExportNeedsACaption) {
    EXPECT_TRUE(item(kFile, "Export Captions (.srt / .vtt)...").isEnabled);
    editor->sequence.captions.clear();
    // The entry is built again by this call, so it sees that the captions were just removed; a
    // menu kept from the line before would still be enabled.
    EXPECT_FALSE(item(kFile, "Export Captions (.srt / .vtt)...").isEnabled);
}

TEST_F(FileEditMenus, NewProjectAsksOnlyAboutUnsavedChanges) {
    // Unmodified: replaced at once.
    editor->modified = false;
    ASSERT_TRUE(choose(kFile, "New Project"));
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(editor->sequence.video[0].clips.empty());

    // The first part replaced the project with an empty one, so the fixture is put back. Assigning
    // the sequence bypasses the editor's commands, so the modified flag is set by hand as well.
    editor->sequence = test::editor::smallProject(1);
    editor->modified = true;
    ASSERT_TRUE(choose(kFile, "New Project"));
    morvel::AlertWindow* box = alert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTitle(), "New Project");
    EXPECT_EQ(box->getMessage(), "Unsaved changes will be lost.");
    ASSERT_EQ(box->getNumButtons(), 2);
    EXPECT_EQ(box->getButton(0)->getButtonText(), "Continue");
    EXPECT_EQ(box->getButton(1)->getButtonText(), "Cancel");
    box->triggerButtonClick("Cancel");
    guitest::drainMessages();
    // Cancelling must keep the project: the fixture has four clips on its first video track.
    EXPECT_EQ(editor->sequence.video[0].clips.size(), 4u);

    // The cancelled question left the modified flag set, so the same choice asks again, and this
    // time the answer is to continue.
    ASSERT_TRUE(choose(kFile, "New Project"));
    ASSERT_NE(alert(), nullptr);
    alert()->triggerButtonClick("Continue");
    guitest::drainMessages();
    EXPECT_TRUE(editor->sequence.video[0].clips.empty());
}

TEST_F(FileEditMenus, OpenRecentFollowsTheFilesOnDisk) {
    // Empty: only the disabled "Clear Recent", no separator.
    EXPECT_EQ(labelsOf(recentMenu()), std::vector<morvel::String>{"Clear Recent"});
    EXPECT_FALSE(recentMenu().getItems()[0].isEnabled);

    const fs::path films = dir / "Films";
    ASSERT_EQ(test::runPython("import os, sys; os.makedirs(sys.argv[1]);"
                              " [open(os.path.join(sys.argv[1], n), 'w').close() for n in ('Trip.ardel', 'Old.ardel')]",
                              {films.string()})
                  .exitCode,
              0);
    // The later addition is listed first: Old goes in before Trip, and the menu shows Trip above
    // Old.
    recent::add(morvel::String((films / "Old.ardel").string()));
    recent::add(morvel::String((films / "Trip.ardel").string()));
    const std::string folder = films.string();
    // An entry's text is the file name, three spaces and the folder, which keeps files of the same
    // name in different folders apart.
    EXPECT_EQ(labelsOf(recentMenu()),
              (std::vector<morvel::String>{"Trip.ardel   " + folder, "Old.ardel   " + folder, "-", "Clear Recent"}));
    // Kept in a variable because the loop needs the menu to outlive it; looping over the items of
    // a temporary menu would read freed memory.
    const morvel::PopupMenu both = recentMenu();
    for (const auto& entry : both.getItems())
        EXPECT_TRUE(entry.isSeparator || entry.isEnabled) << entry.text.toStdString();

    // Only the file is removed, not its list entry. The next menu must still show the entry,
    // disabled and marked, while the one below it stays enabled.
    ASSERT_EQ(test::runPython("import os, sys; os.remove(sys.argv[1])", {(films / "Trip.ardel").string()}).exitCode, 0);
    const morvel::PopupMenu after = recentMenu();
    EXPECT_EQ(after.getItems()[0].text, "Trip.ardel   " + folder + "  (missing)");
    EXPECT_FALSE(after.getItems()[0].isEnabled);
    EXPECT_TRUE(after.getItems()[1].isEnabled);
    {
        ScopedTurkish turkish;
        EXPECT_EQ(recentMenu().getItems()[0].text, "Trip.ardel   " + folder + "  (bulunamadı)");
    }

    ASSERT_TRUE(chooseInSubMenu(kFile, "Open Recent", "Clear Recent"));
    EXPECT_TRUE(recent::load().empty());
    EXPECT_EQ(labelsOf(recentMenu()), std::vector<morvel::String>{"Clear Recent"});
}

TEST_F(FileEditMenus, HostileRecentListsAreShownSafely) {
    // A thousand entries, names with a newline and with bytes that are no UTF-8, a folder that
    // is a file (its status cannot be read) and a name too long for the system.
    const fs::path odd = dir / "odd";
    // The list file that recent::load() reads in this test; writing it directly gets entries in
    // that recent::add() might not accept.
    const fs::path list = dir / "Recent.json";
    // Python works with the names as bytes. The "surrogateescape" handler carries a byte such as
    // 0xff through the text and writes the same byte out again, so the list file itself is not
    // valid UTF-8. It gets 1004 entries: two real files, two impossible paths and a thousand
    // missing ones.
    const auto made = test::runPython(
        "import json, os, sys\n"
        "odd = sys.argv[1]; os.makedirs(odd)\n"
        "names = [b'two\\nlines.ardel', b'bad\\xff\\xfe.ardel']\n"
        "for n in names: open(os.path.join(odd.encode(), n), 'w').close()\n"
        "open(os.path.join(odd, 'plain'), 'w').close()\n"
        "entries = [os.path.join(odd.encode(), n).decode('utf-8', 'surrogateescape') for n in names]\n"
        "entries += [os.path.join(odd, 'plain', 'inside.ardel'), os.path.join(odd, 'x' * 5000 + '.ardel')]\n"
        "entries += ['/no/such/mount/%d.ardel' % i for i in range(1000)]\n"
        "data = json.dumps(entries, ensure_ascii=False).encode('utf-8', 'surrogateescape')\n"
        "open(sys.argv[2], 'wb').write(data)\n",
        {odd.string(), list.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::vector<morvel::String> paths = recent::load();
    // The list is cut to its limit when it is loaded, not when the menu is drawn, so the menu's
    // size follows from the number of paths.
    ASSERT_EQ(paths.size(), std::size_t(recent::kMaxRecentProjects));
    const morvel::PopupMenu shownMenu = recentMenu();
    // The two further items are the separator and "Clear Recent".
    ASSERT_EQ(shownMenu.getItems().size(), paths.size() + 2);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto& entry = shownMenu.getItems()[i];
        const std::string& label = entry.text.toStdString();
        // One of the labels is over 5000 characters long, so the trace shows just its start.
        SCOPED_TRACE(label.substr(0, 80));
        EXPECT_EQ(label.find('\n'), std::string::npos);
        // Decoding to UTF-32 and encoding again gives back the same bytes only if the label was
        // valid UTF-8 to begin with.
        EXPECT_EQ(morvel::String(std::u32string_view(entry.text.toUTF32())).toStdString(), label) << "not UTF-8";
        // The first two entries are the real files. A path that leads through a plain file and a
        // name that is too long count as missing, just like a file that is not there.
        EXPECT_EQ(entry.isEnabled, i < 2);
        EXPECT_EQ(label.ends_with("  (missing)"), i >= 2);
    }
    // The three bytes EF BF BD are the replacement character U+FFFD. The newline becomes one of
    // them, and in the next label the two bad bytes become one each.
    EXPECT_EQ(shownMenu.getItems()[0].text.toStdString(), "two\xEF\xBF\xBDlines.ardel   " + odd.string());
    EXPECT_EQ(shownMenu.getItems()[1].text.toStdString(), "bad\xEF\xBF\xBD\xEF\xBF\xBD.ardel   " + odd.string());
}

// Puts a scripted chooser in the place of the real one. Environment variables set its answer and
// its exit status, and a log keeps the arguments it was started with, so a test can see which
// chooser was opened and what it proposed.
class InterchangeFlows : public FileEditMenus {
protected:
    InterchangeFlows() {
        fs::create_directories(dir / "bin");
        fs::copy_file(test::testScript("framework/gui/x11/fake_zenity.py"), dir / "bin" / "zenity");
        // The folder goes in front of the existing path so that the copy named "zenity" is found
        // before an installed one, while Python and the other tools can still be found.
        env.set("PATH", (dir / "bin").string() + ":" + std::getenv("PATH"));
        env.set("FAKE_ZENITY_LOG", (dir / "argv").string());
        // By default a chooser is answered; tests that want it cancelled set 1.
        env.set("FAKE_ZENITY_EXIT", "0");
    }
    void answer(const fs::path& chosen) { env.set("FAKE_ZENITY_OUT", chosen.string() + "\n"); }
    std::vector<std::string> zenityArgs() const {
        std::vector<std::string> out;
        const std::string all = test::readFile(dir / "argv");
        // The log separates the arguments with NUL bytes. When no further NUL is found, the end is
        // clamped to the text's length, so the last piece is taken too: "a\0b" gives "a" and "b".
        // A closing NUL adds one empty string, which does no harm in a search by prefix.
        for (std::size_t at = 0; at <= all.size();) {
            const std::size_t end = std::min(all.find('\0', at), all.size());
            out.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
    std::string argument(const std::string& prefix) const {
        for (const std::string& a : zenityArgs())
            if (a.starts_with(prefix))
                return a.substr(prefix.size());
        return "<none>";
    }
    // The name proposed in the panel, which opens in the project's folder.
    std::string proposedName() const {
        // The folder is part of the prefix: for the folder /p, "--filename=/p/x.edl" gives
        // "x.edl", while a proposal in another folder is not matched.
        return argument("--filename=" + editor->projectFolder().getFullPathName().toStdString() + "/");
    }
};

// The fixture's clips whose media is gone are left out of an XML export, which names them.
void dismissLeftOutClips(morvel::AlertWindow* box) {
    // In a helper this assertion leaves just the helper, so the calling test goes on after a
    // failure; the return still keeps the null pointer from being used below.
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->getMessage().startsWith("Left out of the file, having no media:"))
        << box->getMessage().toStdString();
    box->triggerButtonClick("OK");
    guitest::drainMessages();
}

TEST_F(InterchangeFlows, ExportsProposeOneFileNameAndWriteTheFile) {
    editor->sequence.name = "a/../b";
    // The expected name comes from the same function the application has for this. The check after
    // it makes sure that the slashes are really gone, so the comparison further down means
    // something.
    const std::string proposed = safeFileName("a/../b").toStdString();
    ASSERT_EQ(proposed.find('/'), std::string::npos);
    struct Row {
        const char* label;
        const char* title;
        const char* extension;
        const char* firstLine;
    };
    for (const Row& row : {Row{"Export EDL (CMX3600)...", "Export EDL", "edl", "TITLE:"},
                           {"Export Final Cut Pro XML...", "Export XML", "xml", "<?xml"}}) {
        SCOPED_TRACE(row.label);
        const fs::path out = dir / (std::string("out.") + row.extension);
        answer(out);
        ASSERT_TRUE(choose(kFile, row.label));
        EXPECT_EQ(argument("--title="), row.title);
        EXPECT_EQ(proposedName(), proposed + "." + row.extension);
        // The XML export reports the clips it left out and the EDL export does not. Once that box
        // is dismissed, neither may have another one open.
        if (std::string_view(row.extension) == "xml")
            dismissLeftOutClips(alert());
        EXPECT_EQ(alert(), nullptr);
        // Six characters are enough for both formats: "TITLE:" is exactly six long and "<?xml" is
        // five, hence the comparison by prefix.
        const auto first =
            test::runPython("import sys; print(open(sys.argv[1]).readline().strip()[:6])", {out.string()});
        EXPECT_TRUE(first.output.starts_with(row.firstLine)) << first.output;
    }
}

// One long session in which each part builds on the files and the project path left by the part
// before, so the order of the blocks matters.
TEST_F(InterchangeFlows, ProjectItemsRunTheProjectCommands) {
    const fs::path saved = dir / "saved.ardel";
    // Reads the name from the file itself, not from the editor. Python's print adds a newline,
    // which is why the expected values end in one.
    const auto nameInFile = [](const fs::path& file) {
        return test::runPython("import json, sys; print(json.load(open(sys.argv[1]))['sequence']['name'])",
                               {file.string()})
            .output;
    };
    // A save writes on a worker: done once the project is no longer modified.
    const auto written = [&] {
        // Messages are drained on every poll because the test itself occupies the message thread
        // while it waits.
        return test::waitUntil([&] {
            guitest::drainMessages();
            return !editor->modified;
        });
    };
    // Save of a never-saved project asks where; the chosen name gets the extension.
    answer(dir / "saved");
    // The flag must be set before each save, since written() waits for it to clear; were it clear
    // already, the wait would end at once, perhaps before the file is there.
    editor->setDirty(true);
    ASSERT_TRUE(choose(kFile, "Save"));
    ASSERT_TRUE(written());
    EXPECT_EQ(argument("--title="), "Save Project");
    EXPECT_EQ(editor->projectPath.getFullPathName().toStdString(), saved.string());
    EXPECT_EQ(nameInFile(saved), "Sequence 1\n");
    EXPECT_FALSE(editor->modified);

    // Save again writes in place without a chooser, by the item's key as well.
    fs::remove(dir / "argv");
    // A new name makes this save tell apart from the last one when the file is read back.
    editor->sequence.name = "Second";
    editor->setDirty(true);
    ASSERT_TRUE(morvel::NativeMenuBar::keyPressed(morvel::KeyPress::createFromDescription("cmd + S")));
    ASSERT_TRUE(written());
    EXPECT_FALSE(fs::exists(dir / "argv"));
    EXPECT_EQ(nameInFile(saved), "Second\n");

    // Save As... always asks, proposing the sequence's name.
    const fs::path other = dir / "other.ardel";
    answer(other);
    editor->setDirty(true);
    ASSERT_TRUE(choose(kFile, "Save As..."));
    ASSERT_TRUE(written());
    EXPECT_EQ(proposedName(), "Second.ardel");
    EXPECT_EQ(editor->projectPath.getFullPathName().toStdString(), other.string());
    EXPECT_EQ(nameInFile(other), "Second\n");

    // Open Project... reads the chosen file.
    editor->sequence.name = "Unsaved";
    // Cleared so that opening another project has no unsaved changes to ask about; the check for
    // an alert below relies on it.
    editor->setDirty(false);
    // The file is given a name found nowhere else: memory holds "Unsaved" and other.ardel holds
    // "Second", so reading "Opened" afterwards can only come from this file.
    test::writeFile(saved, test::readFile(other));
    ASSERT_EQ(test::runPython("import json, sys; d = json.load(open(sys.argv[1])); d['sequence']['name'] = 'Opened';"
                              " json.dump(d, open(sys.argv[1], 'w'))",
                              {saved.string()})
                  .exitCode,
              0);
    answer(saved);
    ASSERT_TRUE(choose(kFile, "Open Project..."));
    EXPECT_EQ(argument("--title="), "Open Project");
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(editor->sequence.name, "Opened");
    EXPECT_EQ(editor->projectPath.getFullPathName().toStdString(), saved.string());

    // An enabled recent entry opens its file: both saves put theirs in the list.
    const std::string label = "other.ardel   " + dir.path().string();
    const morvel::PopupMenu recentList = recentMenu();
    // Four items are the two saved projects, the separator and "Clear Recent".
    ASSERT_EQ(recentList.getItems().size(), 4u);
    EXPECT_TRUE(recentList.getItems()[0].isEnabled);
    fs::remove(dir / "argv");
    ASSERT_TRUE(chooseInSubMenu(kFile, "Open Recent", morvel::String(label)));
    EXPECT_FALSE(fs::exists(dir / "argv")) << "a recent project opens without a chooser";
    EXPECT_EQ(alert(), nullptr);
    // This name is stored in other.ardel, while the project open until now was called "Opened", so
    // the file was really read.
    EXPECT_EQ(editor->sequence.name, "Second");
    EXPECT_EQ(editor->projectPath.getFullPathName().toStdString(), other.string());
    EXPECT_TRUE(history().empty());

    // Import from URL... opens the download dialog.
    main->downloadTools.ytDlp = [] { return morvel::String("/usr/bin/yt-dlp"); };
    ASSERT_TRUE(choose(kFile, "Import from URL..."));
    morvel::AlertWindow* box = alert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTitle(), "Import from URL");
    EXPECT_NE(box->getTextEditor("url"), nullptr);
    EXPECT_NE(box->getComboBoxComponent("quality"), nullptr);
    closeWindows();
    // Opening and closing the dialog must not start a download.
    EXPECT_EQ(editor->download, nullptr);
}

TEST_F(InterchangeFlows, HostileSequenceNamesProposeOneVisibleFileName) {
    // Every chooser is cancelled, so no file is written under these names; what counts is the name
    // proposed to it.
    env.set("FAKE_ZENITY_EXIT", "1");
    for (const char* name : {"", "..", "../../etc/passwd", "/abs/path", ".hidden", "a\nb"}) {
        SCOPED_TRACE(name);
        editor->sequence.name = name;
        for (const char* label : {"Export EDL (CMX3600)...", "Export Final Cut Pro XML..."}) {
            fs::remove(dir / "argv");
            ASSERT_TRUE(choose(kFile, label));
            const std::string proposed = proposedName();
            // The proposal must be a single path component, must not start with a dot and must
            // hold no newline. For the empty name this rules out the bare extension ".edl", which
            // would be a hidden file.
            EXPECT_EQ(test::runPython("import os, sys; p = sys.argv[1]; print(os.path.basename(p) == p and"
                                      " not p.startswith('.') and '\\n' not in p)",
                                      {proposed})
                          .output,
                      "True\n")
                << proposed;
        }
    }
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(InterchangeFlows, LinkMediaAsksForTheOfflineItemsFile) {
    const std::int32_t media = offlineMedia();
    pressInProjectPanel(media);
    ASSERT_EQ(main->project.primary(), media);
    // The chooser is cancelled, so the test sees which item it asked about and that the item stays
    // offline.
    env.set("FAKE_ZENITY_EXIT", "1");
    ASSERT_TRUE(choose(kFile, "Link Media..."));
    EXPECT_EQ(argument("--title="), "Link Media: Gone.mov");
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(editor->mediaPool.info(media)->offline);
}

TEST_F(InterchangeFlows, AnXmlImportAddsTheSequenceAsOneStepAndShowsNothing) {
    const fs::path xml = dir / "Round.xml";
    // Set once for both directions: the export writes this file and the import reads it back.
    answer(xml);
    ASSERT_TRUE(choose(kFile, "Export Final Cut Pro XML..."));
    ASSERT_TRUE(fs::exists(xml));
    dismissLeftOutClips(alert());
    // Taken after the export and before the import, so the undo at the end is compared with the
    // state the import started from.
    const std::string before = projectJson();
    const std::size_t sequences = editor->sequences.size();
    ASSERT_TRUE(choose(kFile, "Import Final Cut Pro XML..."));
    EXPECT_EQ(argument("--title="), "Import XML");
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(history(), std::vector<std::string>{"Import XML"});
    EXPECT_EQ(editor->sequences.size(), sequences + 1);
    EXPECT_NE(editor->sequence.id, 1) << "the imported sequence is open";
    ASSERT_TRUE(choose(kEdit, "Undo Import XML"));
    EXPECT_EQ(comparedInPython(before, projectJson()), "same\n");
}

TEST_F(InterchangeFlows, PanelItemsOpenTheirPanelsChoosers) {
    // Each chooser cancelled: which one opened shows in its title.
    env.set("FAKE_ZENITY_EXIT", "1");
    for (const auto& [label, title] : std::vector<std::pair<const char*, const char*>>{
             {"Import...", "Import"},
             {"Import Image Sequence...", "Import Image Sequence (select one image of the sequence)"},
             {"Import Captions (.srt / .vtt)...", "Import Captions"},
             {"Export Captions (.srt / .vtt)...", "Export Captions"},
             {"Export Frame", "Export Frame"}}) {
        SCOPED_TRACE(label);
        // Without this, an item that opens no chooser could pass on the title logged by an earlier
        // one.
        fs::remove(dir / "argv");
        ASSERT_TRUE(choose(kFile, label));
        EXPECT_EQ(argument("--title="), title);
        EXPECT_EQ(alert(), nullptr);
    }
    EXPECT_TRUE(history().empty());
    // The export form is brought forward in its frame.
    ASSERT_TRUE(choose(kFile, "Export Media..."));
    EXPECT_EQ(main->docking().bottomLeft().currentComponent(), main->exportPanel.get());
}

TEST_F(InterchangeFlows, AnExportThatCannotWriteShowsTheEditorsText) {
    test::writeFile(dir / "plain", "");
    // The first target's folder does not exist, and the second leads through a regular file;
    // neither can be opened for writing, whoever runs the test.
    std::vector<fs::path> targets = {dir / "missing" / "out.edl", dir / "plain" / "out.edl"};
    // Permissions do not stop the superuser.
    if (::geteuid() != 0) {
        fs::create_directories(dir / "readonly");
        ::chmod((dir / "readonly").c_str(), 0555);
        targets.push_back(dir / "readonly" / "out.edl");
    }
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.string());
        answer(target);
        ASSERT_TRUE(choose(kFile, "Export EDL (CMX3600)..."));
        morvel::AlertWindow* box = alert();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getTitle(), "Export EDL");
        // The message gives the file's name without its folder, so it is the same for all targets.
        EXPECT_EQ(box->getMessage(), "Could not write the file: out.edl");
        EXPECT_FALSE(fs::exists(target));
        closeWindows();
    }
    ::chmod((dir / "readonly").c_str(), 0755);
}

TEST_F(InterchangeFlows, ACancelledChooserShowsNothing) {
    env.set("FAKE_ZENITY_EXIT", "1");
    // A path is set along with the cancelling exit status, and still no file may be written there.
    answer(dir / "never.xml");
    for (const char* label :
         {"Import Final Cut Pro XML...", "Export EDL (CMX3600)...", "Export Final Cut Pro XML..."}) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(choose(kFile, label));
        EXPECT_EQ(alert(), nullptr);
    }
    EXPECT_FALSE(fs::exists(dir / "never.xml"));
    EXPECT_TRUE(history().empty());
}

TEST_F(InterchangeFlows, HostileImportsShowTheReadersErrorAndAddNothing) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A run of 100000 opening brackets, to see that the reader answers with an error rather than
    // exhausting the stack.
    const std::string deep = std::string(100000, '<') + "xmeml>";
    // The inputs range from an empty file over wrong formats and an xmeml without a sequence to
    // one cut off inside a name. In the entity case &b; stands for four times &a;, sixteen letters
    // in all.
    for (const Case& c : {Case{"empty.xml", ""},
                          {"text.xml", "not xml at all"},
                          {"other.xml", "<?xml version=\"1.0\"?><svg></svg>"},
                          {"nosequence.xml", "<?xml version=\"1.0\"?><xmeml version=\"5\"></xmeml>"},
                          {"deep.xml", deep},
                          {"entities.xml",
                           "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\"><!ENTITY b "
                           "\"&a;&a;&a;&a;\">]><xmeml>&b;</xmeml>"},
                          {"truncated.xml", "<?xml version=\"1.0\"?><xmeml version=\"5\"><sequence><name>x"}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        test::writeFile(file, c.bytes);
        // A second editor reads the same file first, and its error is what the box must show. The
        // reader's wording can change without touching this test, and the editor behind the menu
        // stays unused until the item runs.
        auto probe = test::editor::headlessEditor();
        const morvel::String expected = probe->importFcpXml(morvel::String(file.string()));
        // An empty result would mean success, so this makes sure that the reader does refuse the
        // input.
        ASSERT_FALSE(expected.isEmpty());
        const std::string before = projectJson();
        // The media pool is counted separately, so that media added before the reader gave up
        // would be noticed too.
        const std::size_t poolBefore = editor->mediaPool.all().size();
        answer(file);
        ASSERT_TRUE(choose(kFile, "Import Final Cut Pro XML..."));
        EXPECT_EQ(argument("--title="), "Import XML");
        morvel::AlertWindow* box = alert();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getTitle(), "Import XML");
        EXPECT_EQ(box->getMessage(), expected);
        EXPECT_EQ(comparedInPython(before, projectJson()), "same\n");
        EXPECT_EQ(editor->mediaPool.all().size(), poolBefore);
        EXPECT_TRUE(history().empty());
        // The box is closed so that the next row's alert is its own.
        closeWindows();
    }
}

}  // namespace
}  // namespace ardel::test::menus
