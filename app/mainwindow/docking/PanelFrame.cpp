/*
 * Draws a strip of tab headings with the current tab's panel below it, and lets tabs be dragged
 * between frames. Painting measures the headings and stores where each one starts and ends; mouse
 * presses and tooltips use those stored positions, so they follow what was last painted. A press
 * selects a tab, a long enough drag sends its index through the drag container, and the frame
 * under the mouse decides between joining the tab to its own and handing it to the docking
 * callback. One static pointer, shared by the frames, tells which of them is active. Panels are
 * shown here but never deleted.
 */
#include "app/mainwindow/docking/PanelFrame.h"

#include <algorithm>

#include "app/base/Language.h"
#include "app/ui/DragLabel.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/menus/PopupMenu.h"

namespace ardel {
namespace {

constexpr morvel::Colour kBackground{0xff1e1e1e};
constexpr morvel::Colour kCurrentText{0xffe6e6e6};
constexpr morvel::Colour kOtherText{0xff8f8f8f};
constexpr morvel::Colour kInactiveUnderline{0xff6a6a6a};
constexpr morvel::Colour kStripLine{0xff2a2a2a};
constexpr float kIconWidth = 18.0f;
constexpr float kTabPadding = 16.0f;
constexpr float kTabGap = 2.0f;
constexpr float kFirstTabX = 10.0f;
// Width of a heading that is reduced to its icon when the strip is too short for the names.
constexpr float kCompactTabWidth = 30.0f;

// Ctrl with the left button counts as a right click, as is usual on macOS.
bool isPopupClick(const morvel::ModifierKeys& m) {
    return (m.flags & morvel::ModifierKeys::rightButtonModifier) != 0 ||
           ((m.flags & morvel::ModifierKeys::leftButtonModifier) != 0 && m.isCtrlDown());
}

}  // namespace

// A plain pointer, so the destructor has to clear it; otherwise activate() on another frame would
// repaint a deleted one.
PanelFrame* PanelFrame::active = nullptr;

// Activates the frame for presses on the panels inside it, which the frame's own mouseDown does
// not handle. Being told twice about one press does no harm, since activate() returns at once for
// the active frame.
class PanelFrame::ChildClick : public morvel::MouseListener {
public:
    explicit ChildClick(PanelFrame& frame) : frame_(frame) {}
    void mouseDown(const morvel::MouseEvent&) override { frame_.activate(); }

private:
    PanelFrame& frame_;
};

PanelFrame::PanelFrame() : childClick_(std::make_unique<ChildClick>(*this)) {
    setOpaque(true);
    addMouseListener(childClick_.get(), true);
}

PanelFrame::~PanelFrame() {
    // Has to happen here, while the listener still exists: childClick_ is destroyed after this
    // body.
    removeMouseListener(childClick_.get());
    if (active == this)
        active = nullptr;
    // The panels are owned elsewhere and outlive the frame: let go of them.
    for (const Tab& tab : tabs_)
        if (tab.component != nullptr)
            removeChildComponent(tab.component);
}

// Null when there are no tabs, since currentTab_ is then -1, and also when the current tab has no
// component.
morvel::Component* PanelFrame::currentComponent() const {
    return currentTab_ >= 0 && currentTab_ < getNumTabs() ? tabs_[std::size_t(currentTab_)].component : nullptr;
}

// Does not check the index; callers pass one that is in range. It also ends the current drag
// state, so a new drag can begin.
void PanelFrame::showTab(int index) {
    dragStarted_ = false;
    currentTab_ = index;
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].component != nullptr)
            tabs_[i].component->setVisible(int(i) == index);
    resized();
    repaint();
}

void PanelFrame::addTab(const morvel::String& name, morvel::Component* component) {
    tabs_.push_back({name, component});
    if (component != nullptr)
        addChildComponent(component);
    // The first tab becomes current by itself. Later ones leave the current tab as it is, and a
    // caller that wants the new tab in front has to show it.
    if (currentTab_ < 0)
        showTab(0);
    resized();
}

// Hands the component back to the caller, no longer a child of this frame. Null means a bad index
// or a tab that had no component.
morvel::Component* PanelFrame::removeTab(int index) {
    if (index < 0 || index >= getNumTabs())
        return nullptr;
    morvel::Component* component = tabs_[std::size_t(index)].component;
    tabs_.erase(tabs_.begin() + index);
    if (component != nullptr)
        removeChildComponent(component);
    // Whichever tab was current, the one now in the removed tab's place is shown, or the last one
    // if there is none: with three tabs, removing index 2 shows index 1. With no tabs left, the -1
    // stays and makes addTab show the next one added.
    currentTab_ = -1;
    if (!tabs_.empty())
        showTab(std::min(index, getNumTabs() - 1));
    resized();
    repaint();
    return component;
}

