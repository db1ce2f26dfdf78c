/*
 * Arranges the editor's panels as tabs in frames, and the frames in dock areas joined by fixed
 * splits. A panel sits in a tab frame or in a floating window: dockTab moves a tab into a new
 * frame beside another, undockPanel floats it, and redockPanel brings it back to the frame whose
 * name homeFrames_ recorded. Frames made by docking belong to dockFrames_ and are removed once
 * empty, while the four standard frames stay. The areas hold plain pointers to frames, so a frame
 * must leave its area before it is destroyed.
 */
#include "app/mainwindow/docking/DockingWorkspace.h"

#include <algorithm>
#include <string>

#include "app/base/Language.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

using morvel::Component;

// A row's position is also the panel's index in panels_.byIndex, and the constructor picks frames
// by ranges of that index, so the order matters. The ids are looked up as text by panelById and
// defaultFrameOf; the titles are catalogue keys passed to tr.
const std::array<DockingWorkspace::PanelRow, DockingWorkspace::kPanelCount> DockingWorkspace::kPanels{{
    {"source", "Source"},
    {"effectControls", "Effect Controls"},
    {"scopes", "Vovarav Scopes"},
    {"mixer", "Audio Track Mixer"},
    {"program", "Program"},
    {"project", "Project"},
    {"effects", "Effects"},
    {"markers", "Markers"},
    {"captions", "Captions"},
    {"history", "History"},
    {"exportQueue", "Export Queue"},
    {"export", "Export"},
    {"vovarav", "Dadaduz Ozare"},
    {"essentialSound", "Zezedazad Odido"},
    {"ai", "AI"},
    {"capture", "Capture"},
}};

namespace {

constexpr int kStripTools = 46, kStripMeters = 64, kStripGap = 4;

}  // namespace

DockingWorkspace::BottomRight::BottomRight(PanelFrame& tools, PanelFrame& timeline, PanelFrame& meters)
    : tools_(tools), timeline_(timeline), meters_(meters) {
    addAndMakeVisible(tools_);
    addAndMakeVisible(timeline_);
    addAndMakeVisible(meters_);
}

void DockingWorkspace::BottomRight::paint(morvel::Graphics& g) {
    g.fillAll(morvel::Colour(0xff0f0f0f));
}

// Tools take the left, meters the right, and the timeline what remains. At a width of 1000 the
// tools get 46, the timeline 882 starting at 50, and the meters 64 starting at 936. Each step
// takes no more than is left, so no width goes negative: at 60 the tools keep 46, the meters get
// 10 and the timeline none.
void DockingWorkspace::BottomRight::resized() {
    const int w = std::max(getWidth(), 0), h = getHeight();
    const int t = std::min(w, kStripTools);
    tools_.setBounds(0, 0, t, h);
    const int g1 = std::min(w - t, kStripGap);
    const int c = w - t - g1;
    const int m = std::min(c, kStripMeters);
    meters_.setBounds(w - m, 0, m, h);
    const int g2 = std::min(c - m, kStripGap);
    timeline_.setBounds(t + g1, 0, c - m - g2, h);
}

// The frames are handed to their areas as anchors, which stay in the tree whatever is docked
// around them. The splits nest from the inside out: left and right within each row, the rows above
// each other, and the right-hand area beside both.
DockingWorkspace::DockingWorkspace(Panels panels)
    : panels_(std::move(panels)),
      bottomRight_(toolsFrame_, timelineFrame_, metersFrame_),
      topLeftArea_(topLeft_),
      topRightArea_(topRight_),
      bottomLeftArea_(bottomLeft_),
      bottomRightArea_(bottomRight_),
      rightArea_(right_),
      topSplit_(false, topLeftArea_, topRightArea_, 0.5f),
      bottomSplit_(false, bottomLeftArea_, bottomRightArea_, 0.3f),
      mainSplit_(true, topSplit_, bottomSplit_, 0.5f),
      rightSplit_(false, mainSplit_, rightArea_, 0.8f) {
    setOpaque(true);
    for (int i = 0; i < kPanelCount; ++i) {
        // Sorts by position in kPanels, so a row inserted there can change the frame its
        // neighbours start in. A null panel gets no tab.
        PanelFrame& home = i <= mixer ? topLeft_ : i == program ? topRight_ : i <= exportForm ? bottomLeft_ : right_;
        if (Component* panel = panels_.byIndex[std::size_t(i)])
            home.addTab(panelTitle(panel), panel);
    }
    for (PanelFrame* frame : {&topLeft_, &topRight_, &bottomLeft_, &right_})
        setupTabFrame(*frame, false);
    // The timeline frame is set up by hand instead of through setupTabFrame: it takes docking at
    // its edges, but gets no handler here for undocking or for running empty.
    timelineFrame_.tabIcon = panels_.icon;
    timelineFrame_.edgeDocking = true;
    timelineFrame_.onDock = [this](PanelFrame& t, PanelFrame& s, int i, DockEdge e) { dockTab(t, s, i, e); };
    toolsFrame_.addTab({}, panels_.tools);
    timelineFrame_.addTab(panels_.timelineTitle, panels_.timeline);
    metersFrame_.addTab({}, panels_.meters);
    // Smallest sizes in pixels: heights for mainSplit_, which stacks its halves, and widths for
    // the other two.
    mainSplit_.minFirst = 200;
    mainSplit_.minSecond = 220;
    bottomSplit_.minFirst = 220;
    bottomSplit_.minSecond = 400;
    rightSplit_.minFirst = 600;
    rightSplit_.minSecond = 240;
    addAndMakeVisible(rightSplit_);
    timelineFrame_.activate();
}

