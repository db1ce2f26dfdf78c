/*
 * Shows a tip once the mouse has rested over a component that has one. Mouse activity starts a
 * timer, and each tick compares component and position with the last recorded ones: a change
 * restarts the wait and hides the tip, while a long enough rest asks the nearest TooltipClient for
 * text and passes it to displayTip(). The timer stops once a rest is decided, so an idle mouse
 * costs no further ticks.
 */
#include "framework/widgets/windows/TooltipWindow.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/ComponentPeer.h"
#include "framework/gui/Desktop.h"
#include "framework/gui/MouseEvent.h"
#include "framework/gui/MouseInputState.h"
#include "framework/gui/NativeView.h"
#include "framework/gui/TooltipClient.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

namespace {

// One clock shared by all tooltip windows; while it is empty, now() falls back to nowSeconds().
std::function<double()>& clock() {
    static std::function<double()> c;
    return c;
}

double now() {
    return clock() ? clock()() : nowSeconds();
}

// The component itself is tried first, then its parents, so the innermost client answers even if
// its text is empty.
TooltipClient* nearestClient(Component* c) {
    for (; c != nullptr; c = c->getParentComponent())
        if (auto* client = dynamic_cast<TooltipClient*>(c))
            return client;
    return nullptr;
}

}  // namespace

void TooltipWindow::setClock(std::function<double()> seconds) {
    clock() = std::move(seconds);
}

TooltipWindow::TooltipWindow(Component* parent, int delayMilliseconds)
    : Component("Tooltip"), parent_(parent), hasParent_(parent != nullptr), delayMs_(delayMilliseconds) {
    useWidgetsLookAndFeel();
    setInterceptsMouseClicks(false, false);
    setAlwaysOnTop(true);
    MouseInputState::get().addWatcher(this);
    startTimer(kTickMs);
}

TooltipWindow::~TooltipWindow() {
    MouseInputState::get().removeWatcher(this);
    stopTimer();
    removeFromDesktop();
}

void TooltipWindow::mouseActivity() {
    // A running timer is left alone, so a stream of mouse events does not keep starting it afresh.
    if (!isTimerRunning())
        startTimer(kTickMs);
}

WindowKind TooltipWindow::getDesktopWindowKind() const {
    return WindowKind::tooltip;
}

void TooltipWindow::paint(Graphics& g) {
    lookAndFeelOf(*this).drawTooltip(g, tip_, getWidth(), getHeight());
}

void TooltipWindow::hideTip() {
    setVisible(false);
    tip_ = String();
    // Lets timerCallback() shorten the wait for a tip that follows soon after.
    lastHideTime_ = now();
}

void TooltipWindow::timerCallback() {
    MouseInputState& mouse = MouseInputState::get();
    Component* under = mouse.componentUnderMouse.getComponent();
    // With a parent, only components in the parent's own top-level window count.
    if (Component* parent = parent_.getComponent(); parent != nullptr && under != nullptr && under != parent &&
                                                    under->getTopLevelComponent() != parent->getTopLevelComponent())
        under = nullptr;
    const Point<float> p = mouse.lastScreenPosition;
    const double t = now();
    const bool visible = isVisible() && !tip_.isEmpty();

    // The recorded position stays put during a rest, so slow drift adds up until it passes
    // kRestDistance and counts as a move.
    if (under == lastComponent_ && p.getDistanceFrom(lastPosition_) <= kRestDistance) {
        // Until the mouse does something again, a rest that has decided has nothing to look at.
        if (mouse.componentHoldingButton != nullptr) {
            if (visible)
                hideTip();
            stopTimer();
            return;
        }
        if (under == nullptr || visible) {
            stopTimer();
            return;
        }
        // A delay of 700 gives 0.7 seconds. Soon after a hide the shorter of this and
        // kFollowUpWait applies, so a follow-up never waits longer than usual.
        double wait = double(delayMs_) / 1000.0;
        if (t - lastHideTime_ < kFollowUpWindow)
            wait = std::min(wait, kFollowUpWait);
        if (t - lastMoveTime_ < wait)
            return;
        if (TooltipClient* client = nearestClient(under)) {
            const String text = client->getTooltip();
            if (!text.isEmpty())
                displayTip({int(std::trunc(p.x)), int(std::trunc(p.y + float(kBelowMouse)))}, text);
        }
        // Stops even when there was no text to show; mouseActivity() starts the timer again.
        stopTimer();
        return;
    }
    lastComponent_ = under;
    lastPosition_ = p;
    lastMoveTime_ = t;
    if (visible)
        hideTip();
}

void TooltipWindow::displayTip(Point<int> screenPosition, const String& text) {
    if (text.isEmpty()) {
        if (isVisible())
            hideTip();
        return;
    }
    Component* target = hasParent_ ? parent_.getComponent() : nullptr;
    // A parent that has since been destroyed leaves the target null too, and the component under
    // the mouse stands in.
    if (target == nullptr)
        target = MouseInputState::get().componentUnderMouse.getComponent();
    if (target == nullptr)
        return;
    Component* top = target->getTopLevelComponent();
    tip_ = text;

    const ComponentPeer* topPeer = top->getPeer();
    const int style = topPeer != nullptr && topPeer->getView() == nullptr ? kStyleFlagsWithoutView : kStyleFlags;
    // The tip becomes a desktop window of its own, so it first leaves any parent component.
    if (Component* holder = getParentComponent())
        holder->removeChildComponent(this);
    const Displays displays = Desktop::getInstance().getDisplays();
    const Displays::Display* display = displays.getDisplayForPoint(screenPosition);
    const Rectangle<int> area = display != nullptr ? display->userArea : top->getScreenBounds();

    Rectangle<int> bounds = lookAndFeelOf(*this).getTooltipBounds(text, screenPosition, area);
    // A text taller than the display (100 KB of lines) is cut at its usable area.
    if (bounds.height > area.height)
        bounds = {bounds.x, area.y, bounds.width, std::max(area.height, 0)};
    setBounds(bounds);
    if (getPeer() == nullptr) {
        addToDesktop(style);
    } else if (getPeer()->getStyleFlags() != style) {
        // The style is given when going on the desktop, so a changed one means leaving and
        // returning.
        removeFromDesktop();
        addToDesktop(style);
    }
    if (ComponentPeer* peer = getPeer()) {
        peer->setOwnerComponent(top);  // kept above the window it explains
        peer->setScreenPosition(bounds.getPosition().toFloat());
    }
    // On the desktop the peer holds the place; the component sits at its origin.
    setBounds(0, 0, bounds.width, bounds.height);
    setVisible(true);
    repaint();
}

}  // namespace morvel
