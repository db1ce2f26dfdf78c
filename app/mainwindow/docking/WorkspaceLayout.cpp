// Capturing and applying layouts, and the layout object they are stored as.
#include <algorithm>
#include <set>

#include "app/base/Log.h"
#include "app/mainwindow/docking/DockingWorkspace.h"
#include "framework/core/JSON.h"
#include "framework/core/Saturating.h"
#include "framework/gui/Desktop.h"

namespace ardel {

using morvel::Component;
using morvel::Var;

namespace {

constexpr const char* kStandardFrames[] = {"topLeft", "topRight", "bottomLeft", "right"};
// Key i belongs to the area at index i of areas(), both when capturing and when applying, so the
// two orders must stay in step.
constexpr const char* kTreeKeys[] = {"tl", "tr", "bl", "br", "r"};
constexpr int kMinSavedFloatingWidth = 200, kMinSavedFloatingHeight = 150;

bool isStandardFrame(const std::string& name) {
    return std::find(std::begin(kStandardFrames), std::end(kStandardFrames), name) != std::end(kStandardFrames);
}

// A saved number outside 32 bits goes to the nearest limit instead of wrapping round: 3000000000
// becomes 2147483647.
std::int32_t int32Of(const Var& v) {
    return std::int32_t(std::clamp<std::int64_t>(v.toInt64(), INT32_MIN, INT32_MAX));
}

// A missing key gives the fallback, so a layout without that ratio keeps the default the Layout
// object was made with.
float ratioOf(const Var& object, std::string_view key, float fallback) {
    return object.hasProperty(key) ? morvel::toFloatSaturating(object[key].toDouble()) : fallback;
}

}  // namespace

// The leaf names written here are the ones the resolver in applyLayout reads back. A component
// that is neither the bottom-right strip nor a PanelFrame gets an empty name.
morvel::String DockingWorkspace::dockTreeName(Component* c) const {
    if (c == &bottomRight_)
        return "timeline";
    if (auto* frame = dynamic_cast<PanelFrame*>(c))
        return frameName(frame);
    return {};
}

DockingWorkspace::Layout DockingWorkspace::captureLayout() const {
    Layout layout;
    for (PanelFrame* frame : tabFrames()) {
        const std::string name = frameName(frame);
        for (const PanelFrame::Tab& tab : frame->tabs())
            layout.frames[name].push_back(panelId(tab.component));
        if (frame->currentTab() >= 0)
            layout.current[name] = panelId(frame->currentComponent());
    }
    Var docks = Var::object();
    auto* self = const_cast<DockingWorkspace*>(this);
    const auto nameOf = [this](Component* c) { return dockTreeName(c); };
    const std::array<DockArea*, 5> all = self->areas();
    for (std::size_t i = 0; i < all.size(); ++i)
        docks.setProperty(kTreeKeys[i], all[i]->toVar(nameOf));
    layout.docks = morvel::JSON::toString(docks).toStdString();
    // These panels are appended after the tabs the frame holds now, so applyLayout can give them a
    // tab in their home frame.
    for (const auto& [panel, home] : homeFrames_)
        layout.frames[home].push_back(panelId(panel));
    for (const auto& window : floatingPanels_) {
        const morvel::Rectangle<int> b = window->getBounds();
        layout.floating.push_back({panelId(&window->panel()), b.x, b.y, b.width, b.height});
    }
    layout.main = mainSplit_.getRatio();
    layout.top = topSplit_.getRatio();
    layout.bottom = bottomSplit_.getRatio();
    layout.right = rightSplit_.getRatio();
    return layout;
}

// Takes the workspace apart and builds it again in a fixed order: dock trees, tabs, split ratios,
// floating windows, current tabs. Each step needs the one before it: tabs need the frames the
// trees create, and undocking starts from panels that already have a place. Panels are moved, not
// recreated.
void DockingWorkspace::applyLayout(const Layout& layout) {
    // The loop ends only because redocking takes the window out of floatingPanels_.
    while (!floatingPanels_.empty())
        redockPanel(&floatingPanels_.back()->panel());
    // removeTab gives the component back without destroying it. The pool remembers every panel
    // taken out, so that one the layout doesn't mention can still be placed below.
    std::vector<Component*> pool;
    for (PanelFrame* frame : tabFrames())
        while (frame->getNumTabs() > 0)
            pool.push_back(frame->removeTab(0));
    // The areas are reset before the dock frames are let go, since an area's tree may hold some of
    // them.
    for (DockArea* area : areas())
        area->reset();
    dockFrames_.clear();

    // Each component resolves at most once per layout, a standard frame or the strip only in
    // its own area's tree, and at most kMaxDockFramesPerLayout new dock frames: anything else
    // is dropped like an unknown name, so that no frame is laid out in two areas.
    int dropped = 0;
    const auto parsed = morvel::JSON::parse(layout.docks);
    if (!layout.docks.empty() && parsed.succeeded()) {
        const Var& docks = parsed.getValue();
        std::set<Component*> resolved;
        int made = 0;
        const std::array<DockArea*, 5> all = areas();
        for (std::size_t i = 0; i < all.size(); ++i) {
            // The tree at index 4 may be missing from a saved layout; its area then stays as reset
            // left it.
            if (i == 4 && !docks.hasProperty("r"))
                continue;
            DockArea& area = *all[i];
            // Turns a leaf name into a component, or null to drop the leaf. A standard name passes
            // only where it is the area's anchor: "topLeft" in an area anchored by another frame
            // gives null. An existing frame is reused, and only an unknown name starting with
            // "dock" makes a new one, counted in made across all five trees.
            const auto resolve = [&](const morvel::String& text) -> Component* {
                const std::string name = text.toStdString();
                Component* found = nullptr;
                if (name == "timeline" || isStandardFrame(name)) {
                    found = name == "timeline" ? static_cast<Component*>(&bottomRight_) : frameByName(name);
                    if (found != &area.anchor())
                        found = nullptr;
                } else if (PanelFrame* frame = frameByName(name)) {
                    found = frame;
                } else if (name.size() > 3 && name.starts_with("dock") && made < kMaxDockFramesPerLayout) {
                    ++made;
                    found = newDockFrame(name);
                }
                // The null test comes first, so null never enters the set; a failed insert means
                // the component already has a leaf.
                if (found == nullptr || !resolved.insert(found).second) {
                    ++dropped;
                    return nullptr;
                }
                return found;
            };
            area.fromVar(docks[kTreeKeys[i]], resolve);
        }
        // A frame the resolver made may have ended up in no area, and would then take tabs without
        // being laid out. This runs before any tab is added, so no panel goes with it. Going
        // backwards keeps the indexes still to visit valid.
        for (std::size_t i = dockFrames_.size(); i-- > 0;)
            if (areaOf(dockFrames_[i].second.get()) == nullptr)
                dockFrames_.erase(dockFrames_.begin() + std::ptrdiff_t(i));
    } else if (!layout.docks.empty()) {
        log::info("Layout: the dock trees do not read ({}); the areas keep their frames",
                  parsed.error().text.toStdString());
    }
    if (dropped > 0)
        log::info("Layout: {} dock leaves dropped (unknown, repeated, misplaced or past {} dock frames)", dropped,
                  kMaxDockFramesPerLayout);

    // The first listing wins: an id named under two frames, or twice under one, gets a tab only
    // where tabFrames() order reaches it first. Unknown ids are skipped.
    std::set<Component*> placed;
    for (PanelFrame* frame : tabFrames()) {
        const auto listed = layout.frames.find(frameName(frame));
        if (listed == layout.frames.end())
            continue;
        for (const std::string& id : listed->second) {
            Component* panel = panelById(id);
            if (panel == nullptr || !placed.insert(panel).second)
                continue;
            frame->addTab(panelTitle(panel), panel);
        }
    }
    // Panels the layout left out return to their default frame, so that applying an incomplete
    // layout loses none of them.
    for (Component* panel : pool)
        if (!placed.contains(panel))
            defaultFrameOf(panel).addTab(panelTitle(panel), panel);
    // Waits until both passes above have placed their panels. A dock frame whose ids were all
    // unknown or already placed is still empty here and is removed.
    for (std::size_t i = dockFrames_.size(); i-- > 0;)
        if (dockFrames_[i].second->getNumTabs() == 0)
            removeDockFrame(dockFrames_[i].second.get());

    mainSplit_.setRatio(layout.main);
    topSplit_.setRatio(layout.top);
    bottomSplit_.setRatio(layout.bottom);
    rightSplit_.setRatio(layout.right);
    resized();

    const morvel::Rectangle<int> desk = morvel::Desktop::getInstance().getDisplays().getTotalBounds(true);
    for (const Layout::Floating& f : layout.floating) {
        Component* panel = panelById(f.panel);
        if (panel == nullptr || f.panel == "program")
            continue;
        // Undocking may open no window for this panel, so the next test makes sure the last window
        // is really this panel's before its bounds are touched.
        undockPanel(panel);
        if (floatingPanels_.empty() || &floatingPanels_.back()->panel() != panel)
            continue;
        // With a saved size under 200 by 150, or no usable desktop area, the window keeps the
        // bounds undocking gave it.
        if (f.w < kMinSavedFloatingWidth || f.h < kMinSavedFloatingHeight || desk.width <= 0 || desk.height <= 0)
            continue;
        // In 64 bits: x + w of a saved rectangle may be past what an int holds.
        const std::int64_t ox = std::min<std::int64_t>(std::int64_t(f.x) + f.w, std::int64_t(desk.x) + desk.width) -
                                std::max<std::int64_t>(f.x, desk.x);
        const std::int64_t oy = std::min<std::int64_t>(std::int64_t(f.y) + f.h, std::int64_t(desk.y) + desk.height) -
                                std::max<std::int64_t>(f.y, desk.y);
        // The overlap with the desktop must be positive both ways. On a 1920 by 1080 desktop at
        // 0,0, a 400 by 300 window at x 1900, y 100 overlaps by 20 and 300 and is restored; at x
        // 1920 the overlap is 0 and it stays where undocking put it.
        if (ox > 0 && oy > 0)
            floatingPanels_.back()->setBounds(f.x, f.y, std::min(f.w, desk.width), std::min(f.h, desk.height));
    }

    // Chosen last, because the steps above still add and remove tabs. A current panel that now
    // floats is no longer found in the frame, which then keeps the tab it shows.
    for (PanelFrame* frame : tabFrames()) {
        const auto wanted = layout.current.find(frameName(frame));
        if (wanted == layout.current.end())
            continue;
        if (const int index = frame->tabIndexOf(panelById(wanted->second)); index >= 0 && !wanted->second.empty())
            frame->setCurrentTab(index);
    }
    repaint();
}

Var DockingWorkspace::layoutToVar(const Layout& layout) {
    Var frames = Var::object();
    Var names = Var::array();
    for (const auto& [name, ids] : layout.frames) {
        Var list = Var::array();
        for (const std::string& id : ids)
            list.append(id);
        frames.setProperty(name, std::move(list));
        // layoutFromVar looks frames up by name and already knows the standard four, so only the
        // others need listing. With frames "topLeft" and "dock1", frameNames holds just "dock1"; a
        // frame left out of it would not be read back.
        if (!isStandardFrame(name))
            names.append(name);
    }
    Var current = Var::object();
    for (const auto& [name, id] : layout.current)
        current.setProperty(name, id);
    Var floating = Var::array();
    for (const Layout::Floating& f : layout.floating)
        floating.append(Var::object({{"panel", f.panel}, {"x", f.x}, {"y", f.y}, {"w", f.w}, {"h", f.h}}));
    return Var::object({{"frames", std::move(frames)},
                        {"current", std::move(current)},
                        {"main", double(layout.main)},
                        {"top", double(layout.top)},
                        {"bottom", double(layout.bottom)},
                        {"right", double(layout.right)},
                        {"frameNames", std::move(names)},
                        {"docks", layout.docks},
                        {"floating", std::move(floating)}});
}

// Reads leniently: absent ratios keep their defaults, and a frame entry that is not an array is
// skipped. Names, ids and rectangles are not checked against the workspace here; applyLayout does
// that when it uses them.
DockingWorkspace::Layout DockingWorkspace::layoutFromVar(const Var& v) {
    Layout layout;
    std::vector<std::string> names(std::begin(kStandardFrames), std::end(kStandardFrames));
    if (const Var::Array* listed = v["frameNames"].getArray())
        for (const Var& name : *listed)
            names.push_back(name.toString().toStdString());
    // A name listed twice is read once: reading it again only repeats its ids, and a file
    // repeating one name many times would cost the square of its size.
    std::set<std::string> read;
    const Var& frames = v["frames"];
    const Var& current = v["current"];
    for (const std::string& name : names) {
        if (!read.insert(name).second)
            continue;
        if (const Var::Array* ids = frames[name].getArray())
            for (const Var& id : *ids)
                layout.frames[name].push_back(id.toString().toStdString());
        if (std::string id = current[name].toString().toStdString(); !id.empty())
            layout.current[name] = std::move(id);
    }
    layout.docks = v["docks"].toString().toStdString();
    layout.main = ratioOf(v, "main", layout.main);
    layout.top = ratioOf(v, "top", layout.top);
    layout.bottom = ratioOf(v, "bottom", layout.bottom);
    layout.right = ratioOf(v, "right", layout.right);
    if (const Var::Array* floating = v["floating"].getArray())
        for (const Var& f : *floating)
            layout.floating.push_back({f["panel"].toString().toStdString(), int32Of(f["x"]), int32Of(f["y"]),
                                       int32Of(f["w"]), int32Of(f["h"])});
    return layout;
}

}  // namespace ardel