void PanelFrame::setCurrentTab(int index) {
    if (index >= 0 && index < getNumTabs())
        showTab(index);
}

void PanelFrame::setTabName(int index, const morvel::String& name) {
    if (index < 0 || index >= getNumTabs())
        return;
    tabs_[std::size_t(index)].name = name;
    repaint();
}

// The first match, or -1 when no tab has this component.
int PanelFrame::tabIndexOf(const morvel::Component* component) const {
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].component == component)
            return int(i);
    return -1;
}

void PanelFrame::setHeaderRight(morvel::Component* component) {
    headerRight_ = component;
    if (component != nullptr) {
        // Kept here: the layout shrinks the component itself, so its width would shrink at
        // every relayout if it were read back.
        headerWidth_ = component->getWidth() < 1 ? 200 : component->getWidth();
        addAndMakeVisible(component);
    }
    resized();
}

void PanelFrame::activate() {
    if (active == this)
        return;
    // The pointer moves before the repaints because both frames compare themselves with it to
    // choose the underline colour and the outline.
    PanelFrame* previous = active;
    active = this;
    if (previous != nullptr)
        previous->repaint();
    repaint();
}

void PanelFrame::resized() {
    const int w = getWidth(), h = getHeight();
    const int s = std::min(h, kStripHeight);
    if (headerRight_ != nullptr) {
        // Leaves at least 120 pixels for the tabs while the frame is wide enough. With a width of
        // 300 and a header of 200, c is min(200, 180) = 180, which puts the component at x 122
        // with width 176. At a width of 100 the difference is negative and c becomes 0. The inner
        // max keeps the upper limit of the clamp from falling below the lower one.
        const int c = std::clamp(std::min(headerWidth_, w - 120), 0, std::max(w, 0));
        headerRight_->setBounds(w - c + 2, 2, std::max(c - 4, 0), std::max(s - 4, 0));
    }
    // Hidden panels are laid out too. The pixel left free at the sides and the bottom is where the
    // outline of the active frame runs.
    for (const Tab& tab : tabs_)
        if (tab.component != nullptr)
            tab.component->setBounds(1, s, std::max(w - 2, 0), std::max(h - s - 1, 0));
}

std::optional<theme::Icon> PanelFrame::iconOf(const Tab& tab) const {
    if (tab.name.isEmpty() || !tabIcon)
        return std::nullopt;
    return tabIcon(tab.component);
}

void PanelFrame::paint(morvel::Graphics& g) {
    const int w = getWidth();
    const int s = std::min(getHeight(), kStripHeight);
    g.fillAll(kBackground);
    g.setColour(kBackground);
    g.fillRect(morvel::Rectangle<int>{0, 0, w, s});

    const morvel::Font regular = theme::font(12.0f);
    const morvel::Font bold = theme::font(12.0f, true);
    // Measured in the regular font for the current tab too, although that one is drawn bold, so
    // selecting another tab does not shift the headings or change the compact decision.
    float needed = 0.0f;
    for (const Tab& tab : tabs_)
        needed +=
            (iconOf(tab) ? kIconWidth : 0.0f) + regular.getStringWidth(tab.name.toStringView()) + kTabPadding + kTabGap;
    const bool headerShown = headerRight_ != nullptr && headerRight_->isVisible();
    const float rightEdge = float(headerShown ? headerRight_->getX() : w);
    // Three tabs with icons and names 60 wide need 3 * (18 + 60 + 16 + 2) = 288. In a strip 290
    // wide the limit is 280, so they go compact. The result is kept for getTooltip.
    compact_ = needed > rightEdge - 10.0f;

    float x = kFirstTabX;
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        Tab& tab = tabs_[i];
        const bool current = int(i) == currentTab_;
        const std::optional<theme::Icon> icon = iconOf(tab);
        float width = kCompactTabWidth;
        // Even in compact mode the current tab, and a tab without an icon, keep their names;
        // otherwise nothing would tell what they are.
        if (compact_ && icon && !current) {
            theme::drawIcon(g, *icon, {x + 8.0f, 6.0f, 14.0f, 14.0f}, kOtherText);
        } else {
            const float iconWidth = icon ? kIconWidth : 0.0f;
            width = iconWidth + regular.getStringWidth(tab.name.toStringView()) + kTabPadding;
            const morvel::Colour colour = current ? kCurrentText : kOtherText;
            if (icon)
                theme::drawIcon(g, *icon, {x + 8.0f, 6.0f, 14.0f, 14.0f}, colour);
            g.setColour(colour);
            g.setFont(current ? bold : regular);
            g.drawText(tab.name.toStringView(), {x + iconWidth, 0.0f, width - iconWidth, float(kStripHeight)},
                       morvel::Justification::centred, false);
        }
        // The gap after the heading is not part of it, so a press there selects no tab.
        tab.startX = x;
        tab.endX = x + width;
        if (current && tab.name.isNotEmpty()) {
            g.setColour(active == this ? theme::accent : kInactiveUnderline);
            g.fillRect(morvel::Rectangle<float>{x + 6.0f, 23.0f, width - 12.0f, 2.0f});
        }
        x += width + kTabGap;
    }
    g.setColour(kStripLine);
    g.fillRect(morvel::Rectangle<int>{0, 25, w, 1});
}