DockingWorkspace::~DockingWorkspace() {
    // The areas let go of the docked frames before dockFrames_ destroys them; otherwise their
    // trees would point at frames that no longer exist.
    for (DockArea* area : areas())
        area->reset();
    dockFrames_.clear();
    floatingPanels_.clear();
}

void DockingWorkspace::resized() {
    rightSplit_.setBounds(getLocalBounds());
}

// Null both for an unknown id and for a known panel that was not supplied.
Component* DockingWorkspace::panelById(std::string_view id) const {
    for (std::size_t i = 0; i < kPanels.size(); ++i)
        if (id == kPanels[i].id)
            return panels_.byIndex[i];
    return nullptr;
}

// Goes by the panel's id, so a component that is no panel, whose id is empty, gets the bottom left
// frame.
PanelFrame& DockingWorkspace::defaultFrameOf(const Component* panel) {
    const std::string id = panelId(panel);
    if (id == "program")
        return topRight_;
    if (id == "vovarav" || id == "ai" || id == "capture")
        return right_;
    if (id == "mixer" || id == "scopes" || id == "effectControls" || id == "source")
        return topLeft_;
    return bottomLeft_;
}

std::string DockingWorkspace::panelId(const Component* component) const {
    if (component == nullptr)
        return {};
    for (std::size_t i = 0; i < kPanels.size(); ++i)
        if (panels_.byIndex[i] == component)
            return kPanels[i].id;
    return {};
}

// The override is asked first and may answer for a component that kPanels does not know. Without
// an answer the translated table title is used, or an empty one.
morvel::String DockingWorkspace::panelTitle(const Component* component) const {
    if (panels_.titleOverride)
        if (std::optional<morvel::String> title = panels_.titleOverride(const_cast<Component*>(component)))
            return *title;
    for (std::size_t i = 0; i < kPanels.size(); ++i)
        if (component != nullptr && panels_.byIndex[i] == component)
            return tr(kPanels[i].title);
    return {};
}

// The reverse of frameName. Tools, timeline and meters have no name, so neither lookup finds them.
PanelFrame* DockingWorkspace::frameByName(std::string_view name) const {
    if (name == "topLeft")
        return const_cast<PanelFrame*>(&topLeft_);
    if (name == "topRight")
        return const_cast<PanelFrame*>(&topRight_);
    if (name == "bottomLeft")
        return const_cast<PanelFrame*>(&bottomLeft_);
    if (name == "right")
        return const_cast<PanelFrame*>(&right_);
    for (const auto& [n, frame] : dockFrames_)
        if (n == name)
            return frame.get();
    return nullptr;
}

std::string DockingWorkspace::frameName(const PanelFrame* frame) const {
    if (frame == &topLeft_)
        return "topLeft";
    if (frame == &topRight_)
        return "topRight";
    if (frame == &bottomLeft_)
        return "bottomLeft";
    if (frame == &right_)
        return "right";
    for (const auto& [n, f] : dockFrames_)
        if (f.get() == frame)
            return n;
    return {};
}

// The standard frames come first, then the docked ones in the order they were made. The timeline
// frame is not among them, so frameOf returns null for what it holds.
std::vector<PanelFrame*> DockingWorkspace::tabFrames() const {
    std::vector<PanelFrame*> out{const_cast<PanelFrame*>(&topLeft_), const_cast<PanelFrame*>(&topRight_),
                                 const_cast<PanelFrame*>(&bottomLeft_), const_cast<PanelFrame*>(&right_)};
    for (const auto& entry : dockFrames_)
        out.push_back(entry.second.get());
    return out;
}

