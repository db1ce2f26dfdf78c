#pragma once
// The docking workspace of the main window: sixteen panels as tabs of tabbed frames, the
// frames in five dock areas that four split views arrange, the bottom-right strip of tools,
// timeline and meters, the docking operations (edge docks, dock frames, floating windows) and
// the saved layouts with their two files. The panels are owned by whoever made the workspace
// (the main component; a test's fixture); the workspace only shows them.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/mainwindow/docking/DockArea.h"
#include "app/mainwindow/docking/PanelFrame.h"
#include "app/mainwindow/docking/SplitView.h"
#include "framework/system/File.h"
#include "framework/widgets/windows/DocumentWindow.h"

namespace ardel {

class DockingWorkspace : public morvel::Component {
public:
    struct PanelRow {
        const char* id;
        const char* title;  // English; translated when shown
    };
    static constexpr int kPanelCount = 16;
    static const std::array<PanelRow, kPanelCount> kPanels;
    enum PanelIndex : int {
        source,
        effectControls,
        scopes,
        mixer,
        program,
        project,
        effects,
        markers,
        captions,
        history,
        exportQueue,
        exportForm,
        vovarav,
        essentialSound,
        ai,
        capture
    };

    // Limits of what a layout read from a file may build.
    static constexpr int kMaxDockFramesPerLayout = 16;
    static constexpr std::uint64_t kMaxFileBytes = 16u << 20;

    static constexpr int kMinFloatingWidth = 400, kMinFloatingHeight = 300;
    static constexpr std::int32_t kFloatingStyle = 0x199;

    struct Layout {
        struct Floating {
            std::string panel;
            std::int32_t x = 0, y = 0, w = 0, h = 0;
        };
        std::map<std::string, std::vector<std::string>> frames;
        std::map<std::string, std::string> current;
        float main = 0.5f, top = 0.5f, bottom = 0.3f, right = 0.8f;
        std::string docks;
        std::vector<Floating> floating;
    };

    // The tools, timeline and meters side by side: the timeline gives way first when short.
    class BottomRight : public morvel::Component {
    public:
        BottomRight(PanelFrame& tools, PanelFrame& timeline, PanelFrame& meters);
        void paint(morvel::Graphics& g) override;
        void resized() override;

    private:
        PanelFrame &tools_, &timeline_, &meters_;
    };

    // A window of its own for an undocked panel; it shows the panel without owning it.
    class FloatingPanel : public morvel::DocumentWindow {
    public:
        FloatingPanel(DockingWorkspace& owner, morvel::Component& panel, const morvel::String& title);
        ~FloatingPanel() override;
        void closeButtonPressed() override;
        morvel::Component& panel() const { return panel_; }

    private:
        DockingWorkspace& owner_;
        morvel::Component& panel_;
    };

    struct Panels {
        std::array<morvel::Component*, kPanelCount> byIndex{};  // kPanels order; the export form may be null
        morvel::Component* tools = nullptr;
        morvel::Component* timeline = nullptr;
        morvel::Component* meters = nullptr;
        // The tab title of a panel when it is not the table's (the program monitor's).
        std::function<std::optional<morvel::String>(morvel::Component*)> titleOverride;
        std::function<std::optional<theme::Icon>(morvel::Component*)> icon;
        morvel::String timelineTitle;
    };

    explicit DockingWorkspace(Panels panels);
    ~DockingWorkspace() override;
    DockingWorkspace(const DockingWorkspace&) = delete;
    DockingWorkspace& operator=(const DockingWorkspace&) = delete;

    // Registry and look-ups.
    morvel::Component* panelById(std::string_view id) const;
    std::string panelId(const morvel::Component* component) const;
    morvel::String panelTitle(const morvel::Component* component) const;
    PanelFrame* frameByName(std::string_view name) const;
    std::string frameName(const PanelFrame* frame) const;
    std::vector<PanelFrame*> tabFrames() const;
    PanelFrame* frameOf(const morvel::Component* component) const;
    DockArea* areaOf(const morvel::Component* component) const;
    void showPanel(morvel::Component* component);

