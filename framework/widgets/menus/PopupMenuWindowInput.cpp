// A menu level's input: the highlight following the pointer with the sub-menu delay (a change
// waits while another sub-menu is open and the pointer heads for it or leaves the items),
// auto-scroll at the arrow bands, the wheel, choosing by a release, and the keys of the
// deepest level.
#include <cmath>

#include "framework/core/Saturating.h"
#include "framework/gui/KeyPress.h"
#include "framework/system/Time.h"
#include "framework/widgets/menus/PopupMenuWindow.h"

namespace morvel {

namespace {

// Shared by every menu level; empty until setClock gives it a function.
std::function<double()>& clock() {
    static std::function<double()> c;
    return c;
}

double nowMs() {
    return clock() ? clock()() : Time::getMillisecondCounterHiRes();
}

// The signed area of the parallelogram (a, b, p): which side of ab the point p lies on.
float side(Point<float> a, Point<float> b, Point<float> p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

}  // namespace

void PopupMenuWindow::setClock(std::function<double()> milliseconds) {
    clock() = std::move(milliseconds);
}

Point<float> PopupMenuWindow::inMenuUnits(const MouseEvent& e) const {
    return {e.position.x / menuScale_, e.position.y / menuScale_};
}

// Works in screen coordinates, as the two windows share no other. Without an open child there is
// nothing to head for.
bool PopupMenuWindow::headingForSubMenu(Point<float> previous, Point<float> current) const {
    if (childWindow_ == nullptr)
        return false;
    const Rectangle<int> child = childWindow_->getScreenBounds(), self = getScreenBounds();
    // The near edge depends on which side the child was placed: its left edge when it lies to the
    // right, its right edge after a flip.
    const bool childOnRight = child.getCentre().x >= self.getCentre().x;
    const float edge = float(childOnRight ? child.x : child.getRight());
    const Point<float> top{edge, float(child.y - 4)}, bottom{edge, float(child.getBottom() + 4)};
    const float d1 = side(previous, top, current), d2 = side(top, bottom, current),
                d3 = side(bottom, previous, current);
    // The point is inside when the three areas do not differ in sign. From (100, 100) toward an
    // edge at x 200 from 46 to 254, a move to (110, 102) gives three positive areas, so true; one
    // straight down to (100, 110) makes the third negative, so false. Zeros fit either sign, so a
    // pointer that has not moved counts as heading there.
    const bool negative = d1 < 0 || d2 < 0 || d3<0, positive = d1> 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

void PopupMenuWindow::setHighlighted(int index, bool applySubMenu) {
    // A change applied now replaces one still waiting. The parent's is dropped as well: the
    // pointer has reached this level, and the parent's waiting change could close it.
    if (applySubMenu) {
        pendingActive_ = false;
        if (parentWindow_ != nullptr)
            parentWindow_->pendingActive_ = false;
    }
    if (index != highlightedIndex_) {
        highlightedIndex_ = index;
        repaint();
    }
    if (!applySubMenu)
        return;
    // An item whose sub-menu is already open keeps it as it is; any other item, or -1, closes the
    // one that is open.
    if (isSelectable(index) && items_[std::size_t(index)].subMenu != nullptr) {
        if (openSubMenuIndex_ != index)
            openSubMenu(index);
    } else if (openSubMenuIndex_ != index) {
        closeSubMenu();
    }
}

void PopupMenuWindow::applyChange(int index) {
    setHighlighted(index, true);
}

void PopupMenuWindow::applyPending() {
    if (!pendingActive_)
        return;
    // Cleared first, so the same change is not applied twice.
    pendingActive_ = false;
    applyChange(pendingIndex_);
}

void PopupMenuWindow::mouseMove(const MouseEvent& e) {
    const Point<float> p = inMenuUnits(e);
    if (needsScrolling_) {
        // Over an arrow band the direction is set and the timer does the scrolling, so it goes on
        // while the pointer rests there.
        autoScrollDirection_ = p.y < float(kArrowBand) ? -1 : p.y > float(viewHeight() - kArrowBand) ? 1 : 0;
        if (autoScrollDirection_ != 0 && !isTimerRunning())
            startTimer(kTimerMs);
    }
    // Screen coordinates, since headingForSubMenu compares them with the child's bounds.
    const Point<float> current = e.getScreenPosition();
    const std::optional<Point<float>> previous = lastMousePosition_;
    lastMousePosition_ = current;
    const int index = itemAt(p);
    // Waits only while a sub-menu is open and the pointer is not on the item that opened it.
    // Leaving the items waits in any case; moving to another item waits only if the pointer is
    // heading for the sub-menu.
    const bool deferred = childWindow_ != nullptr && index != openSubMenuIndex_ &&
                          (index == -1 || (previous && headingForSubMenu(*previous, current)));
    if (!deferred) {
        applyChange(index);
        return;
    }
    // The delay restarts when the waiting item changes, not with each move over the same one, so a
    // slow pointer cannot put the change off for ever.
    if (!(pendingActive_ && pendingIndex_ == index))
        pendingSince_ = nowMs();
    pendingActive_ = true;
    pendingIndex_ = index;
    if (!isTimerRunning())
        startTimer(kTimerMs);
    // Applies an overdue change at once instead of at the next tick. Off the items (-1) it is left
    // to the timer, which drops it.
    if (index != -1 && nowMs() - pendingSince_ >= kSubMenuDelayMs)
        applyPending();
}

void PopupMenuWindow::mouseExit(const MouseEvent&) {
    autoScrollDirection_ = 0;
    // With a sub-menu open the highlight stays, marking the item it belongs to while the pointer
    // is in the child.
    if (childWindow_ == nullptr && highlightedIndex_ != -1) {
        highlightedIndex_ = -1;
        repaint();
    }
}

void PopupMenuWindow::timerCallback() {
    // Checked every 30 ms, so a change that began waiting at 1000 is applied on the first tick at
    // or after 1250.
    if (pendingActive_ && nowMs() - pendingSince_ >= kSubMenuDelayMs) {
        if (pendingIndex_ == -1)
            pendingActive_ = false;  // off the items: the highlight and the sub-menu stay
        else
            applyPending();
    }
    if (autoScrollDirection_ != 0 && needsScrolling_) {
        // 8 units a tick, clamped by setScroll. The return keeps the timer alive until the pointer
        // leaves the band.
        setScroll(scrollOffset_ + kAutoScrollStep * autoScrollDirection_);
        return;
    }
    if (!pendingActive_)
        stopTimer();
}

void PopupMenuWindow::mouseDown(const MouseEvent& e) {
    // A press can reach a level outside its bounds only while the root holds the pointer grab:
    // it fell outside every window of ours.
    if (!getLocalBounds().toFloat().contains(e.position))
        dismiss(0);
}

// The release chooses, not the press. One outside the window or on a disabled item, separator or
// header leaves the menu open.
void PopupMenuWindow::mouseUp(const MouseEvent& e) {
    if (!getLocalBounds().toFloat().contains(e.position))
        return;
    const int index = itemAt(inMenuUnits(e));
    if (isSelectable(index))
        triggerItem(index);
}

void PopupMenuWindow::mouseWheelMove(const MouseEvent&, const MouseWheelDetails& wheel) {
    if (!needsScrolling_)
        return;  // nor passed on to the window below
    // A deltaY of 1 moves the content down by 40 units, toward the start.
    setScroll(scrollOffset_ - clampToInt(double(wheel.deltaY) * kWheelStep));
    // The item the sub-menu was placed against has moved, so the sub-menu would no longer line up
    // with it.
    closeSubMenu();
    repaint();
}

void PopupMenuWindow::moveHighlight(int delta) {
    const int n = int(items_.size());
    if (n == 0)
        return;
    // From no highlight, Up starts at the last item (the formula alone would skip it).
    int index = highlightedIndex_ < 0 && delta < 0 ? n : highlightedIndex_;
    for (int step = 0; step < n; ++step) {
        // Adding n before the remainder wraps both ways: among 5 items, Up from 0 gives 4, Down
        // from 4 gives 0, and Down from no highlight (-1) gives 0.
        index = (index + delta + n) % n;
        if (index < 0)
            index = n - 1;
        if (isSelectable(index))
            break;
    }
    if (index != highlightedIndex_) {
        highlightedIndex_ = index;
        repaint();
    }
    if (needsScrolling_) {
        const Rectangle<int>& r = itemRects_[std::size_t(index)];
        const int before = scrollOffset_;
        int offset = before;
        // An item above the view is brought to just under the upper arrow band.
        if (r.y - before < 0)
            offset = r.y;
        const int bottom = r.y - before + kArrowBand + r.height;
        // An item below the view is brought to just above the lower band: in a view of 200 at
        // offset 0, one at y 196 of height 24 ends at 234, so the offset becomes 48 and it ends at
        // 186.
        if (bottom > viewHeight() - kArrowBand)
            offset = bottom - viewHeight() + kArrowBand + offset;
        setScroll(offset);
    }
    repaint();
}

// Acts on the deepest level, whichever level was given the key. The calls can destroy that level
// or the whole menu, so each case ends right after its call. Every key is reported as used,
// handled or not, so none gets through to the windows below.
bool PopupMenuWindow::keyPressed(const KeyPress& key) {
    PopupMenuWindow& level = deepest();
    switch (key.getKeyCode()) {
        case KeyPress::upKey:
            level.moveHighlight(-1);
            break;
        case KeyPress::downKey:
            level.moveHighlight(1);
            break;
        case KeyPress::rightKey:
            if (level.isSelectable(level.highlightedIndex_) &&
                level.items_[std::size_t(level.highlightedIndex_)].subMenu != nullptr)
                level.triggerItem(level.highlightedIndex_);
            else if (const auto side = getRoot().options_.onSideKey)  // a copy: the call closes us
                side(1);
            break;
        case KeyPress::leftKey:
            if (level.parentWindow_ != nullptr)
                level.parentWindow_->closeSubMenu();
            else if (const auto side = getRoot().options_.onSideKey)
                side(-1);
            break;
        case KeyPress::returnKey:
        case KeyPress::spaceKey:
            if (level.highlightedIndex_ >= 0)
                level.triggerItem(level.highlightedIndex_);
            break;
        case KeyPress::escapeKey:
            // Escape goes back one level at a time; only on the root does it dismiss the menu.
            if (level.parentWindow_ != nullptr)
                level.parentWindow_->closeSubMenu();
            else
                level.dismiss(0);
            break;
        default:
            break;
    }
    return true;
}

bool PopupMenuWindow::canModalEventBeSentToComponent(const Component* component) {
    // Sub-menus are windows of their own, not child components of the root, so each open level has
    // to be let through by name.
    for (const PopupMenuWindow* w = childWindow_.get(); w != nullptr; w = w->childWindow_.get())
        if (component == w || w->isParentOf(component))
            return true;
    const Component* bar = getRoot().options_.sharesMouseWith;
    return bar != nullptr && (component == bar || bar->isParentOf(component));
}

// Input to a component that the check above refuses ends up here and closes the menu with 0.
void PopupMenuWindow::inputAttemptWhenModal() {
    dismiss(0);
}

}  // namespace morvel
