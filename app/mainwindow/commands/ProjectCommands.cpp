/*
 * Runs the project commands of the main window: opening, saving, importing from an address,
 * reporting, MCP details and quitting. Commands that would drop the open project pass through
 * confirmDiscard and then openAsking, which may each put up a question. The questions and the
 * background save answer through callbacks after the command has returned, so those that need the
 * window hold a SafePointer to it and check it first. Quitting with unsaved changes reuses
 * saveProject and ends the program from its completion callback.
 */
#include <ctime>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/dialogs/DiagnosticReport.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/mainwindow/commands/ProjectCommandTexts.h"
#include "app/mainwindow/window/MainComponent.h"
#include "app/model/io/RecentProjects.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Preferences.h"
#include "app/ui/UserFiles.h"
#include "framework/gui/Application.h"
#include "framework/widgets/windows/AlertWindow.h"

namespace ardel {

namespace {

// With the dot, as saveProject compares and appends it; the dialog filter below names the same
// extension without one, and the two must agree.
constexpr const char* kProjectExtension = ".ardel";

std::vector<morvel::FileFilter> projectFilter() {
    return {{tr("Ardel Project"), {"ardel"}}};
}

// Opens the project, first asking when another running editor has it open: read-only leaves
// that editor its lock (a save to the file stays refused while it runs), anyway takes it.
// `failed` hears the open's error or notice.
void openAsking(MainComponent& main, const morvel::String& path,
                std::function<void(MainComponent&, const morvel::String&)> failed) {
    // An empty text means the open has nothing to tell, so `failed` is not called for it. The
    // wrapper holds its own copy of `failed` because the question below is answered after
    // openAsking has returned.
    const auto report = [failed](MainComponent& opener, const morvel::String& text) {
        if (text.isNotEmpty())
            failed(opener, text);
    };
    // No holder means no other editor has the project, and it opens at once without a question.
    const auto holder = main.editor.projectHeldElsewhere(path);
    if (!holder) {
        report(main, main.editor.openProject(path));
        return;
    }
    morvel::MessageBoxOptions question;
    question.iconType = morvel::AlertWindow::WarningIcon;
    question.title = tr("Open Project");
    question.message = heldElsewhereText(morvel::File(path), *holder);
    question.buttons = {tr("Open Read-Only"), tr("Open Anyway"), tr("Cancel")};
    question.associatedComponent = &main;
    const morvel::Component::SafePointer<MainComponent> self(&main);
    // Open Read-Only answers 1, Open Anyway 2 and Cancel 0. The window may be gone by the time the
    // answer comes, hence the SafePointer; in that case, as with Cancel, nothing is opened and
    // nothing reported.
    morvel::AlertWindow::showAsync(question, [self, path, report](int result) {
        MainComponent* alive = self.getComponent();
        if (alive == nullptr || result == 0)
            return;
        report(*alive, alive->editor.openProject(path, result == 2));
    });
}

// Local time as year, month, day, a hyphen, then hour and minute: 13 characters, well inside the
// buffer. Seconds are left out, so two calls within one minute give the same text.
std::string localTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M", &local);
    return text;
}

}  // namespace

// Calls `proceed` at once when nothing is unsaved, otherwise only after Continue. Callers must put
// all that depends on the answer into `proceed`, since this function returns while the question is
// still open. `proceed` gets the window as an argument, so it need not capture a pointer that
// could go stale.
void MainComponent::confirmDiscard(const morvel::String& title, std::function<void(MainComponent&)> proceed) {
    if (!editor.modified) {
        proceed(*this);
        return;
    }
    const SafePointer<MainComponent> self(this);
    morvel::AlertWindow::showOkCancelBox(morvel::AlertWindow::WarningIcon, title, tr("Unsaved changes will be lost."),
                                         tr("Continue"), tr("Cancel"), this,
                                         [self, proceed = std::move(proceed)](int result) {
                                             if (MainComponent* alive = self.getComponent(); alive && result == 1)
                                                 proceed(*alive);
                                         });
}

