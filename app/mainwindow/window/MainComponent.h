#pragma once
// The main window's content: it owns every panel for its whole life and shows them in the
// docking workspace under the 34-pixel title strip; it is the drag container of the whole
// window and follows the Editor to retitle the Program and timeline tabs.
#include <functional>
#include <memory>

#include "app/editor/Editor.h"
#include "app/inspectors/EffectControlsPanel.h"
#include "app/inspectors/EssentialSoundPanel.h"
#include "app/inspectors/VovaravPanel.h"
#include "app/mainwindow/docking/DockingWorkspace.h"
#include "app/mainwindow/titlebar/TitleMenuBar.h"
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
#include "app/ui/Commands.h"
#include "app/ui/ShortcutMap.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/widgets/menus/MenuBarModel.h"
#include "framework/widgets/windows/TooltipWindow.h"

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
    // The properties window of the primary selected clip, else of the project panel's item.
    void showSelectionProperties();
    // Whether a clip of the active sequence is selected or the project panel has an item chosen.
    bool selectionHasProperties() const;

    bool persistSession = false;
    // The user's keys, loaded from the shortcuts file when the window is built.
    ShortcutMap shortcuts;
    // Every command the keys, the menus and the panels' buttons run, with the user's keys.
    Commands commands{shortcuts};

    // ---- Title bar and window controls (TitleBar.cpp) ----
    // The four buttons at the band's right end, in this order from the left.
    enum WindowButton : int {
        noButton = 0,
        fullScreenButton = 1,
        minimiseButton = 2,
        maximiseButton = 3,
        closeButton = 4
    };
    struct WorkspaceTab {
        morvel::String name;
        morvel::Rectangle<float> area;
    };
    static constexpr int kWindowButtonWidth = 46;
    void paint(morvel::Graphics& g) override;
    morvel::Rectangle<int> windowButtonBounds(WindowButton button) const;
    WindowButton buttonAt(morvel::Point<float> p) const;
    // The top-level document window's; false without one.
    bool isFullScreen() const;
    void minimiseWindow();
    void toggleFullScreen();
    // The own maximise to the display's usable area, and back.
    void toggleMaximised();
    // Applies a built-in workspace (0 Editing, 1 Color, 2 Effects, 3 Audio); any other index
    // is only recorded.
    void setWorkspace(int index);
    int workspace() const { return docking_->workspace(); }
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;
    void mouseDoubleClick(const morvel::MouseEvent& e) override;
    void mouseMove(const morvel::MouseEvent& e) override;
    void mouseExit(const morvel::MouseEvent& e) override;
    // The Editor's title changed (a save, the modified mark, another project): the band shows it.
    void titleChanged() { repaintTitleBand(); }
    // The hit areas of the workspace tabs as last painted.
    std::vector<WorkspaceTab> workspaceTabs;
    WindowButton hoveredButton = noButton;
    WindowButton pressedButton = noButton;
    bool draggingWindow = false;
    bool windowMaximised = false;
    morvel::Point<float> dragWindowStart, dragMouseStart;
    morvel::Point<float> restorePosition, restoreSize;

private:
    void repaintTitleBand() { repaint(0, 0, getWidth(), kTitleBarHeight); }
    // The top-level window when it is not this component and has a native window.
    morvel::Component* ownWindow() const;

public:
    // ---- Key dispatch (KeyDispatch.cpp) ----
    // Keys no panel consumed: translated through the shortcut map to their command's default
    // key, whose command the layer runs; false for a key this window does not handle.
    bool keyPressed(const morvel::KeyPress& key) override;
    // Set while the grave accent key has enlarged the active frame; shared by every window.
    static bool frameMaximised;

private:
    // The command a key named, run where the active frame's current tab says.
    bool runKeyCommand(const morvel::KeyPress& key, const char* command, bool sourceActive);
    // The keys without a command (the digits' camera angles, the grave key's enlarged frame).
    bool viewKey(int code);
    void toggleFrameMaximised();

    // ---- The commands' actions (CommandActions.cpp) ----
    void addCommands();
    // Escape's order (keys::escapeStep).
    void cancel();

public:
    // ---- Project and file commands (ProjectCommands.cpp) ----
    // Writes the project to its file, or to one the save panel gives (always with Save As), on
    // a worker: the window goes on meanwhile. False when no file was chosen; otherwise `done`,
    // once the write is over, hears whether the file was written (a failure is shown first).
    bool saveProject(bool saveAs, std::function<void(bool written)> done = {});
    void openProjectDialog();
    void openRecent(const morvel::String& path);
    void importFromUrlDialog();
    void saveDiagnosticReport();
    void showMcpInfo();
    void showShortcutsDialog();
    // The one way the main window ends the program; unsaved work is asked about first. While
    // that question is up, a further request brings it forward instead of asking again.
    void requestQuit();
    // Asks, titled `title`, before unsaved changes would be lost; `proceed` runs when there are
    // none, or on Continue while this component still exists.
    void confirmDiscard(const morvel::String& title, std::function<void(MainComponent&)> proceed);
    int lastDownloadQuality = 0;
    // How the download dialog finds its outside tools; tests put stand-ins here.
    struct DownloadTools {
        std::function<morvel::String()> ytDlp = urlimport::findYtDlp;
        std::function<morvel::String()> ffmpeg = urlimport::findFfmpeg;
    } downloadTools;

private:
    // The unsaved-work question of a quit while it is up.
    SafePointer<morvel::Component> quitQuestion_;

public:
    // ---- Menu bar model (MenuBar.cpp; the menus' items in Menus*.cpp) ----
    std::vector<morvel::String> getMenuBarNames() override;
    morvel::PopupMenu getMenuForIndex(int topLevelIndex, const morvel::String& menuName) override;
    // Enable states follow the selection at once.
    void selectionChanged() override;
    // The in-window bar of the title band, or null without a native menu bar.
    TitleMenuBar* titleMenuBar() const { return titleMenuBar_.get(); }

private:
    void installMenuBar();
    void removeMenuBar();
    std::unique_ptr<TitleMenuBar> titleMenuBar_;

public:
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
