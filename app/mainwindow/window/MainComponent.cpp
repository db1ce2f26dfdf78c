/*
 * Wires one Editor to the panels of the main window and hands those panels to the docking
 * workspace by pointer. The constructor builds the workspace before it joins editor.listeners,
 * because sequenceChanged and resized use docking_ without a null test. From then on a sequence
 * change renames two tabs and refreshes the menu, while a resize divides the window between title
 * strip and workspace. The destructor unhooks the callbacks and the listener entry before it drops
 * the workspace.
 */
#include "app/mainwindow/window/MainComponent.h"

#include <algorithm>

#include "app/base/Language.h"
#include "app/dialogs/AboutWindow.h"
#include "app/dialogs/ExportPanel.h"
#include "app/ui/Dialogs.h"
#include "app/ui/PropertiesView.h"
#include "framework/graphics/raster/Graphics.h"

namespace ardel {

MainComponent::MainComponent(Editor& e)
    : editor(e),
      sourceMonitor(e),
      programMonitor(e),
      effectControls(e),
      scopes(e),
      mixer(e),
      project(e),
      effects(e),
      vovarav(e),
      essentialSound(e),
      ai(e),
      capture(e),
      markers(e),
      captions(e),
      history(e),
      exportQueue(e),
      exportPanel(makeExportPanel(e)),
      tools(e),
      timeline(e),
      meters(e) {
    setOpaque(true);
    setWantsKeyboardFocus(true);
    DockingWorkspace::Panels panels;
    // The position in this list is the panel's index, so an insertion in the middle shifts the
    // index of each panel after it.
    panels.byIndex = {&sourceMonitor, &effectControls, &scopes,   &mixer,   &programMonitor, &project,
                      &effects,       &markers,        &captions, &history, &exportQueue,    exportPanel.get(),
                      &vovarav,       &essentialSound, &ai,       &capture};
    panels.tools = &tools;
    panels.timeline = &timeline;
    panels.meters = &meters;
    panels.timelineTitle = editor.sequence.name;
    // Called back with a panel; nullopt leaves the title to the workspace, so just the program
    // monitor's follows the sequence name.
    panels.titleOverride = [this](morvel::Component* c) -> std::optional<morvel::String> {
        if (c == &programMonitor)
            return trf("Program: {}", editor.sequence.name.toStdString());
        return std::nullopt;
    };
    panels.icon = [this](morvel::Component* c) { return panelIcon(c); };
    docking_ = std::make_unique<DockingWorkspace>(std::move(panels));
    docking_->loadWorkspaces();
    addAndMakeVisible(*docking_);
    editor.listeners.push_back(this);
    addCommands();
    programMonitor.useCommands(commands);
    sourceMonitor.useCommands(commands);
    timeline.useCommands(commands);
    tools.useCommands(commands);
    installMenuBar();
    tooltipWindow_ = std::make_unique<morvel::TooltipWindow>(this, kTooltipDelayMs);
    // The project panel reaches the Source monitor only through this.
    project.onOpenedInSource = [this] { showPanel(&sourceMonitor); };
    shortcuts.load(ShortcutMap::file());
    editor.onMessage = [this](const morvel::String& title, const morvel::String& text) {
        showMessage(this, title, text);
    };
}

MainComponent::~MainComponent() {
    // This callback captures the component, and the Editor is only referenced here, so it must not
    // keep the callback afterwards.
    editor.onMessage = nullptr;
    AboutWindow::close();
    tooltipWindow_.reset();
    removeMenuBar();
    std::erase(editor.listeners, this);
    // Dropped by hand while the panels it points to, and the component its title and icon
    // callbacks capture, still exist.
    docking_.reset();
}

morvel::String MainComponent::panelTitle(const morvel::Component* component) const {
    return docking_->panelTitle(component);
}

std::optional<theme::Icon> MainComponent::panelIcon(const morvel::Component* c) const {
    struct Row {
        const morvel::Component* panel;
        int icon;
    };
    const Row rows[] = {
        {&sourceMonitor, 58}, {&programMonitor, 59},   {&effectControls, 60}, {&scopes, 61},         {&mixer, 62},
        {&project, 35},       {&effects, 45},          {&markers, 19},        {&captions, 65},       {&history, 63},
        {&exportQueue, 64},   {exportPanel.get(), 64}, {&vovarav, 66},        {&essentialSound, 37}, {&ai, 67},
        {&capture, 24},       {&timeline, 68}};
    // The null test keeps a null argument from matching a row whose own pointer is null. Tools and
    // meters have no row, so they end at nullopt.
    for (const Row& row : rows)
        if (c != nullptr && row.panel == c)
            return theme::Icon(row.icon);
    return std::nullopt;
}

void MainComponent::showSelectionProperties() {
    // A selected clip wins over the project panel's item, whose id 0 means that nothing is chosen
    // there.
    if (const Clip* clip = editor.primarySelectedClip()) {
        showClipProperties(editor, clip->id, this);
        return;
    }
    if (const std::int32_t id = project.primary(); id != 0)
        showMediaProperties(editor, id, this);
}

bool MainComponent::selectionHasProperties() const {
    // The emptiness test has to come first, since begin() of an empty selection must not be
    // dereferenced.
    const bool clipSelected = !editor.selection.empty() && editor.sequence.clip(*editor.selection.begin()) != nullptr;
    return clipSelected || project.primary() != 0;
}

bool MainComponent::activePanelShows(const morvel::Component* component) {
    return component != nullptr && PanelFrame::active != nullptr && PanelFrame::active->currentComponent() == component;
}

void MainComponent::resized() {
    // A window of 1000 by 700 gives the workspace 1000 by 666 at y = 34; one lower than 34 gives
    // it height 0 instead of a negative one.
    docking_->setBounds(0, kTitleBarHeight, getWidth(), std::max(0, getHeight() - kTitleBarHeight));
    if (titleMenuBar_ != nullptr)
        titleMenuBar_->setBounds(TitleMenuBar::boundsInBand(getWidth(), kTitleBarHeight));
}

void MainComponent::sequenceChanged() {
    // The program monitor may be in no frame, in which case there is no tab to rename.
    if (PanelFrame* frame = docking_->frameOf(&programMonitor))
        frame->setTabName(frame->tabIndexOf(&programMonitor), panelTitle(&programMonitor));
    docking_->timelineFrame().setTabName(0, editor.sequence.name);
    menuItemsChanged();
}

}  // namespace ardel
