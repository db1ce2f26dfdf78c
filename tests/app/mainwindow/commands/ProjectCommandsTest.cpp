// The project and file commands over a headless main component: the save chooser's proposal
// and the names it gives, opening bad files and missing recent ones, quitting with and without
// unsaved work (the settings files read by Python before the question is answered), the web
// download dialog's address and quality rules, the MCP texts and buttons, and the diagnostic
// report opened by Python's zipfile.
#include <regex>

#include "app/base/Language.h"
#include "app/mainwindow/commands/ProjectCommandTexts.h"
#include "app/model/io/RecentProjects.h"
#include "app/ui/UserFiles.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/app/mainwindow/CommandsFixture.h"

namespace ardel {
namespace {

using test::commands::CommandsTest;
namespace fs = std::filesystem;

// ---- Saving ----

TEST_F(CommandsTest, SavingANeverSavedProjectProposesOneFileNameComponent) {
    // The expected name is computed with safeFileName() itself, so the choice of replacement
    // characters is left to that function. The Python check then holds the result to what matters
    // here: a bare file name with no directory part and no ".." component.
    editor->sequence.name = "a/../b";
    EXPECT_FALSE(save(false));  // the chooser is cancelled
    ASSERT_TRUE(chooserRan()) << "Save of a never-saved project opens the chooser";
    const std::string proposed = proposedName();
    EXPECT_EQ(proposed, (safeFileName("a/../b") + ".ardel").toStdString());
    EXPECT_EQ(test::runPython("import os, sys; p = sys.argv[1]; print(os.path.basename(p) == p and '..' not in "
                              "p.split(os.sep))",
                              {proposed})
                  .output,
              "True\n");
    EXPECT_EQ(shown(), "") << "a cancelled chooser says nothing";
}

// save(true) asks for a name even though an earlier row has already given the project a path. The
// ending is compared case-sensitively and a foreign extension is kept: "upper.ARDEL" becomes
// "upper.ARDEL.ardel", and "notes.txt" becomes "notes.txt.ardel".
TEST_F(CommandsTest, TheChosenNameGetsTheProjectExtensionUnlessItEndsInExactlyThat) {
    struct Row {
        const char* chosen;
        const char* written;
    };
    for (const Row& row : {Row{"plain", "plain.ardel"},
                           {"done.ardel", "done.ardel"},
                           {"notes.txt", "notes.txt.ardel"},
                           {"upper.ARDEL", "upper.ARDEL.ardel"}}) {
        answer(dir / row.chosen);
        EXPECT_TRUE(save(true)) << row.chosen;
        const fs::path written = dir / row.written;
        EXPECT_EQ(editor->projectPath.getFullPathName().toStdString(), written.string()) << row.chosen;
        // Reading the file back at the extended path shows that the project really went there and
        // is valid JSON. The sequence keeps its own name, "Sequence 1", whatever the file is
        // called.
        EXPECT_EQ(test::runPython("import json, sys; print(json.load(open(sys.argv[1]))['sequence']['name'])",
                                  {written.string()})
                      .output,
                  "Sequence 1\n")
            << row.chosen;
        EXPECT_FALSE(editor->modified);
    }
}

// save(false) runs twice here. The first time the project has no path and takes one from the
// chooser; the second time it must write to that path without asking.
TEST_F(CommandsTest, SaveOfASavedProjectWritesInPlaceAndAFailureIsShown) {
    answer(dir / "first.ardel");
    ASSERT_TRUE(save(false));
    // Clears the trace left by the first save's chooser, so that chooserRan() below speaks of the
    // second save alone.
    fs::remove(dir / "argv");
    editor->setDirty(true);
    EXPECT_TRUE(save(false));
    EXPECT_FALSE(chooserRan()) << "Save of a saved project asks no chooser";
    EXPECT_FALSE(editor->modified);

    test::writeFile(dir / "plainfile", "x");
    // plainfile is an ordinary file, so nothing can be created beneath it. The write therefore
    // fails without depending on the permissions of the user who runs the test.
    answer(dir / "plainfile" / "inside.ardel");
    EXPECT_FALSE(save(true));
    EXPECT_TRUE(shown().starts_with("Save: ")) << shown();
    EXPECT_GT(shown().size(), std::string("Save: ").size()) << "the writer's error is shown";
    // After the failed save under a new name the project still belongs to first.ardel, so a later
    // plain Save goes to the last file that was written successfully.
    EXPECT_EQ(editor->projectPath.getFullPathName().toStdString(), (dir / "first.ardel").string());
}

// ---- Opening ----

TEST_F(CommandsTest, OpeningABadFileShowsTheReadersErrorAndLeavesTheProjectAlone) {
    answer(dir / "good.ardel");
    ASSERT_TRUE(save(true));
    const std::string good = test::readFile(dir / "good.ardel");
    test::writeFile(dir / "text.ardel", "not a project at all\n");
    // Half of a saved project is broken JSON, because its outermost object is never closed. This
    // row starts out looking like a real project, unlike text.ardel, which is wrong from the first
    // character.
    test::writeFile(dir / "truncated.ardel", good.substr(0, good.size() / 2));
    {
        // The 100 MiB name sits inside well-formed JSON, so a syntax error cannot be the reason
        // for the refusal. The inner scope frees the string before the files are opened.
        std::string huge = "{\"sequence\": {\"name\": \"";
        huge.append(100u * 1024 * 1024, 'x');
        huge += "\"}}";
        test::writeFile(dir / "huge.ardel", huge);
    }
    // The state is captured once, after the good save, and compared after each bad file. A reader
    // that altered the project before it noticed the error would be caught here even if the path
    // stayed the same.
    const std::string before = projectJson();
    for (const char* name : {"text.ardel", "truncated.ardel", "huge.ardel", "absent.ardel"}) {
        answer(dir / name);
        main->openProjectDialog();
        EXPECT_EQ(chooserArgument("title"), "Open Project") << name;
        EXPECT_TRUE(shown().starts_with("Open Project: ")) << name << ": " << shown();
        EXPECT_GT(shown().size(), std::string("Open Project: ").size()) << name;
        // Closes the error box, so that the next round's shown() speaks of the next file.
        press("OK");
        EXPECT_EQ(projectJson(), before) << name;
        EXPECT_EQ(editor->projectPath.getFullPathName().toStdString(), (dir / "good.ardel").string()) << name;
    }
}

// The order matters: the question comes first, so Cancel must leave no chooser run behind, while
// Continue goes on to the chooser. Agreeing to lose the changes does not clear the modified flag
// by itself.
TEST_F(CommandsTest, UnsavedChangesAreAskedAboutBeforeTheChooser) {
    editor->setDirty(true);
    main->openProjectDialog();
    EXPECT_EQ(shown(), "Open Project: Unsaved changes will be lost.");
    EXPECT_EQ(buttons(), (std::vector<std::string>{"Continue", "Cancel"}));
    EXPECT_EQ(alert()->getIconType(), morvel::AlertWindow::WarningIcon);
    press("Cancel");
    EXPECT_FALSE(chooserRan());

    main->openProjectDialog();
    press("Continue");
    EXPECT_TRUE(chooserRan());
    EXPECT_TRUE(editor->modified) << "the cancelled chooser opened nothing";

    // Continue after the main window has gone does nothing.
    answer(dir / "elsewhere.ardel");
    test::writeFile(dir / "elsewhere.ardel", "{}");
    // openRecent() already has its path and needs no chooser, but it asks the same question about
    // unsaved changes.
    main->openRecent(morvel::String((dir / "elsewhere.ardel").string()));
    ASSERT_EQ(shown(), "Open Project: Unsaved changes will be lost.");
    // Destroys the component while its question is still on screen, so the answer reaches a
    // callback whose owner no longer exists. The editor outlives it, which is why the modified
    // flag can still be read afterwards to show that nothing was loaded.
    main.reset();
    press("Continue");
    EXPECT_EQ(shown(), "");
    EXPECT_TRUE(editor->modified);
}

TEST_F(CommandsTest, ARecentProjectThatIsGoneIsDroppedFromTheListAndItsErrorShown) {
    answer(dir / "kept.ardel");
    ASSERT_TRUE(save(true));
    // gone.ardel is put on the list but not created, so opening it must fail. The list is then
    // compared as a whole: it has to lose that entry, keep kept.ardel, and hold kept.ardel once.
    const std::string gone = (dir / "gone.ardel").string();
    recent::add(morvel::String(gone));
    recent::add(morvel::String((dir / "kept.ardel").string()));
    main->openRecent(morvel::String(gone));
    EXPECT_TRUE(shown().starts_with("Open Project: ")) << shown();
    std::vector<std::string> listed;
    for (const morvel::String& entry : recent::load())
        listed.push_back(entry.toStdString());
    EXPECT_EQ(listed, std::vector<std::string>{(dir / "kept.ardel").string()});
    EXPECT_EQ(editor->projectPath.getFullPathName().toStdString(), (dir / "kept.ardel").string());
}

// ---- Quitting ----

TEST_F(CommandsTest, QuittingAsksAboutUnsavedWorkAndOnlyEndsWhenItIsSafe) {
    struct Row {
        const char* name;
        bool modified;
        const char* button;  // nullptr: no question
        int chooserExit;     // the save chooser's answer after Yes (0 chooses a file)
        bool quits;
        std::vector<std::string> log;
    };
    // Two rows keep the program running, and the log tells them apart: "cancel" records the
    // dialog's cancel, while a cancelled chooser records "save" with no "Quit" after it. The final
    // "Quit" line appears just in the rows whose quits is true.
    const std::vector<Row> rows = {
        {"nothing to save", false, nullptr, 1, true, {"Quit requested (no unsaved changes)", "Quit"}},
        {"don't save",
         true,
         "No",
         1,
         true,
         {"Quit requested (unsaved changes: asking)", "Quit dialog: don't save", "Quit"}},
        {"cancel", true, "Cancel", 1, false, {"Quit requested (unsaved changes: asking)", "Quit dialog: cancel"}},
        {"save, chooser cancelled",
         true,
         "Yes",
         1,
         false,
         {"Quit requested (unsaved changes: asking)", "Quit dialog: save"}},
        {"save", true, "Yes", 0, true, {"Quit requested (unsaved changes: asking)", "Quit dialog: save", "Quit"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The log grows across the rows, so its length is noted first and only the lines added
        // after it are compared with the row's own.
        const std::size_t earlier = quitLines().size();
        // Without a path, Yes has to go through the chooser. If the path were left from an earlier
        // row, a save could succeed without asking and chooserExit would have no effect.
        editor->projectPath = morvel::File();
        editor->setDirty(row.modified);
        answer(dir / "quit.ardel", row.chooserExit);
        // A row that quits hides the window, so it is shown again before the next one; otherwise
        // the visibility check below would tell nothing.
        host.setVisible(true);
        main->requestQuit();
        if (row.button != nullptr) {
            EXPECT_EQ(shown(), "Ardel: Save changes to the project?");
            EXPECT_EQ(buttons(), (std::vector<std::string>{"Yes", "No", "Cancel"}));
            EXPECT_EQ(alert()->getIconType(), morvel::AlertWindow::QuestionIcon);
            EXPECT_FALSE(quitRequested()) << "nothing ends before the answer";
            press(row.button);
        }
        // The wait is limited to rows that should quit, since in the others the condition would
        // not come true and the wait would run to its end.
        if (row.quits)  // after a save, once the worker has written the file
            test::waitUntil([] {
                // Messages are handled inside the condition because this thread is the one that
                // waits: what the worker's end sets in motion here can run only when the queue is
                // drained.
                guitest::drainMessages();
                return quitRequested();
            });
        EXPECT_EQ(quitRequested(), row.quits);
        EXPECT_EQ(host.isVisible(), !row.quits) << "the window goes with the program";
        const std::vector<std::string> lines = quitLines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + long(earlier), lines.end()), row.log);
        // Withdraws the quit request, so that the next row can check that nothing ends before its
        // own answer.
        clearQuit();
    }
    EXPECT_TRUE(fs::exists(dir / "quit.ardel")) << "the saving row wrote the project";
    EXPECT_FALSE(fs::exists(dir / "Preferences.json")) << "only the interactive window saves settings";
}

TEST_F(CommandsTest, TheSettingsAreWrittenBeforeTheQuestionAndStayWhenTheSaveIsCancelled) {
    // Turns on the writing of the settings files, which the previous test shows does not happen
    // without it.
    main->persistSession = true;
    editor->setDirty(true);
    main->requestQuit();
    ASSERT_EQ(shown(), "Ardel: Save changes to the project?");
    // Python reads both files while the question is still open.
    EXPECT_EQ(test::runPython("import json, sys; p = json.load(open(sys.argv[1])); l = json.load(open(sys.argv[2]));"
                              " print(isinstance(p, dict), isinstance(l, dict) and 'layout' in l)",
                              {(dir / "Preferences.json").string(), (dir / "Layout.json").string()})
                  .output,
              "True True\n");
    // Yes leads to the save, the cancelled chooser ends the save, and with it the quit. The
    // settings written earlier are not rolled back, while the project stays modified.
    press("Yes");  // the chooser is cancelled
    EXPECT_TRUE(chooserRan());
    EXPECT_FALSE(quitRequested());
    EXPECT_TRUE(editor->modified);
    EXPECT_TRUE(fs::exists(dir / "Preferences.json"));
    EXPECT_TRUE(fs::exists(dir / "Layout.json"));
}

// ---- Import from URL ----

class UrlImportTest : public CommandsTest {
protected:
    UrlImportTest() {
        // The download tool records the address it was given (whole, by a rename, so that the
        // test never reads it half written), then fails once the gate file
        // exists (a minute at most), so that its failure comes only when the test is done.
        const fs::path tool = dir / "bin" / "yt-dlp-fake";
        // The loop over the arguments leaves the last one in "last", which is taken to be the
        // address. The wait for the gate is 600 turns of 0.1 seconds, which is the minute
        // mentioned above.
        test::writeFile(
            tool,
            "#!/bin/sh\nfor a; do last=\"$a\"; done\nprintf '%s' \"$last\" > \"$0.part\" && mv \"$0.part\" \"$0.url\"\n"
            "i=0; while [ ! -e \"$0.gate\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
            "exit 1\n");
        fs::permissions(tool, fs::perms::owner_all);
        // Two settings work together: the environment variable names the script that is really
        // run, while the ytDlp function below merely has to return a non-empty path, because an
        // empty one stops the dialog from opening.
        env.set("ARDEL_YTDLP", tool.string());
        toolUrl = tool.string() + ".url";
        main->downloadTools.ytDlp = [] { return morvel::String("/usr/bin/yt-dlp"); };
        // The lambda reads the ffmpeg member at the time of the call, so a test can change it
        // after construction and the next dialog follows.
        main->downloadTools.ffmpeg = [this] { return morvel::String(ffmpeg ? "/usr/bin/ffmpeg" : ""); };
    }
    // Opens the dialog, types the address, picks the quality and presses Download.
    void download(const std::string& address, int quality) {
        main->importFromUrlDialog();
        morvel::AlertWindow* box = alert();
        // A failed ASSERT leaves this helper, not the test that called it; the test goes on with
        // its own checks.
        ASSERT_NE(box, nullptr);
        box->getTextEditor("url")->setText(morvel::String(address));
        box->getComboBoxComponent("quality")->setSelectedItemIndex(quality, morvel::noNotification);
        press("Download");
    }
    // Opens the gate so that a script still waiting ends now instead of after its minute. Cutting
    // the four characters of ".url" gives the tool's path back: "yt-dlp-fake.url" becomes
    // "yt-dlp-fake.gate". This runs before the base class is destroyed, while the fixture's
    // directory is still in use.
    ~UrlImportTest() override { test::writeFile(toolUrl.substr(0, toolUrl.size() - 4) + ".gate", ""); }
    // Waits for whichever comes first, the recorded address or the end of the download. Since the
    // script records before it waits at the gate, a running download is sure to reach the first
    // case, and a refused one returns "(no download)" instead of waiting in vain.
    std::string addressGiven() {
        test::waitUntil([this] { return fs::exists(toolUrl) || editor->download == nullptr; });
        return fs::exists(toolUrl) ? test::readFile(toolUrl) : "(no download)";
    }