PanelFrame* DockingWorkspace::frameOf(const Component* component) const {
    for (PanelFrame* frame : tabFrames())
        if (frame->tabIndexOf(component) >= 0)
            return frame;
    return nullptr;
}

// Also finds a frame nested inside a leaf: the timeline frame leads to bottomRightArea_, whose
// leaf is the strip around it.
DockArea* DockingWorkspace::areaOf(const Component* component) const {
    for (DockArea* area : const_cast<DockingWorkspace*>(this)->areas())
        if (area->leafContaining(component) != nullptr)
            return area;
    return nullptr;
}

void DockingWorkspace::showPanel(Component* component) {
    // A floating panel is in no tab frame, so the windows are searched first. A component found in
    // neither place is left alone.
    for (const auto& window : floatingPanels_) {
        if (&window->panel() == component) {
            window->toFront(true);
            return;
        }
    }
    if (PanelFrame* frame = frameOf(component)) {
        frame->setCurrentTab(frame->tabIndexOf(component));
        frame->activate();
    }
}

void DockingWorkspace::setupTabFrame(PanelFrame& frame, bool isDock) {
    frame.tabIcon = [this](Component* c) { return panels_.icon ? panels_.icon(c) : std::nullopt; };
    frame.tabsMovable = true;
    frame.edgeDocking = true;
    frame.isDock = isDock;
    frame.onUndock = [this](PanelFrame& f, int index) {
        if (index >= 0 && index < f.getNumTabs())
            undockPanel(f.tabs()[std::size_t(index)].component);
    };
    frame.onDock = [this](PanelFrame& t, PanelFrame& s, int i, DockEdge e) { dockTab(t, s, i, e); };
    if (!isDock)
        return;
    // Only docked frames go away when they run empty. The removal waits for the message loop
    // because the frame may still be running the code that called this. By then it may hold a tab
    // again or either side may be gone, so all of it is checked anew.
    frame.onEmpty = [this](PanelFrame& f) {
        const SafePointer<DockingWorkspace> self(this);
        const SafePointer<PanelFrame> emptied(&f);
        morvel::MessageLoop::getInstance().callAsync([self, emptied] {
            if (self != nullptr && emptied != nullptr && emptied->getNumTabs() == 0)
                self->removeDockFrame(emptied);
        });
    };
}

// An empty name asks for the next free number. If the counter is at 3 but "dock3" exists, the
// frame becomes "dock4" and the counter 5. The returned pointer stays valid as dockFrames_ grows,
// since the list holds the frame through a unique_ptr.
PanelFrame* DockingWorkspace::newDockFrame(std::string name) {
    if (name.empty()) {
        std::int32_t n = nextDockNumber_;
        while (frameByName("dock" + std::to_string(n)) != nullptr)
            n = ++nextDockNumber_;
        name = "dock" + std::to_string(n);
        nextDockNumber_ = n + 1;
    }
    auto frame = std::make_unique<PanelFrame>();
    setupTabFrame(*frame, true);
    PanelFrame* made = frame.get();
    dockFrames_.emplace_back(std::move(name), std::move(frame));
    return made;
}

void DockingWorkspace::removeDockFrame(PanelFrame* frame) {
    if (frame == nullptr)
        return;
    const auto entry = std::find_if(dockFrames_.begin(), dockFrames_.end(),
                                    [frame](const auto& e) { return e.second.get() == frame; });
    if (entry == dockFrames_.end())
        return;  // a standard frame, or one that is not ours: never destroyed here
    // Tabs still in the frame move to the bottom left instead of being lost with it. The name is
    // copied first because removeTab takes away the entry it is read from.
    while (frame->getNumTabs() > 0) {
        const morvel::String name = frame->tabs().front().name;
        bottomLeft_.addTab(name, frame->removeTab(0));
    }
    // At most one area holds the frame, so the search ends at the first that removes it.
    for (DockArea* area : areas())
        if (area->removeLeaf(frame))
            break;
    // Floating panels that came from this frame would look for a name that is gone, so their home
    // becomes the bottom left. This must come before the erase, which destroys the name being
    // compared.
    for (auto& [panel, home] : homeFrames_)
        if (home == entry->first)
            home = "bottomLeft";
    dockFrames_.erase(entry);
}