// Returns false only when the user dismisses the file dialog, and `done` is then not called. True
// means that the save was handed over, not that it worked: `done` hears that later.
bool MainComponent::saveProject(bool saveAs, std::function<void(bool written)> done) {
    morvel::String path = editor.projectPath.getFullPathName();
    // A project without a path has never been saved, so a plain save asks for a name just as Save
    // As does.
    if (saveAs || path.isEmpty()) {
        // A name read from a project may hold "/" or "..": propose one file-name component.
        const morvel::String proposed = safeFileName(editor.sequence.name.toStringView()) + kProjectExtension;
        const auto chosen = morvel::saveFileDialog(tr("Save Project"), projectFilter(),
                                                   editor.projectFolder().getPath(), proposed.toStdString());
        if (!chosen)
            return false;
        path = morvel::String(chosen->string());
        // The extension is added after whatever was typed rather than replacing it: "cut" becomes
        // "cut.ardel" and "cut.v2" becomes "cut.v2.ardel".
        if (morvel::File(path).getFileExtension() != morvel::String(kProjectExtension))
            path += kProjectExtension;
    }
    const SafePointer<MainComponent> self(this);
    // An empty error means the file was written. The window is needed only for the message or the
    // repaint, while `done` is called even if the window has gone.
    editor.saveProjectInBackground(path, [self, done = std::move(done)](const morvel::String& error) {
        MainComponent* main = self.getComponent();
        if (main != nullptr && error.isNotEmpty())
            showMessage(main, tr("Save"), error);
        else if (main != nullptr)
            main->repaint();
        if (done)
            done(error.isEmpty());
    });
    return true;
}

void MainComponent::openProjectDialog() {
    // The discard question comes before the file dialog, so a user who wants to keep the changes
    // is not made to pick a file first.
    confirmDiscard(tr("Open Project"), [](MainComponent& main) {
        const auto chosen =
            morvel::openFileDialog(tr("Open Project"), projectFilter(), main.editor.projectFolder().getPath());
        if (!chosen)
            return;
        openAsking(main, morvel::String(chosen->string()), [](MainComponent& opener, const morvel::String& error) {
            showMessage(&opener, tr("Open Project"), error);
        });
    });
}

// An entry whose open comes back with a text is taken off the recent list before the message is
// shown. Cancelling either question leaves the list as it was.
void MainComponent::openRecent(const morvel::String& path) {
    confirmDiscard(tr("Open Project"), [path](MainComponent& main) {
        openAsking(main, path, [path](MainComponent& opener, const morvel::String& error) {
            recent::remove(path);
            showMessage(&opener, tr("Open Project"), error);
        });
    });
}

// Checks for the download tool before showing anything, since without it no address could be
// fetched. The dialog then collects address and quality, and its callback starts the import.
void MainComponent::importFromUrlDialog() {
    const morvel::String title = tr("Import from URL");
    if (downloadTools.ytDlp().isEmpty()) {
        showMessage(this, title, commands::missingYtDlpText());
        return;
    }
    auto* window = new morvel::AlertWindow(title, tr(commands::kPasteAddressText), morvel::AlertWindow::NoIcon, this);
    window->addTextEditor("url", {});
    window->addComboBox("quality",
                        {tr("1080p, H.264 (fast, plays everywhere)"),
                         tr("Best, up to 4K (converted to HEVC when needed; slower, larger)")},
                        tr("Quality"));
    // Best quality needs ffmpeg, so without it the first choice is preselected whatever was used
    // last. The user can still pick the other, which is why the callback checks again.
    const bool ffmpeg = downloadTools.ffmpeg().isNotEmpty();
    window->getComboBoxComponent("quality")->setSelectedItemIndex(ffmpeg ? lastDownloadQuality : 0,
                                                                  morvel::noNotification);
    window->addButton(tr("Download"), 1, morvel::KeyPress(morvel::KeyPress::returnKey));
    window->addButton(tr("Cancel"), 0, morvel::KeyPress(morvel::KeyPress::escapeKey));
    const SafePointer<MainComponent> self(this);
    window->enterModalStateAsync([self, window, title](int result) {
        // The address is read from the dialog before the result is looked at, and used only when
        // Download (1) was pressed.
        const morvel::String address = commands::trimPastedAddress(window->getTextEditorContents("url"));
        MainComponent* main = self.getComponent();
        if (result != 1 || main == nullptr)
            return;
        const morvel::ComboBox* quality = window->getComboBoxComponent("quality");
        const bool best = quality != nullptr && quality->getSelectedItemIndex() == 1;
        // Stored before the ffmpeg check, so a choice of best is remembered even when it is turned
        // down here, and is preselected once ffmpeg is found.
        main->lastDownloadQuality = best ? 1 : 0;
        if (best && main->downloadTools.ffmpeg().isEmpty()) {
            showMessage(main, title, tr(commands::kBestNeedsFfmpegText));
            return;
        }
        morvel::String error;
        // A false return means the import did not start or was refused, and `error` holds the text
        // to show.
        if (!main->editor.importFromUrl(address, &error, best ? urlimport::Quality::best : urlimport::Quality::h264))
            showMessage(main, title, error);
    });
}

