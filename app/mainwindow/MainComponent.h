#pragma once
// The main window's content: it owns every panel for its whole life and shows them in the
// docking workspace under the 34-pixel title strip; it is the drag container of the whole
// window and follows the Editor to retitle the Program and timeline tabs.
#include <memory>

#include "app/editor/Editor.h"
#include "app/inspectors/EffectControlsPanel.h"
#include "app/inspectors/EssentialSoundPanel.h"
#include "app/inspectors/VovaravPanel.h"
#include "app/mainwindow/DockingWorkspace.h"
#include "app/monitors/ProgramMonitor.h"
#include "app/monitors/ScopesPanel.h"
#include "app/monitors/SourceMonitor.h"
#include "app/panels/AiPanel.h"
#include "app/panels/AudioMeters.h"
#include "app/panels/CapturePanel.h"
#include "app/panels/EffectsPanel.h"
#include "app/panels/ListPanels.h"
#include "app/panels/MixerPanel.h"
#include "app/panels/ProjectPanel.h"
#include "app/panels/ToolsPanel.h"
#include "app/timeline/TimelinePanel.h"
#include "app/ui/ShortcutMap.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/widgets/MenuBarModel.h"
#include "framework/widgets/TooltipWindow.h"

namespace ardel {

class MainComponent : public morvel::Component,
                      public morvel::DragAndDropContainer,
                      public morvel::MenuBarModel,
                      public Editor::Listener {
public:
    using Layout = DockingWorkspace::Layout;
    static constexpr int kTitleBarHeight = 34;
    static constexpr int kTooltipDelayMs = 700;

    explicit MainComponent(Editor& editor);
    ~MainComponent() override;
    MainComponent(const MainComponent&) = delete;
    MainComponent& operator=(const MainComponent&) = delete;

    DockingWorkspace& docking() { return *docking_; }
    // The tab title of a panel: "Program: {}" with the active sequence's name for the program
    // monitor, the translated registry title for the others, empty for anything else.
    morvel::String panelTitle(const morvel::Component* component) const;
    // The tab icon of a panel; none for any other component.
    std::optional<theme::Icon> panelIcon(const morvel::Component* component) const;
    // Brings the panel forward: its floating window to the front, or its tab current in an
    // activated frame; nothing for a component no frame holds.
    void showPanel(morvel::Component* component) { docking_->showPanel(component); }
    // Whether the active frame's current tab is the component.
    static bool activePanelShows(const morvel::Component* component);

    bool persistSession = false;
    ShortcutMap shortcuts;

    // ---- Title bar and window controls (TitleBar.cpp) ----
    void paint(morvel::Graphics& g) override;

    // ---- Key dispatch (KeyDispatch.cpp) ----
    bool keyPressed(const morvel::KeyPress& key) override;

    // ---- Project and file commands (ProjectCommands.cpp) ----
    // True when the project was written.
    bool saveProject(bool saveAs);
    void openProjectDialog();
    void openRecent(const morvel::String& path);
    void importFromUrlDialog();
    void saveDiagnosticReport();
    void showMcpInfo();
    void showShortcutsDialog();
    // The one way the main window ends the program; unsaved work is asked about first.
    void requestQuit();
    int lastDownloadQuality = 0;

    // ---- Menu bar model (MenuBar.cpp; the menus' items in Menus*.cpp) ----
    std::vector<morvel::String> getMenuBarNames() override;
    morvel::PopupMenu getMenuForIndex(int topLevelIndex, const morvel::String& menuName) override;

    // ---- Editor listener ----
    void resized() override;
    void sequenceChanged() override;
    // Whatever the drag was, the timeline's drop preview goes with it.
    void dragOperationEnded(const morvel::DragAndDropTarget::SourceDetails&) override { timeline.clearDropPreview(); }

    Editor& editor;
    SourceMonitor sourceMonitor;
    ProgramMonitor programMonitor;
    EffectControlsPanel effectControls;
    ScopesPanel scopes;
    MixerPanel mixer;
    ProjectPanel project;
    EffectsPanel effects;
    VovaravPanel vovarav;
    EssentialSoundPanel essentialSound;
    AiPanel ai;
    CapturePanel capture;
    MarkersPanel markers;
    CaptionsPanel captions;
    HistoryPanel history;
    ExportQueuePanel exportQueue;
    std::unique_ptr<morvel::Component> exportPanel;
    ToolsPanel tools;
    TimelinePanel timeline;
    AudioMeters meters;

    // ---- Clip menu (MenusClip.cpp) ----
    // Aligns the selected clips by their sound (merging them when asked) and tells the user
    // about the clips that could not be aligned; nothing when all were.
    void synchronize(bool merge);

private:
    std::unique_ptr<DockingWorkspace> docking_;
    std::unique_ptr<morvel::TooltipWindow> tooltipWindow_;
};

}  // namespace ardel