void PanelFrame::paintOverChildren(morvel::Graphics& g) {
    const float w = float(getWidth()), h = float(getHeight());
    // The edge preview takes the place of the whole-frame highlight. It covers 40 percent of the
    // frame on the side of the drop: at a width of 500, the right one starts at 300 and is 200
    // wide.
    if (dropEdge_ != DockEdge::none) {
        morvel::Rectangle<float> r;
        switch (dropEdge_) {
            case DockEdge::left:
                r = {0.0f, 0.0f, 0.4f * w, h};
                break;
            case DockEdge::right:
                r = {0.6f * w, 0.0f, 0.4f * w, h};
                break;
            case DockEdge::top:
                r = {0.0f, 0.0f, w, 0.4f * h};
                break;
            // Only the bottom edge gets here, as none was excluded above.
            default:
                r = {0.0f, 0.6f * h, w, 0.4f * h};
                break;
        }
        g.setColour(theme::accent.withAlpha(0.3f));
        g.fillRect(r);
        g.setColour(theme::accent);
        g.drawRect(r.reduced(1.0f, 1.0f), 2.0f);
    } else if (highlight_) {
        g.setColour(theme::accent.withAlpha(0.25f));
        g.fillRect(morvel::Rectangle<float>{0.0f, 0.0f, w, h});
    }
    if (active == this) {
        g.setColour(theme::accent);
        g.drawRect(morvel::Rectangle<float>{0.0f, 0.0f, w, h}, 1.0f);
    }
}

void PanelFrame::mouseDown(const morvel::MouseEvent& e) {
    activate();
    pressedTab_ = -1;
    dragStarted_ = false;
    // Below the strip a press only activates the frame; pressedTab_ stays -1, so no drag can start
    // from it.
    if (e.y > kStripHeight - 1)
        return;
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        if (tabs_[i].startX <= e.position.x && e.position.x < tabs_[i].endX) {
            showTab(int(i));
            pressedTab_ = int(i);
            break;
        }
    }
    if (pressedTab_ < 0 || !isPopupClick(e.mods) || !tabsMovable || !onUndock)
        return;
    const int index = pressedTab_;
    // Forgotten before the menu opens, so that moving the mouse with the button still down does
    // not start a drag as well.
    pressedTab_ = -1;
    morvel::PopupMenu menu;
    // The menu answers later, when the frame may be gone or its callback cleared; the item
    // therefore checks both again.
    const SafePointer<PanelFrame> self(this);
    menu.addItem(tr("Undock Panel"), [self, index] {
        if (self != nullptr && self->onUndock)
            self->onUndock(*self, index);
    });
    menu.showMenuAsync(morvel::PopupMenu::Options{}.withMousePosition(), {});
}

void PanelFrame::mouseDrag(const morvel::MouseEvent& e) {
    // The upper limit is checked again because tabs may have been removed since the press.
    if (!tabsMovable || dragStarted_ || pressedTab_ < 0 || pressedTab_ >= getNumTabs())
        return;
    // The only tab of a frame that is not a dock frame stays, so dragging cannot empty that frame.
    if (getNumTabs() < 2 && !isDock)
        return;
    if (e.getDistanceFromDragStart() < float(kDragThreshold))
        return;
    morvel::DragAndDropContainer* container = morvel::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr)
        return;
    // Set only once a container was found; until the next press or tab change, further moves then
    // do not start a second drag.
    dragStarted_ = true;
    // Carries only the kind and the index. The frame it came from reaches the target as the drag's
    // source component, and itemDropped needs both.
    const morvel::Var description = morvel::Var::object({{"type", "panelTab"}, {"index", pressedTab_}});
    container->startDragging(description, this,
                             dragLabelImage(tabs_[std::size_t(pressedTab_)].name, morvel::Colour(0xff8a8a8a), {}));
}

// A frame takes part when tabs can join it or when it can be split at its edges. The cast turns
// away a source that uses the same type text but is not a panel frame.
bool PanelFrame::isInterestedInDragSource(const SourceDetails& details) {
    if (!tabsMovable && !(edgeDocking && onDock))
        return false;
    const morvel::Var& type = details.description["type"];
    return type.isString() && type.toString() == morvel::String("panelTab") &&
           dynamic_cast<PanelFrame*>(details.sourceComponent) != nullptr;
}

