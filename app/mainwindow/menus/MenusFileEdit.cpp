/*
 * Builds the File and Edit menus and holds the small dialog flows behind some of their items. Most
 * entries go through addCommandItem, which takes the enabled flag and key from the commands table;
 * the rest carry their own action and flag. File dialogs return nothing when cancelled, which ends
 * the flow silently, while editor calls return an error text that is shown unless empty. Flags and
 * labels describe the moment the menu was built, so an action that depends on changing state has
 * to look again when it runs.
 */
#include <filesystem>
#include <string>
#include <system_error>

#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/mainwindow/menus/Menus.h"
#include "app/mainwindow/menus/RecentMenuLabels.h"
#include "app/mainwindow/window/MainComponent.h"
#include "app/model/io/RecentProjects.h"
#include "app/ui/Dialogs.h"
#include "app/ui/UserFiles.h"
#include "framework/gui/Application.h"

namespace ardel::menus {
namespace {

// The download's "done" flag is set by its worker thread.
bool downloadRunning(const Editor& editor) {
    return editor.download != nullptr && !editor.download->done.load();
}

// Missing files stay in the list, disabled and marked, instead of being dropped. Each action
// captures its own copy of the path, because the loaded list is gone once this returns.
morvel::PopupMenu openRecentMenu(MainComponent& main) {
    morvel::PopupMenu menu;
    const std::vector<morvel::String> paths = recent::load();
    for (const morvel::String& path : paths) {
        const bool exists = recentFileExists(path);
        morvel::String label = recentLabel(path);
        if (!exists)
            label += tr("  (missing)");
        menu.addItem(label, exists, false, [&main, path] { main.openRecent(path); });
    }
    if (!paths.empty())
        menu.addSeparator();
    menu.addItem(tr("Clear Recent"), !paths.empty(), false, [] { recent::clear(); });
    return menu;
}

void newProject(MainComponent& main) {
    // The project is replaced inside the callback, not after the call, so that confirmDiscard
    // decides whether it happens. The callback captures nothing and works on the MainComponent it
    // is handed.
    main.confirmDiscard(tr("New Project"), [](MainComponent& m) { m.editor.newProject(); });
}

void importXml(MainComponent& main) {
    const auto chosen = morvel::openFileDialog(tr("Import XML"), {{"Final Cut Pro XML", {"xml"}}},
                                               main.editor.projectFolder().getPath());
    if (!chosen)
        return;
    if (const morvel::String error = main.editor.importFcpXml(morvel::String(chosen->string())); !error.isEmpty())
        showMessage(&main, tr("Import XML"), error);
}

// What differs between the two exports, so that one function serves both. The title is a catalogue
// key, translated on use, while the filter name is shown as it is. The extension has no dot,
// because it serves as the file filter and is also joined to the suggested name after a ".".
// `write` returns an error text, empty on success.
struct InterchangeExport {
    const char* title;
    const char* filterName;
    const char* extension;
    morvel::String (Editor::*write)(const morvel::String&);
};

constexpr InterchangeExport kEdlExport{"Export EDL", "EDL", "edl", &Editor::exportEdl};
constexpr InterchangeExport kXmlExport{"Export XML", "Final Cut Pro XML", "xml", &Editor::exportFcpXml};

void exportInterchange(MainComponent& main, const InterchangeExport& kind) {
    // The name comes from the project file: "/" or ".." must not steer the chooser elsewhere.
    const std::string suggestion =
        safeFileName(main.editor.sequence.name.toStdString()).toStdString() + "." + kind.extension;
    const auto chosen = morvel::saveFileDialog(tr(kind.title), {{kind.filterName, {kind.extension}}},
                                               main.editor.projectFolder().getPath(), suggestion);
    if (!chosen)
        return;
    // Calls whichever Editor method the entry points to, with the path the user chose. For
    // kEdlExport that is exportEdl.
    if (const morvel::String error = (main.editor.*kind.write)(morvel::String(chosen->string())); !error.isEmpty())
        showMessage(&main, tr(kind.title), error);
}

// Ids of 0 and below stand for no selection. A positive id may still have no entry in the media
// pool, in which case this is false and Link Media stays disabled.
bool offlineMediaSelected(MainComponent& main) {
    const std::int32_t id = main.project.primary();
    if (id <= 0)
        return false;
    const auto info = main.editor.mediaPool.info(id);
    return info.has_value() && info->offline;
}

// "Undo {}" with the newest step's name, itself a catalogue key; the bare text without one.
morvel::String historyLabel(const std::deque<Editor::UndoEntry>& history, const char* pattern, const char* bare) {
    if (history.empty())
        return tr(bare);
    return trf(pattern, tr(history.back().name).toStdString());
}

// "Nudge Selection Left (Ctrl+Left, Shift: 5)": the one-frame key, then the five-frame key, as
// "Shift: 5" while it is the one-frame key with Shift.
morvel::String nudgeLabel(const Commands& c, const morvel::String& label, const char* one, const char* five) {
    const morvel::KeyPress single = c.key(one), fivefold = c.key(five);
    // The five-frame key counts as the Shift form only if it equals the one-frame key with Shift
    // added, all other modifiers being the same.
    const morvel::KeyPress withShift(single.getKeyCode(),
                                     single.getModifiers().flags | morvel::ModifierKeys::shiftModifier);
    std::string keys = c.keyText(one).toStdString();
    // Ctrl+Left with Ctrl+Shift+Left gives "Ctrl+Left, Shift: 5"; with Ctrl+Alt+Left instead, that
    // key is written out, followed by ": 5". The validity test keeps a missing one-frame key from
    // matching through its Shift form. When only the five-frame key is set, it stands alone
    // without a leading comma, and with neither key the label stays bare.
    if (single.isValid() && fivefold == withShift)
        keys += ", Shift: 5";
    else if (fivefold.isValid())
        keys += (keys.empty() ? "" : ", ") + c.keyText(five).toStdString() + ": 5";
    return keys.empty() ? label : label + " (" + keys + ")";
}

}  // namespace

// Recent files, the download state and the selected project item are all read while this runs, so
// the menu has to be built again to show a change in them.
morvel::PopupMenu file(MainComponent& main) {
    Editor& editor = main.editor;
    morvel::PopupMenu menu;
    addMenuItem(
        menu, tr("New Project"), {}, [&main] { newProject(main); }, true, false);
    const Commands& c = main.commands;
    addCommandItem(menu, c, "open", tr("Open Project..."), KeyPlace::column);
    menu.addSubMenu(tr("Open Recent"), openRecentMenu(main), true, false, 0);
    menu.addSeparator();
    addCommandItem(menu, c, "save", tr("Save"), KeyPlace::column);
    addCommandItem(menu, c, "saveAs", tr("Save As..."), KeyPlace::column);
    menu.addSeparator();
    addCommandItem(menu, c, "import", tr("Import..."), KeyPlace::column);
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
    // Captured by value, so Link Media acts on the item that was selected when the menu was built,
    // which is also the one its enabled flag was worked out for. A later change of selection
    // doesn't redirect it.
    const std::int32_t projectItem = main.project.primary();
    addMenuItem(
        menu, tr("Link Media..."), {}, [&main, projectItem] { main.project.linkMediaDialog(projectItem); },
        offlineMediaSelected(main), false);
    // Exporting needs at least one caption in the sequence, whereas importing is always offered.
    addMenuItem(
        menu, tr("Export Captions (.srt / .vtt)..."), {}, [&main] { main.captions.exportDialog(); },
        !editor.sequence.captions.empty(), false);
    menu.addSeparator();
    addCommandItem(menu, c, "properties", tr("Properties..."), KeyPlace::column);
    menu.addSeparator();
    addCommandItem(menu, c, "export", tr("Export Media..."), KeyPlace::column);
    addMenuItem(
        menu, tr("Export Frame"), {}, [&main] { main.programMonitor.exportFrame(); }, true, false);
    return menu;
}

// Undo and Redo show the name of the newest step in their history, yet whether they are enabled
// comes from the command, as for the other command items. Only Remove Attributes has no command
// here and tests the selection itself.
morvel::PopupMenu edit(MainComponent& main) {
    Editor& e = main.editor;
    const Commands& c = main.commands;
    const bool selected = !e.selection.empty();
    morvel::PopupMenu menu;
    addCommandItem(menu, c, "undo", historyLabel(e.undoStack, "Undo {}", "Undo"), KeyPlace::column);
    addCommandItem(menu, c, "redo", historyLabel(e.redoStack, "Redo {}", "Redo"), KeyPlace::column);
    menu.addSeparator();
    addCommandItem(menu, c, "cut", tr("Cut"), KeyPlace::column);
    addCommandItem(menu, c, "copy", tr("Copy"), KeyPlace::column);
    addCommandItem(menu, c, "paste", tr("Paste"), KeyPlace::column);
    addCommandItem(menu, c, "pasteInsert", tr("Paste Insert"), KeyPlace::column);
    addCommandItem(menu, c, "pasteAttributes", tr("Paste Attributes..."), KeyPlace::column);
    addMenuItem(
        menu, tr("Remove Attributes..."), {}, [&main] { showAttributesDialog(main.editor, &main, true); }, selected,
        false);
    addCommandItem(menu, c, "clear", tr("Clear"), KeyPlace::none);
    addCommandItem(menu, c, "rippleDelete", tr("Ripple Delete"), KeyPlace::none);
    menu.addSeparator();
    addCommandItem(menu, c, "selectAll", tr("Select All"), KeyPlace::column);
    addCommandItem(menu, c, "selectAtPlayhead", tr("Select Clip at Playhead"), KeyPlace::label);
    // Their labels name the five-frame keys too.
    addCommandItem(menu, c, "nudgeLeft", nudgeLabel(c, tr("Nudge Selection Left"), "nudgeLeft", "nudgeLeft5"),
                   KeyPlace::none);
    // KeyPlace::none, because nudgeLabel has already put the keys in the label; KeyPlace::label
    // would add the one-frame key a second time. The vertical nudges have no five-frame key to
    // name here and take the ordinary form.
    addCommandItem(menu, c, "nudgeRight", nudgeLabel(c, tr("Nudge Selection Right"), "nudgeRight", "nudgeRight5"),
                   KeyPlace::none);
    addCommandItem(menu, c, "nudgeUp", tr("Nudge Selection Up"), KeyPlace::label);
    addCommandItem(menu, c, "nudgeDown", tr("Nudge Selection Down"), KeyPlace::label);
    menu.addSeparator();
    addCommandItem(menu, c, "preferences", tr("Preferences..."), KeyPlace::column);
    addCommandItem(menu, c, "keyboardShortcuts", tr("Keyboard Shortcuts..."), KeyPlace::column);
    addCommandItem(menu, c, "deselect", tr("Deselect All"), KeyPlace::column);
    return menu;
}

}  // namespace ardel::menus