void DockingWorkspace::dockTab(PanelFrame& target, PanelFrame& source, int index, DockEdge edge) {
    if (index < 0 || edge == DockEdge::none || index >= source.getNumTabs())
        return;
    // Splitting a frame's only tab off beside itself would change nothing, and a standard frame
    // must keep a tab. A docked frame may give up its last one to another frame, as it is removed
    // afterwards.
    if (&source == &target ? source.getNumTabs() < 2 : source.getNumTabs() < 2 && !source.isDock)
        return;
    // Looked up before anything is changed, so a target outside the areas leaves no empty new
    // frame and no moved tab.
    DockArea* area = areaOf(&target);
    if (area == nullptr)
        return;
    PanelFrame* frame = newDockFrame({});
    const morvel::String name = source.tabs()[std::size_t(index)].name;
    frame->addTab(name, source.removeTab(index));
    frame->setCurrentTab(0);
    // The new frame gets 40 percent of the leaf that contains the target. For the timeline frame
    // that leaf is the whole bottom right strip, so tools and meters shrink along with it.
    area->split(&target, frame, edge, 0.4f);
    frame->activate();
    // onEmpty only schedules the removal, so `source` is still usable when this returns.
    if (source.getNumTabs() == 0 && source.onEmpty)
        source.onEmpty(source);
    repaint();
}

bool DockingWorkspace::isFloating(const Component* component) const {
    return std::any_of(floatingPanels_.begin(), floatingPanels_.end(),
                       [component](const auto& w) { return &w->panel() == component; });
}

// Does nothing for a panel that already floats, since no frame holds it, nor for the last tab of a
// standard frame.
void DockingWorkspace::undockPanel(Component* panel) {
    PanelFrame* frame = frameOf(panel);
    if (frame == nullptr || (frame->getNumTabs() <= 1 && !frame->isDock))
        return;
    // Recorded before the tab is removed, and as a name rather than a pointer, because a docked
    // frame may be destroyed while the panel floats. If this was its last tab, the queued removal
    // changes the entry to the bottom left.
    homeFrames_[panel] = frameName(frame);
    frame->removeTab(frame->tabIndexOf(panel));
    panel->setSize(std::max(panel->getWidth(), kMinFloatingWidth), std::max(panel->getHeight(), kMinFloatingHeight));
    floatingPanels_.push_back(std::make_unique<FloatingPanel>(*this, *panel, panelTitle(panel)));
    if (frame->getNumTabs() == 0 && frame->onEmpty)
        frame->onEmpty(*frame);
}

void DockingWorkspace::redockPanel(Component* panel) {
    const auto window = std::find_if(floatingPanels_.begin(), floatingPanels_.end(),
                                     [panel](const auto& w) { return &w->panel() == panel; });
    // The panel is taken out of the window before the erase destroys it, and only then added to a
    // frame, so it does not have two parents at once.
    if (window == floatingPanels_.end())
        return;
    (*window)->clearContentComponent();
    (*window)->removeFromDesktop();
    floatingPanels_.erase(window);
    std::string home = "bottomLeft";
    if (const auto entry = homeFrames_.find(panel); entry != homeFrames_.end()) {
        home = entry->second;
        // The home is used once; the next undocking records a new one.
        homeFrames_.erase(entry);
    }
    PanelFrame* frame = frameByName(home);
    // Covers a recorded name that no longer matches a frame.
    if (frame == nullptr)
        frame = &bottomLeft_;
    frame->addTab(panelTitle(panel), panel);
    frame->setCurrentTab(frame->tabIndexOf(panel));
}

DockingWorkspace::FloatingPanel::FloatingPanel(DockingWorkspace& owner, Component& panel, const morvel::String& title)
    : DocumentWindow(title, morvel::Colour(0xff1e1e1e), allButtons, false), owner_(owner), panel_(panel) {
    // Read before the panel becomes the window's content, so a size it is given by that step has
    // no effect. The window keeps its position and opens at least 320 by 240.
    const int width = std::max(panel_.getWidth(), 320), height = std::max(panel_.getHeight(), 240);
    setUsingNativeTitleBar(true);
    setResizable(true, false);
    setContentNonOwned(&panel_, false);
    const morvel::Point<int> at = getPosition();
    setBounds(at.x, at.y, width, height);
    addToDesktop(kFloatingStyle);
    panel_.setVisible(true);
    setVisible(true);
}

// The workspace's panel is only on loan, so it is detached before the base class tears the window
// down.
DockingWorkspace::FloatingPanel::~FloatingPanel() {
    clearContentComponent();
}

void DockingWorkspace::FloatingPanel::closeButtonPressed() {
    const SafePointer<DockingWorkspace> owner(&owner_);
    Component* panel = &panel_;
    // redockPanel destroys this window, so it cannot run inside the window's own handler. The
    // callback captures the owner and the panel rather than the window, and if the panel was
    // redocked in the meantime, redockPanel finds no window for it and does nothing.
    morvel::MessageLoop::getInstance().callAsync([owner, panel] {
        if (owner != nullptr)
            owner->redockPanel(panel);
    });
}

}  // namespace ardel