DockEdge PanelFrame::dropEdgeAt(morvel::Point<float> point, const PanelFrame* source) const {
    return edgeFor(point, source);
}

DockEdge PanelFrame::edgeFor(morvel::Point<float> point, const PanelFrame* source) const {
    if (!edgeDocking || !onDock)
        return DockEdge::none;
    // A frame's only tab cannot be docked beside the frame itself: nothing would be left for it to
    // sit next to.
    if (source == this && getNumTabs() < 2)
        return DockEdge::none;
    // Over the strip the drop means joining the tabs, even close to the top edge.
    if (tabsMovable && point.y < float(kStripHeight))
        return DockEdge::none;
    // A size of 0 would otherwise divide by zero below.
    const float w = getWidth() < 2 ? 1.0f : float(getWidth());
    const float h = getHeight() < 2 ? 1.0f : float(getHeight());
    const float nx = point.x / w, ny = point.y / h;
    // Distance to the nearest edge as a share of the frame's size. In a 400 by 300 frame, the
    // point (40, 150) gives 0.1, 0.9, 0.5 and 0.5, so d is 0.1 and the edge is left.
    const float d = std::min({nx, 1.0f - nx, ny, 1.0f - ny});
    // More than a quarter away from every edge means joining as a tab. Without movable tabs there
    // is no such middle, and each point belongs to an edge.
    if (tabsMovable && d > 0.25f)
        return DockEdge::none;
    // Comparing floats exactly works because d is a copy of one of these four values. On a tie the
    // order of the tests decides, so the top left corner counts as left.
    if (nx == d)
        return DockEdge::left;
    if (1.0f - nx == d)
        return DockEdge::right;
    if (ny == d)
        return DockEdge::top;
    return DockEdge::bottom;
}

void PanelFrame::hover(const SourceDetails& details) {
    const auto* source = dynamic_cast<const PanelFrame*>(details.sourceComponent);
    const DockEdge edge = edgeFor(details.localPosition.toFloat(), source);
    // The highlight announces a drop that would add the tab here, so the frame the tab came from
    // does not light up.
    const bool lit = edge == DockEdge::none && source != this && tabsMovable;
    // Runs for each mouse move of a drag, so it repaints only when the preview changes.
    if (edge == dropEdge_ && lit == highlight_)
        return;
    dropEdge_ = edge;
    highlight_ = lit;
    repaint();
}

void PanelFrame::itemDragEnter(const SourceDetails& details) {
    hover(details);
}

void PanelFrame::itemDragMove(const SourceDetails& details) {
    hover(details);
}

void PanelFrame::itemDragExit(const SourceDetails&) {
    highlight_ = false;
    dropEdge_ = DockEdge::none;
    repaint();
}

void PanelFrame::itemDropped(const SourceDetails& details) {
    auto* source = dynamic_cast<PanelFrame*>(details.sourceComponent);
    // Worked out again from the drop position, by the same rule as the preview.
    const DockEdge edge = edgeFor(details.localPosition.toFloat(), source);
    highlight_ = false;
    dropEdge_ = DockEdge::none;
    repaint();
    // The index was taken when the drag began, so it is checked against the tabs the source has
    // now.
    const std::int64_t index = details.description["index"].toInt64();
    if (source == nullptr || index < 0 || index >= source->getNumTabs())
        return;
    if (edge != DockEdge::none) {
        // Callable without a check, because edgeFor gives an edge only when onDock is set.
        onDock(*this, *source, int(index), edge);
        return;
    }
    if (source == this || !tabsMovable)
        return;
    // Copied first, since removeTab erases the entry that holds it.
    const morvel::String name = source->tabs_[std::size_t(index)].name;
    morvel::Component* component = source->removeTab(int(index));
    addTab(name, component);
    showTab(getNumTabs() - 1);
    activate();
    // Comes last, when the panel is already in its new frame. The callback may act on the emptied
    // source, and nothing here uses the source afterwards.
    if (source->getNumTabs() == 0 && source->onEmpty)
        source->onEmpty(*source);
}

morvel::String PanelFrame::getTooltip() {
    // Names are hidden only in compact mode, so only then is a tooltip needed.
    if (!compact_)
        return {};
    const morvel::Point<int> mouse = getMouseXYRelative();
    if (mouse.y >= kStripHeight)
        return {};
    for (const Tab& tab : tabs_)
        if (tab.startX <= float(mouse.x) && float(mouse.x) < tab.endX)
            return tab.name;
    return {};
}

}  // namespace ardel
