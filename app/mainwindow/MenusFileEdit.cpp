/*
 * Builds the File and Edit menus, with their helpers for recent projects, interchange files and
 * history labels. Labels and enabled flags are a snapshot of the editor taken while the menu is
 * built, whereas the actions run later, when an item is chosen, and read the state of that moment
 * unless a value was captured. The actions hold references to the main component or its editor, so
 * these must outlive the menu. Shortcut texts are passed along as plain strings; the keys
 * themselves are handled in MainComponent's key dispatch.
 */
#include <filesystem>
#include <string>
#include <system_error>

#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/mainwindow/MainComponent.h"
#include "app/mainwindow/Menus.h"
#include "app/mainwindow/RecentMenuLabels.h"
#include "app/model/io/RecentProjects.h"
#include "app/ui/Dialogs.h"
#include "app/ui/UserFiles.h"
#include "framework/gui/Application.h"

namespace ardel::menus {
namespace {

// The download's "done" flag is set by its worker thread.
bool downloadRunning(const Editor& editor) {
    // No download object counts as not running, and that test must come first because the flag is
    // read through the pointer.
    return editor.download != nullptr && !editor.download->done.load();
}

// Lists the stored paths in the order they were loaded. A project whose file is gone stays visible
// but disabled, with a suffix saying so.
morvel::PopupMenu openRecentMenu(MainComponent& main) {
    morvel::PopupMenu menu;
    const std::vector<morvel::String> paths = recent::load();
    for (const morvel::String& path : paths) {
        const bool exists = recentFileExists(path);
        morvel::String label = recentLabel(path);
        if (!exists)
            label += tr("  (missing)");
        // The path is captured by value: the list it comes from is destroyed when this function
        // returns, long before the item can be chosen.
        menu.addItem(label, exists, false, [&main, path] { main.openRecent(path); });
    }
    if (!paths.empty())
        menu.addSeparator();
    // With no entries this item stands alone and disabled, without the separator.
    menu.addItem(tr("Clear Recent"), !paths.empty(), false, [] { recent::clear(); });
    return menu;
}

// The reset is handed over as a callback, so that confirmDiscard decides whether it runs. The
// callback captures nothing and works on the component it is given.
void newProject(MainComponent& main) {
    main.confirmDiscard(tr("New Project"), [](MainComponent& m) { m.editor.newProject(); });
}

void importXml(MainComponent& main) {
    // An empty result means that the user cancelled, which ends the import silently.
    const auto chosen = morvel::openFileDialog(tr("Import XML"), {{"Final Cut Pro XML", {"xml"}}}, {});
    if (!chosen)
        return;
    // The import reports through its return value: an empty string is success, any other text is
    // shown to the user.
    if (const morvel::String error = main.editor.importFcpXml(morvel::String(chosen->string())); !error.isEmpty())
        showMessage(&main, tr("Import XML"), error);
}

// Describes one export format, so that exportInterchange can serve them all. A new format needs
// only another constant with an Editor method of the same signature.
struct InterchangeExport {
    // Kept as a catalogue key and translated when the dialog opens, since the constants below are
    // fixed at compile time. The filter name is shown untranslated.
    const char* title;
    const char* filterName;
    const char* extension;
    // Takes the chosen path and returns an error text, empty on success. It is called without a
    // null check, so each constant must set it.
    morvel::String (Editor::*write)(const morvel::String&);
};

constexpr InterchangeExport kEdlExport{"Export EDL", "EDL", "edl", &Editor::exportEdl};
constexpr InterchangeExport kXmlExport{"Export XML", "Final Cut Pro XML", "xml", &Editor::exportFcpXml};

void exportInterchange(MainComponent& main, const InterchangeExport& kind) {
    // The name comes from the project file: "/" or ".." must not steer the chooser elsewhere.
    const std::string suggestion =
        safeFileName(main.editor.sequence.name.toStdString()).toStdString() + "." + kind.extension;
    // The extension is added after the name was cleaned: a sequence called "Cut" is offered as
    // "Cut.edl" or "Cut.xml".
    const auto chosen = morvel::saveFileDialog(tr(kind.title), {{kind.filterName, {kind.extension}}}, {}, suggestion);
    if (!chosen)
        return;
    // Calls the format's method on the live editor through the member pointer.
    if (const morvel::String error = (main.editor.*kind.write)(morvel::String(chosen->string())); !error.isEmpty())
        showMessage(&main, tr(kind.title), error);
}

// Enables Link Media. An id of zero or below, or one the media pool has no information for, counts
// as not offline.
bool offlineMediaSelected(MainComponent& main) {
    const std::int32_t id = main.project.primary();
    if (id <= 0)
        return false;
    const auto info = main.editor.mediaPool.info(id);
    return info.has_value() && info->offline;
}

bool propertiesAvailable(MainComponent& main) {
    const Editor& editor = main.editor;
    // Looks at the first selected id only, and checks that the sequence still yields a clip for
    // it. The emptiness test must precede the dereference of begin().
    const bool clipSelected = !editor.selection.empty() && editor.sequence.clip(*editor.selection.begin()) != nullptr;
    // Any nonzero project item will do, negative ids included, unlike in offlineMediaSelected.
    return clipSelected || main.project.primary() != 0;
}

// "Undo {}" with the newest step's name, itself a catalogue key; the bare text without one.
morvel::String historyLabel(const std::deque<Editor::UndoEntry>& history, const char* pattern, const char* bare) {
    if (history.empty())
        return tr(bare);
    // The step's name is translated before it goes into the translated pattern: in English, a step
    // named "Cut" gives "Undo Cut".
    return trf(pattern, tr(history.back().name).toStdString());
}

}  // namespace

morvel::PopupMenu file(MainComponent& main) {
    Editor& editor = main.editor;
    morvel::PopupMenu menu;
    addMenuItem(
        menu, tr("New Project"), {}, [&main] { newProject(main); }, true, false);
    addMenuItem(
        menu, tr("Open Project..."), "cmd + O", [&main] { main.openProjectDialog(); }, true, false);
    menu.addSubMenu(tr("Open Recent"), openRecentMenu(main), true, false, 0);
    menu.addSeparator();
    addMenuItem(
        menu, tr("Save"), "cmd + S", [&main] { main.saveProject(false); }, true, false);
    addMenuItem(
        menu, tr("Save As..."), "cmd + shift + S", [&main] { main.saveProject(true); }, true, false);
    menu.addSeparator();
    addMenuItem(
        menu, tr("Import..."), "cmd + I", [&main] { main.project.importDialog(); }, true, false);
    // The label is fixed when the menu is built, but the action tests again, so an item labelled
    // as cancelling opens the import dialog if the download has finished meanwhile.
    addMenuItem(
        menu, downloadRunning(editor) ? tr("Cancel Download") : tr("Import from URL..."), {},
        [&main] {
            // The download may have ended since the menu was built.
            if (downloadRunning(main.editor))
                main.editor.cancelDownload();
            else
                main.importFromUrlDialog();
        },
        true, false);
    addMenuItem(
        menu, tr("Import Image Sequence..."), {}, [&main] { main.project.importSequenceDialog(); }, true, false);
    addMenuItem(
        menu, tr("Import Final Cut Pro XML..."), {}, [&main] { importXml(main); }, true, false);
    addMenuItem(
        menu, tr("Export EDL (CMX3600)..."), {}, [&main] { exportInterchange(main, kEdlExport); }, true, false);
    addMenuItem(
        menu, tr("Export Final Cut Pro XML..."), {}, [&main] { exportInterchange(main, kXmlExport); }, true, false);
    addMenuItem(
        menu, tr("Import Captions (.srt / .vtt)..."), {}, [&main] { main.captions.importDialog(); }, true, false);
    // Captured by value, so the action links the item that was primary when the enabled flag was
    // worked out, even if the project selection has changed by then.
    const std::int32_t projectItem = main.project.primary();
    addMenuItem(
        menu, tr("Link Media..."), {}, [&main, projectItem] { main.project.linkMediaDialog(projectItem); },
        offlineMediaSelected(main), false);
    addMenuItem(
        menu, tr("Export Captions (.srt / .vtt)..."), {}, [&main] { main.captions.exportDialog(); },
        !editor.sequence.captions.empty(), false);
    menu.addSeparator();
    addMenuItem(
        menu, tr("Properties..."), "cmd + shift + I", [&main] { main.showSelectionProperties(); },
        propertiesAvailable(main), false);
    menu.addSeparator();
    addMenuItem(
        menu, tr("Export Media..."), "cmd + M", [&main] { main.showPanel(main.exportPanel.get()); }, true, false);
    addMenuItem(
        menu, tr("Export Frame"), {}, [&main] { main.programMonitor.exportFrame(); }, true, false);
    return menu;
}

morvel::PopupMenu edit(MainComponent& main) {
    // The lambdas capture this reference by reference, which binds them to the Editor itself and
    // not to the local name, so they stay valid after the function returns.
    Editor& e = main.editor;
    // Shared by all items that need a selection, so they are enabled or disabled together.
    const bool selected = !e.selection.empty();
    morvel::PopupMenu menu;
    // The same stack decides the label and the enabled flag, so a disabled item shows the bare
    // text.
    addMenuItem(
        menu, historyLabel(e.undoStack, "Undo {}", "Undo"), "cmd + Z", [&e] { e.undo(); }, !e.undoStack.empty(), false);
    addMenuItem(
        menu, historyLabel(e.redoStack, "Redo {}", "Redo"), "cmd + shift + Z", [&e] { e.redo(); }, !e.redoStack.empty(),
        false);
    menu.addSeparator();
    addMenuItem(
        menu, tr("Cut"), "cmd + X", [&e] { e.cutSelection(); }, selected, false);
    addMenuItem(
        menu, tr("Copy"), "cmd + C", [&e] { e.copySelection(); }, selected, false);
    addMenuItem(
        menu, tr("Paste"), "cmd + V", [&e] { e.paste(false); }, true, false);
    addMenuItem(
        menu, tr("Paste Insert"), "cmd + shift + V", [&e] { e.paste(true); }, true, false);
    // Needs both a target and a source: selected clips, and something on the clipboard to take the
    // attributes from.
    addMenuItem(
        menu, tr("Paste Attributes..."), "cmd + alt + V", [&main] { showAttributesDialog(main.editor, &main, false); },
        selected && !e.clipboard.empty(), false);
    addMenuItem(
        menu, tr("Remove Attributes..."), {}, [&main] { showAttributesDialog(main.editor, &main, true); }, selected,
        false);
    addMenuItem(
        menu, tr("Clear"), {}, [&e] { e.deleteSelection(false); }, selected, false);
    // Differs from Clear only in the flag, which asks for a ripple delete.
    addMenuItem(
        menu, tr("Ripple Delete"), {}, [&e] { e.deleteSelection(true); }, selected, false);
    menu.addSeparator();
    addMenuItem(
        menu, tr("Select All"), "cmd + A", [&e] { e.selectAll(); }, true, false);
    addMenuItem(
        menu, tr("Select Clip at Playhead (D)"), {}, [&e] { e.selectClipsAtPlayhead(); }, true, false);
    // The menu moves by a single step; the five steps named in the label come from holding Shift
    // with the keys.
    addMenuItem(
        menu, tr("Nudge Selection Left (Ctrl+Left, Shift: 5)"), {}, [&e] { e.nudgeSelection(-1); }, selected, false);
    addMenuItem(
        menu, tr("Nudge Selection Right (Ctrl+Right, Shift: 5)"), {}, [&e] { e.nudgeSelection(1); }, selected, false);
    addMenuItem(
        menu, tr("Nudge Selection Up (Alt+Up)"), {}, [&e] { e.nudgeSelectionTrack(1); }, selected, false);
    addMenuItem(
        menu, tr("Nudge Selection Down (Alt+Down)"), {}, [&e] { e.nudgeSelectionTrack(-1); }, selected, false);
    menu.addSeparator();
    addMenuItem(
        menu, tr("Preferences..."), "cmd + ,",
        [&main] { showPreferencesDialog(main.editor, &main, &main.shortcuts, 0); }, true, false);
    // Opens the same dialog as Preferences, with 1 as the last argument instead of 0. The key
    // dispatch leaves Command+Option+K unhandled in favour of this item.
    addMenuItem(
        menu, tr("Keyboard Shortcuts..."), "cmd + alt + K",
        [&main] { showPreferencesDialog(main.editor, &main, &main.shortcuts, 1); }, true, false);
    addMenuItem(
        menu, tr("Deselect All"), "cmd + shift + A", [&e] { e.clearSelection(); }, true, false);
    return menu;
}

}  // namespace ardel::menus