// The report is written before it is revealed or announced; a failure shows its error and ends
// there, so the file manager is not sent to a file that was not written.
void MainComponent::saveDiagnosticReport() {
    const std::string proposed = "Ardel-report-" + localTimeStamp() + ".zip";
    const auto chosen = morvel::saveFileDialog(tr("Save Diagnostic Report"), {{"Zip", {"zip"}}},
                                               editor.projectFolder().getPath(), proposed);
    if (!chosen)
        return;
    const morvel::File target(morvel::String(chosen->string()));
    const morvel::String error = writeDiagnosticReport(editor, target);
    if (error.isNotEmpty()) {
        showMessage(this, tr("Diagnostic Report"), error);
        return;
    }
    revealInFileManager(target);
    showMessage(this, tr("Diagnostic Report"),
                trf("Report saved:\n{}\n\nPlease send us this file (and describe how the problem occurred).",
                    target.getFullPathName().toStdString()));
}

void MainComponent::showMcpInfo() {
    const commands::McpInfo info = commands::mcpInfo(editor.mcpEndpoint, commands::executablePath());
    auto* window = new morvel::AlertWindow(tr("MCP Server"), info.text, morvel::AlertWindow::InfoIcon, this);
    window->addButton(tr("Copy stdio Command"), 1);
    // Without an HTTP command there is nothing to copy, so result 2 can come only from a dialog
    // that has a command for it.
    if (info.httpCommand.isNotEmpty())
        window->addButton(tr("Copy HTTP Command"), 2);
    window->addButton(tr("Close"), 0, morvel::KeyPress(morvel::KeyPress::escapeKey));
    // The two commands are copied into the callback because `info` is gone once this function
    // returns. Close answers 0 and leaves the clipboard alone.
    window->enterModalStateAsync([stdio = info.stdioCommand, http = info.httpCommand](int result) {
        if (result == 1)
            morvel::setClipboardText(stdio.toStdString());
        else if (result == 2)
            morvel::setClipboardText(http.toStdString());
    });
}

void MainComponent::showShortcutsDialog() {
    showPreferencesDialog(editor, this, &shortcuts, 1);
}

namespace {

// Shows the window that holds the question (restoring it when minimised) and gives the
// question the keys.
void bringForward(morvel::Component& question) {
    if (morvel::Component* window = question.getTopLevelComponent(); window != &question)
        window->toFront(true);
    question.toFront(true);
}

}  // namespace

// Can be called again while its question is still open. quitQuestion_ remembers that question, so
// a repeated request brings it forward instead of stacking a second one.
void MainComponent::requestQuit() {
    if (morvel::Component* asking = quitQuestion_.getComponent()) {
        log::write("Quit requested (already asking)");
        bringForward(*asking);
        return;
    }
    morvel::Component* top = getTopLevelComponent();
    // Saved before the question, so preferences and layout are kept even if the user then cancels.
    // When this component has no window around it, empty bounds are passed for the layout.
    if (persistSession) {
        Preferences::from(editor).save(Preferences::file());
        const morvel::Rectangle<int> bounds = top != this ? top->getScreenBounds() : morvel::Rectangle<int>();
        docking_->saveSessionLayout(bounds, DockingWorkspace::sessionLayoutFile());
    }
    const bool unsaved = editor.modified;
    log::info("Quit requested ({})", unsaved ? "unsaved changes: asking" : "no unsaved changes");
    const SafePointer<MainComponent> self(this);
    // Used by all three ways out: nothing unsaved, changes dropped, and save finished. It hides
    // the window first if there still is one, and quits the application even if there is not.
    const auto quit = [self] {
        log::info("Quit");
        if (MainComponent* main = self.getComponent())
            if (morvel::Component* window = main->getTopLevelComponent(); window != main)
                window->setVisible(false);
        morvel::quitApp();
    };
    if (!unsaved) {
        quit();
        return;
    }
    // Yes answers 1, No 2 and Cancel 0.
    quitQuestion_ = morvel::AlertWindow::showYesNoCancelBox(
        morvel::AlertWindow::QuestionIcon, "Ardel", tr("Save changes to the project?"), this, [self, quit](int result) {
            log::info("Quit dialog: {}", result == 1 ? "save" : result == 2 ? "don't save" : "cancel");
            if (result == 0)
                return;
            if (result == 1) {
                // Quits once the file is written; a failed or refused save keeps the window.
                MainComponent* main = self.getComponent();
                // A project without a path opens the file dialog here. Dismissing it means the
                // callback is not called, so the program stays open with its changes.
                if (main != nullptr)
                    main->saveProject(false, [quit](bool written) {
                        if (written)
                            quit();
                    });
                return;
            }
            quit();
        });
    // A request from outside (a signal) may find the window minimised or behind another.
    if (morvel::Component* asking = quitQuestion_.getComponent())
        bringForward(*asking);
}

}  // namespace ardel