    bool ffmpeg = true;
    std::string toolUrl;
};

TEST_F(UrlImportTest, WithoutTheToolTheDialogIsNotShownAndTheLinuxInstallIsNamed) {
    main->downloadTools.ytDlp = [] { return morvel::String(); };
    main->importFromUrlDialog();
    EXPECT_EQ(shown(),
              "Import from URL: Downloading from a web address needs the free tool yt-dlp, which is not installed. "
              "Install it, then try again:\n\n    sudo apt install yt-dlp ffmpeg\n\nffmpeg is optional but gives the "
              "best quality (separate video and audio streams are joined into one MP4).");
    EXPECT_EQ(buttons(), std::vector<std::string>{"OK"});
}

TEST_F(UrlImportTest, TheDialogsFieldsAndThePreselectedQuality) {
    struct Row {
        bool ffmpeg;
        int last;
        int preselected;
    };
    // The second quality needs ffmpeg. The last row therefore remembers 1 but must preselect 0, as
    // ffmpeg is missing.
    for (const Row& row : {Row{true, 0, 0}, {true, 1, 1}, {false, 1, 0}}) {
        ffmpeg = row.ffmpeg;
        main->lastDownloadQuality = row.last;
        main->importFromUrlDialog();
        morvel::AlertWindow* box = alert();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getTitle(), morvel::String("Import from URL"));
        EXPECT_EQ(box->getMessage(), morvel::String(commands::kPasteAddressText));
        EXPECT_EQ(box->getIconType(), morvel::AlertWindow::NoIcon);
        EXPECT_EQ(box->getTextEditorContents("url"), morvel::String());
        morvel::ComboBox* quality = box->getComboBoxComponent("quality");
        ASSERT_NE(quality, nullptr);
        EXPECT_EQ(quality->getNumItems(), 2);
        EXPECT_EQ(quality->getSelectedItemIndex(), row.preselected) << row.ffmpeg << row.last;
        EXPECT_EQ(buttons(), (std::vector<std::string>{"Download", "Cancel"}));
        press("Cancel");
        // In the last row the box showed 0 while 1 was remembered. Cancel must not write the
        // fallback back, or the user's choice would be lost once ffmpeg is installed.
        EXPECT_EQ(main->lastDownloadQuality, row.last) << "Cancel keeps the quality";
        EXPECT_EQ(editor->download, nullptr);
    }
}

TEST_F(UrlImportTest, ThePastedAddressLosesOuterSpacesAndLineBreaksOnly) {
    download("  https://example.com/watch?v=1 \r\n", 0);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(addressGiven(), "https://example.com/watch?v=1");
    EXPECT_EQ(main->lastDownloadQuality, 0);
}

// Each address fails for a different reason but gives the same message. The leading tab is refused
// although leading spaces are trimmed, and the megabyte row has a proper scheme and plain letters,
// which leaves its length of 1,048,596 characters as the cause. In the literals, the hex escapes
// end at "t" and "[", which are not hex digits.
TEST_F(UrlImportTest, BadAddressesAreRefusedWithTheMessageAndNoDownload) {
    const std::string refused = "Import from URL: This is not a web address (it should start with https://).";
    struct Row {
        const char* name;
        std::string address;
    };
    for (const Row& row : {Row{"leading tab", "\thttps://example.com/watch?v=1"},
                           {"control character", "https://example.com/wa\x01tch?v=1"},
                           {"escape inside", "https://example.com/\x1b[2Jv=1"},
                           {"one megabyte", "https://example.com/" + std::string(1024 * 1024, 'a')},
                           {"no scheme", "example.com/watch?v=1"}}) {
        download(row.address, 0);
        EXPECT_EQ(shown(), refused) << row.name;
        press("OK");
        EXPECT_EQ(editor->download, nullptr) << row.name;
    }
}

TEST_F(UrlImportTest, BestQualityWithoutFfmpegIsRefused) {
    ffmpeg = false;
    download("https://example.com/watch?v=1", 1);
    EXPECT_EQ(shown(), std::string("Import from URL: ") + commands::kBestNeedsFfmpegText);
    EXPECT_NE(shown().find("sudo apt install ffmpeg"), std::string::npos);
    EXPECT_EQ(editor->download, nullptr);
    // Unlike Cancel, a refused Download has already stored the chosen quality, so the choice is
    // remembered for the next attempt.
    EXPECT_EQ(main->lastDownloadQuality, 1);
    press("OK");

    // The second address differs from the first, so the recorded text can come only from this
    // attempt and not from the refused one.
    ffmpeg = true;
    download("https://example.com/watch?v=2", 1);
    EXPECT_EQ(addressGiven(), "https://example.com/watch?v=2");
}

TEST_F(UrlImportTest, TheTurkishCatalogueHasTheLinuxInstallCommand) {
    setLanguage(Language::Turkish);
    const std::string text = tr(commands::kBestNeedsFfmpegText);
    // The language is shared by the whole program, so English is restored before the checks. The
    // translation was copied into a string first and does not change with it.
    setLanguage(Language::English);
    EXPECT_NE(text, commands::kBestNeedsFfmpegText) << "the key is in the catalogue";
    EXPECT_NE(text.find("sudo apt install ffmpeg"), std::string::npos);
    EXPECT_EQ(text.find("brew"), std::string::npos);
}

// ---- MCP ----

TEST_F(CommandsTest, TheMcpBoxExplainsBothConnectionsWithItsButtons) {
    // The link /proc/self/exe resolves to the running program, here the test binary, so the
    // expected commands name that path and not an installed one.
    const std::string exe = fs::canonical("/proc/self/exe").string();
    const std::string stdio = "claude mcp add ardel -- \"" + exe + "\" --mcp";
    const std::string stdioPart =
        "Connect over stdio (connects to Ardel if it is open, otherwise runs without a "
        "window):\n" +
        stdio + "\n\nOther MCP clients (Claude Desktop etc.): command \"" + exe + "\", argument \"--mcp\".";
    struct Row {
        const char* endpoint;
        std::string text;
        std::vector<std::string> buttons;
    };
    const std::string url = "http://127.0.0.1:47800/mcp";
    // An empty endpoint stands for a server that is off: the HTTP section and its copy button
    // disappear, while the stdio part is the same in both rows.
    for (const Row& row :
         {Row{"", "The MCP server is off (Preferences > MCP Server).\n\n" + stdioPart, {"Copy stdio Command", "Close"}},
          Row{"http://127.0.0.1:47800/mcp",
              "The MCP server is running (this computer only):\n" + url +
                  "\n\nConnect over HTTP (while Ardel is open):\nclaude mcp add --transport http ardel " + url +
                  "\n\n" + stdioPart,
              {"Copy stdio Command", "Copy HTTP Command", "Close"}}}) {
        editor->mcpEndpoint = row.endpoint;
        main->showMcpInfo();
        EXPECT_EQ(shown(), "MCP Server: " + row.text);
        EXPECT_EQ(alert()->getIconType(), morvel::AlertWindow::InfoIcon);
        EXPECT_EQ(buttons(), row.buttons);
        press("Close");
        EXPECT_EQ(alert(), nullptr);
    }
    // Any button closes the box; what the copy puts on the clipboard is the X11 suite's.
    for (const char* button : {"Copy stdio Command", "Copy HTTP Command"}) {
        // The endpoint is still the one set by the last row above, which is why the box offers the
        // HTTP button here as well.
        main->showMcpInfo();
        press(button);
        EXPECT_EQ(alert(), nullptr) << button;
    }
}

// ---- Diagnostic report and shortcuts ----

TEST_F(CommandsTest, TheDiagnosticReportIsAZipPythonOpensAndItsPlaceIsShown) {
    answer(dir / "report.zip");
    main->saveDiagnosticReport();
    // The digits are not fixed, so the pattern checks the form alone: eight digits, a hyphen and
    // four digits. regex_match needs the whole name to fit, so an added directory would fail.
    EXPECT_TRUE(std::regex_match(proposedName(), std::regex(R"(Ardel-report-\d{8}-\d{4}\.zip)"))) << proposedName();
    EXPECT_EQ(chooserArgument("title"), "Save Diagnostic Report");
    EXPECT_EQ(shown(), "Diagnostic Report: Report saved:\n" + (dir / "report.zip").string() +
                           "\n\nPlease send us this file (and describe how the problem occurred).");
    press("OK");
    // testzip() reads every member and returns the first damaged one, or None if there is none.
    // The second value guards against an empty archive, which would pass the first check.
    EXPECT_EQ(test::runPython("import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); print(z.testzip(), "
                              "len(z.namelist()) > 0)",
                              {(dir / "report.zip").string()})
                  .output,
              "None True\n");

    test::writeFile(dir / "plainfile", "x");
    answer(dir / "plainfile" / "report.zip");
    main->saveDiagnosticReport();
    EXPECT_TRUE(shown().starts_with("Diagnostic Report: ")) << shown();
    // Success and failure share the title "Diagnostic Report: ", so the absence of "Report saved"
    // is what tells this message from the one above.
    EXPECT_EQ(shown().find("Report saved"), std::string::npos) << shown();
}

TEST_F(CommandsTest, KeyboardShortcutsOpenThePreferencesOnTheirTab) {
    main->showShortcutsDialog();
    morvel::DialogWindow* dialog = nullptr;
    // The dialog is not handed back by the call, so it is looked up among the open native windows;
    // the cast skips those of another type.
    for (int i = 0; i < morvel::ComponentPeer::getNumPeers() && dialog == nullptr; ++i)
        dialog = dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent());
    ASSERT_NE(dialog, nullptr);
    // Ends the modal state and lets the messages this queues run before the fixture is taken down.
    dialog->exitModalState(0);
    guitest::drainMessages();
}

}  // namespace
}  // namespace ardel
