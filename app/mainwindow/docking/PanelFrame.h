#pragma once
// The tabbed container every panel of the main window lives in: a 26-pixel tab strip over the
// current tab's panel. The frame docks nothing itself; it reports tab moves, edge docks,
// undocking and emptiness through callbacks its owner sets. One frame at a time is active
// (outlined, its current tab underlined in the accent colour).
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/mainwindow/docking/DockEdge.h"
#include "app/ui/Theme.h"
#include "framework/gui/Component.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/gui/TooltipClient.h"

namespace ardel {

class PanelFrame : public morvel::Component, public morvel::DragAndDropTarget, public morvel::TooltipClient {
public:
    static constexpr int kStripHeight = 26;
    static constexpr int kDragThreshold = 8;

    struct Tab {
        morvel::String name;
        morvel::Component* component = nullptr;  // not owned
        float startX = 0.0f, endX = 0.0f;        // set by the last paint
    };

    // The active frame (the one last clicked into); null at start.
    static PanelFrame* active;

    PanelFrame();
    ~PanelFrame() override;
    PanelFrame(const PanelFrame&) = delete;
    PanelFrame& operator=(const PanelFrame&) = delete;

    void addTab(const morvel::String& name, morvel::Component* component);
    // The tab's component, given back (not destroyed); null when the index is out of range.
    morvel::Component* removeTab(int index);
    void setCurrentTab(int index);
    void setTabName(int index, const morvel::String& name);
    int tabIndexOf(const morvel::Component* component) const;
    // The component at the strip's right end keeps the width it had when set (200 when none).
    void setHeaderRight(morvel::Component* component);
    void activate();
    DockEdge dropEdgeAt(morvel::Point<float> point, const PanelFrame* source) const;

    const std::vector<Tab>& tabs() const { return tabs_; }
    int getNumTabs() const { return int(tabs_.size()); }
    int currentTab() const { return currentTab_; }
    morvel::Component* currentComponent() const;
    bool isCompact() const { return compact_; }
    bool isHighlighted() const { return highlight_; }
    DockEdge shownDropEdge() const { return dropEdge_; }

    // Set directly by the owner.
    bool tabsMovable = false;
    bool edgeDocking = false;
    bool isDock = false;
    std::function<void(PanelFrame&, int)> onUndock;
    std::function<void(PanelFrame&, PanelFrame&, int, DockEdge)> onDock;
    std::function<void(PanelFrame&)> onEmpty;
    std::function<std::optional<theme::Icon>(morvel::Component*)> tabIcon;

    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    void paintOverChildren(morvel::Graphics& g) override;
    void resized() override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    morvel::String getTooltip() override;

private:
    class ChildClick;

    void showTab(int index);
    std::optional<theme::Icon> iconOf(const Tab& tab) const;
    DockEdge edgeFor(morvel::Point<float> point, const PanelFrame* source) const;
    void hover(const SourceDetails& details);

    std::vector<Tab> tabs_;
    int currentTab_ = -1;
    morvel::Component* headerRight_ = nullptr;
    int headerWidth_ = 0;  // its width when it was set (200 when it had none)
    bool highlight_ = false;
    bool dragStarted_ = false;
    DockEdge dropEdge_ = DockEdge::none;
    bool compact_ = false;
    int pressedTab_ = -1;
    std::unique_ptr<ChildClick> childClick_;
};

}  // namespace ardel