    // Docking operations.
    void setupTabFrame(PanelFrame& frame, bool isDock);
    PanelFrame* newDockFrame(std::string name);
    void removeDockFrame(PanelFrame* frame);
    void dockTab(PanelFrame& target, PanelFrame& source, int index, DockEdge edge);
    bool isFloating(const morvel::Component* component) const;
    void undockPanel(morvel::Component* panel);
    void redockPanel(morvel::Component* panel);

    // Layouts and their files.
    Layout captureLayout() const;
    void applyLayout(const Layout& layout);
    static morvel::Var layoutToVar(const Layout& layout);
    static Layout layoutFromVar(const morvel::Var& v);
    static morvel::File sessionLayoutFile();
    static morvel::File workspacesFile();
    bool saveSessionLayout(morvel::Rectangle<int> bounds, const morvel::File& path) const;
    std::optional<morvel::Rectangle<int>> loadSessionLayout(const morvel::File& path);
    // loadSessionLayout of a file's text (any bytes): the workspace index, the layout, and
    // the window bounds when they are usable on a display.
    std::optional<morvel::Rectangle<int>> applySessionText(std::string_view text);
    void saveWorkspace(const std::string& name);
    void loadWorkspaces();
    const std::map<std::string, Layout>& workspaces() const { return workspaces_; }
    int workspace() const { return workspace_; }
    void setWorkspaceIndex(int index) { workspace_ = index; }
    // Called after a workspace was saved (the main component rebuilds the native menus).
    std::function<void()> onWorkspacesChanged;

    PanelFrame& topLeft() { return topLeft_; }
    PanelFrame& topRight() { return topRight_; }
    PanelFrame& bottomLeft() { return bottomLeft_; }
    PanelFrame& right() { return right_; }
    PanelFrame& toolsFrame() { return toolsFrame_; }
    PanelFrame& timelineFrame() { return timelineFrame_; }
    PanelFrame& metersFrame() { return metersFrame_; }
    BottomRight& bottomRight() { return bottomRight_; }
    std::array<DockArea*, 5> areas() {
        return {&topLeftArea_, &topRightArea_, &bottomLeftArea_, &bottomRightArea_, &rightArea_};
    }
    SplitView& mainSplit() { return mainSplit_; }
    SplitView& topSplit() { return topSplit_; }
    SplitView& bottomSplit() { return bottomSplit_; }
    SplitView& rightSplit() { return rightSplit_; }
    const std::vector<std::unique_ptr<FloatingPanel>>& floatingPanels() const { return floatingPanels_; }
    const std::vector<std::pair<std::string, std::unique_ptr<PanelFrame>>>& dockFrames() const { return dockFrames_; }

    void resized() override;

private:
    PanelFrame& defaultFrameOf(const morvel::Component* panel);
    morvel::String dockTreeName(morvel::Component* c) const;

    Panels panels_;
    PanelFrame topLeft_, topRight_, bottomLeft_, toolsFrame_, timelineFrame_, metersFrame_, right_;
    BottomRight bottomRight_;
    DockArea topLeftArea_, topRightArea_, bottomLeftArea_, bottomRightArea_, rightArea_;
    SplitView topSplit_, bottomSplit_, mainSplit_, rightSplit_;
    int workspace_ = 0;
    std::map<std::string, Layout> workspaces_;
    bool workspacesUnreadable_ = false;  // the file exists but did not read: keep it before the next save
    std::vector<std::unique_ptr<FloatingPanel>> floatingPanels_;
    std::map<const morvel::Component*, std::string> homeFrames_;
    std::vector<std::pair<std::string, std::unique_ptr<PanelFrame>>> dockFrames_;
    std::int32_t nextDockNumber_ = 1;
};

}  // namespace ardel
