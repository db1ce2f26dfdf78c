/*
 * Builds the Window and Help menus, together with the small actions behind some of their entries.
 * Window entries mostly bring a panel of the MainComponent to the front; others switch workspaces,
 * open the program monitor on a chosen display or start a dialog. Ticks, wording and the lists of
 * displays and saved workspaces are read while the menu is built, and the actions run later on the
 * click. The callbacks refer to the MainComponent, which therefore has to outlive the menu; the
 * save dialog, which stays open after its function returns, guards against its loss.
 */
#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/dialogs/AboutWindow.h"
#include "app/dialogs/AiSettingsDialog.h"
#include "app/mainwindow/menus/Menus.h"
#include "app/mainwindow/window/MainComponent.h"
#include "framework/gui/Desktop.h"
#include "framework/widgets/windows/AlertWindow.h"

namespace ardel::menus {
namespace {

// Adds one entry for each built-in workspace and ticks the one in use. The position in kNames is
// what setWorkspace receives, so the order must match the workspace table of the title bar:
// "Effects" is entry 2 in both.
void addBuiltInWorkspaces(morvel::PopupMenu& m, MainComponent& main) {
    static constexpr const char* kNames[] = {"Editing", "Color", "Effects", "Audio"};
    const int shown = main.workspace();
    for (int i = 0; i < int(std::size(kNames)); ++i)
        addMenuItem(
            m, trf("Workspace: {}", tr(kNames[i])), {}, [&main, i] { main.setWorkspace(i); }, true, shown == i);
}

// Asks for a name and saves the current layout under it. The function returns while the dialog is
// still open, and the saving happens in the callback that runs when it is dismissed.
void saveWorkspaceDialog(MainComponent& main) {
    auto* window =
        new morvel::AlertWindow(tr("Save Workspace"), tr("Workspace name:"), morvel::AlertWindow::NoIcon, &main);
    window->addTextEditor("name", tr("My Layout"), {});
    // The numbers 1 and 0 are the results the callback receives; Return and Escape act as the two
    // buttons.
    window->addButton(tr("Save"), 1, morvel::KeyPress(morvel::KeyPress::returnKey));
    window->addButton(tr("Cancel"), 0, morvel::KeyPress(morvel::KeyPress::escapeKey));
    // The SafePointer turns null if the main component is destroyed while the dialog is open,
    // which a plain reference could not reveal.
    window->enterModalStateAsync([window, owner = morvel::Component::SafePointer<MainComponent>(&main)](int result) {
        if (result != 1)
            return;
        const morvel::String name = window->getTextEditorContents("name");
        // An empty name saves nothing and closes without a message.
        if (name.isNotEmpty() && owner != nullptr)
            owner->docking().saveWorkspace(name.toStdString());
    });
}

// The panel is brought up before the focus is requested, so the input is already showing when it
// starts to take keys.
void showAssistant(MainComponent& main) {
    main.showPanel(&main.ai);
    main.ai.input.grabKeyboardFocus();
}

// Serves both wordings of the menu entry: the panel is shown in either case, and a recording still
// active at the click is stopped. Nothing is started here.
void screenCapture(MainComponent& main) {
    main.showPanel(&main.capture);
    if (main.editor.activeCapture)
        main.editor.stopScreenRecording();
}

}  // namespace

morvel::PopupMenu window(MainComponent& main) {
    morvel::PopupMenu m;
    addBuiltInWorkspaces(m, main);
    m.addSeparator();
    // Makes the callback for a panel entry. The panel's address is taken while the menu is built
    // and copied into the callback, so the panel must not be replaced while the menu is open.
    auto show = [&main](morvel::Component* panel) { return [&main, panel] { main.showPanel(panel); }; };
    addMenuItem(m, tr("Source Monitor"), {}, show(&main.sourceMonitor), true, false);
    addMenuItem(m, tr("Effect Controls"), {}, show(&main.effectControls), true, false);
    addMenuItem(m, tr("Project"), {}, show(&main.project), true, false);
    addMenuItem(m, tr("Effects"), {}, show(&main.effects), true, false);
    addMenuItem(m, tr("Markers"), {}, show(&main.markers), true, false);
    addMenuItem(m, tr("Vovarav Scopes"), {}, show(&main.scopes), true, false);
    addMenuItem(m, tr("Audio Track Mixer"), {}, show(&main.mixer), true, false);
    addMenuItem(m, tr("Dadaduz Ozare"), {}, show(&main.vovarav), true, false);
    addMenuItem(m, tr("Zezedazad Odido"), {}, show(&main.essentialSound), true, false);
    addMenuItem(m, tr("Export"), {}, show(main.exportPanel.get()), true, false);
    addMenuItem(
        m, tr("AI Assistant"), {}, [&main] { showAssistant(main); }, true, false);
    addMenuItem(
        m, tr("AI Settings..."), {}, [&main] { showAiSettingsDialog(&main, {}); }, true, false);
    addMenuItem(
        m, main.editor.activeCapture ? tr("Stop Screen Recording") : tr("Screen Capture..."), {},
        [&main] { screenCapture(main); }, true, false);
    m.addSeparator();
    // A copy of the list, so the loop does not depend on the desktop's own data staying unchanged.
    const std::vector<morvel::Displays::Display> displays = morvel::Desktop::getInstance().getDisplays().displays;
    // The first display's entry is the key's command, which closes the output when it is open.
    for (int i = 0; i < int(displays.size()); ++i) {
        // Displays are numbered from 1 for the user but from 0 in the code: the entry for "Display
        // 2" calls openFullscreen with 1.
        const morvel::String label =
            trf("Full Screen Program: Display {}{}", i + 1, displays[std::size_t(i)].isMain ? tr(" (main)") : "");
        if (i == 0)
            addCommandItem(m, main.commands, "fullscreen", label, KeyPlace::column);
        else
            addMenuItem(
                m, label, {}, [&main, i] { main.programMonitor.openFullscreen(i, false); }, true, false);
    }
    // Can be chosen only if a full screen output existed when the menu was built.
    addMenuItem(
        m, tr("Exit Full Screen (Esc)"), {}, [&main] { main.programMonitor.closeFullscreen(); },
        main.programMonitor.fullscreen != nullptr, false);
    addMenuItem(m, tr("Captions"), {}, show(&main.captions), true, false);
    addMenuItem(m, tr("History"), {}, show(&main.history), true, false);
    addMenuItem(m, tr("Export Queue"), {}, show(&main.exportQueue), true, false);
    m.addSeparator();
    addBuiltInWorkspaces(m, main);
    // Each callback owns a copy of the saved layout value, as the loop's reference ends long
    // before the click.
    for (const auto& saved : main.docking().workspaces())
        addMenuItem(
            m, trf("Workspace: {}", saved.first), {},
            [&main, layout = saved.second] { main.docking().applyLayout(layout); }, true, false);
    addMenuItem(
        m, tr("Save as New Workspace..."), {}, [&main] { saveWorkspaceDialog(main); }, true, false);
    m.addSeparator();
    addMenuItem(
        m, tr("MCP Server (AI Assistants)..."), {}, [&main] { main.showMcpInfo(); }, true, false);
    return m;
}

morvel::PopupMenu help(MainComponent& main) {
    morvel::PopupMenu m;
    addMenuItem(
        m, tr("About Ardel"), {}, [&main] { AboutWindow::open(main.editor, &main, false); }, true, false);
    m.addSeparator();
    addMenuItem(
        m, tr("Save Diagnostic Report..."), {}, [&main] { main.saveDiagnosticReport(); }, true, false);
    addMenuItem(
        m, tr("Show Log Folder"), {},
        [] {
            // The path is looked up at the click; when it is empty, the entry does nothing.
            const morvel::File file = log::filePath();
            if (file.getFullPathName().isNotEmpty())
                file.revealToUser();
        },
        true, false);
    return m;
}

}  // namespace ardel::menus
