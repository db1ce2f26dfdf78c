/*
 * Keeps a visible range between two limits and turns drags, track presses, wheel turns and keys
 * into new range starts. Each of these paths ends in setCurrentRange, which clamps the range,
 * updates the visibility, repaints and, if the start moved, notifies. getThumbPosition works out
 * the thumb from the range for both painting and hit testing, so the two agree. A press starts
 * either a thumb drag or timed paging, and mouseUp ends both.
 */
#include "framework/widgets/sliders/ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/KeyPress.h"
#include "framework/widgets/internal/SendChange.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

ScrollBar::ScrollBar(bool isVertical) : vertical_(isVertical) {
    useWidgetsLookAndFeel();
    setWantsKeyboardFocus(false);
    setRepaintsOnMouseActivity(true);
}

ScrollBar::~ScrollBar() {
    stopTimer();
}

void ScrollBar::setRangeLimits(double newMinimum, double newMaximum, NotificationType notification) {
    minimum_ = std::min(newMinimum, newMaximum);
    maximum_ = std::max(newMinimum, newMaximum);
    setCurrentRange(rangeStart_, rangeSize_, notification);
    updateVisibility();
}

void ScrollBar::setCurrentRange(double newStart, double newSize, NotificationType notification) {
    const double total = maximum_ - minimum_;
    // The size is settled first because the highest start allowed is maximum_ - size. With limits
    // 0 to 100, a start of 95 and a size of 20 become 80 and 20.
    const double size = newSize < 0.0 ? 0.0 : std::min(newSize, total);
    const double start = newStart < minimum_ ? minimum_ : std::min(newStart, maximum_ - size);
    if (start == rangeStart_ && size == rangeSize_)
        return;
    // Compared before the fields are overwritten. A change of size alone repaints but is not
    // reported as a move.
    const bool moved = start != rangeStart_;
    rangeStart_ = start;
    rangeSize_ = size;
    // The visibility change can run code that destroys the bar, so the members below are touched
    // only if it survived.
    const SafePointer<> self(this);
    updateVisibility();
    if (self == nullptr)
        return;
    repaint();
    if (moved)
        notify(notification);
}

void ScrollBar::setAutoHide(bool shouldHide) {
    autoHide_ = shouldHide;
    updateVisibility();
}

void ScrollBar::updateVisibility() {
    if (autoHide_)
        setVisible(rangeSize_ < maximum_ - minimum_);
}

bool ScrollBar::moveTo(double start, NotificationType notification) {
    const double before = rangeStart_;
    setCurrentRange(start, rangeSize_, notification);
    return rangeStart_ != before;
}

bool ScrollBar::moveScrollbarInSteps(int howManySteps, NotificationType notification) {
    return moveTo(rangeStart_ + howManySteps * singleStepSize_, notification);
}

bool ScrollBar::moveScrollbarInPages(int howManyPages, NotificationType notification) {
    return moveTo(rangeStart_ + howManyPages * rangeSize_, notification);
}

void ScrollBar::getThumbPosition(int& thumbStart, int& thumbSize) const {
    const double total = maximum_ - minimum_;
    thumbStart = thumbSize = 0;
    // Nothing is hidden, so there is no thumb. This also keeps the divisors below above zero.
    if (total <= 0.0 || rangeSize_ >= total)
        return;
    const int n = length();
    // A thumb for a tiny range stays large enough to grab, but never longer than the track.
    const int minimumThumb = std::min(2 * std::max(thickness(), 8), n);
    thumbSize = std::max(minimumThumb, int(std::lround(rangeSize_ * n / total)));
    // The start is scaled over the track left free by the thumb, so the last position ends flush
    // with the track. With 200 pixels, a thickness of 12 and a range of 10 in 0 to 100, the thumb
    // is 24 long, and a start of 45 puts it at 88.
    thumbStart = int(std::lround((rangeStart_ - minimum_) * (n - thumbSize) / (total - rangeSize_)));
}

void ScrollBar::addListener(Listener* listener) {
    listeners_.add(listener);
}

void ScrollBar::removeListener(Listener* listener) {
    listeners_.remove(listener);
}

void ScrollBar::notify(NotificationType notification) {
    sendChange(notification, *this, &ScrollBar::sendMoved);
}

void ScrollBar::sendMoved() {
    const SafePointer<> self(this);
    // Each listener reads the start as it is when its turn comes.
    if (listeners_.call(self, [this](Listener& l) { l.scrollBarMoved(this, rangeStart_); }) && onScroll)
        onScroll(rangeStart_);
}

// ---- Mouse and keys ----

void ScrollBar::mouseDown(const MouseEvent& e) {
    int thumbStart = 0, thumbSize = 0;
    getThumbPosition(thumbStart, thumbSize);
    const int pos = along(e);
    if (thumbSize > 0 && pos >= thumbStart && pos < thumbStart + thumbSize) {
        draggingThumb_ = true;
        dragStartMousePos_ = pos;
        dragStartRange_ = rangeStart_;
    } else {
        scrollDirection_ = thumbSize > 0 && pos < thumbStart ? -1 : 1;
        const SafePointer<> self(this);
        moveScrollbarInPages(scrollDirection_, notifyAsync);
        if (self == nullptr)
            return;
        startTimer(kFirstRepeatMs);
    }
    repaint();
}

void ScrollBar::mouseDrag(const MouseEvent& e) {
    if (!draggingThumb_)
        return;
    int thumbStart = 0, thumbSize = 0;
    getThumbPosition(thumbStart, thumbSize);
    const int travel = std::max(length() - thumbSize, 1);
    const double total = maximum_ - minimum_;
    // Computed from the start at the press, not from the last drag event, so a pointer that
    // overshoots the end and returns picks the thumb up at the same spot.
    const double start = dragStartRange_ + (total - rangeSize_) * (along(e) - dragStartMousePos_) / travel;
    setCurrentRange(start, rangeSize_, notifyAsync);
}

void ScrollBar::mouseUp(const MouseEvent&) {
    draggingThumb_ = false;
    scrollDirection_ = 0;
    stopTimer();
    repaint();
}

void ScrollBar::timerCallback() {
    // Checking the button as well stops the paging even if no mouseUp arrived.
    if (scrollDirection_ == 0 || !isMouseButtonDown()) {
        stopTimer();
        return;
    }
    // Replaces the longer first delay, and comes before the paging because that may destroy the
    // bar.
    startTimer(kRepeatMs);
    moveScrollbarInPages(scrollDirection_, notifyAsync);
}

void ScrollBar::mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel) {
    const float delta = vertical_ ? wheel.deltaY : (wheel.deltaX != 0.0f ? wheel.deltaX : wheel.deltaY);
    // With nothing to scroll the event goes to the base class instead of being swallowed.
    if (delta == 0.0f || rangeSize_ >= maximum_ - minimum_) {
        Component::mouseWheelMove(e, wheel);
        return;
    }
    // A positive delta moves towards the minimum: with a step of 0.1, a delta of 0.5 takes 0.15
    // off the start.
    setCurrentRange(rangeStart_ - 3.0 * singleStepSize_ * double(delta), rangeSize_, notifyAsync);
}

void ScrollBar::paint(Graphics& g) {
    int thumbStart = 0, thumbSize = 0;
    getThumbPosition(thumbStart, thumbSize);
    lookAndFeelOf(*this).drawScrollbar(g, *this, getLocalBounds(), vertical_, thumbStart, thumbSize, isMouseOver(true),
                                       draggingThumb_);
}

bool ScrollBar::keyPressed(const KeyPress& key) {
    // Arrows across the bar's axis return false, and so do steps and pages that cannot move the
    // start any further. Home and End count as handled even at the limit.
    switch (key.getKeyCode()) {
        case KeyPress::upKey:
            return vertical_ && moveScrollbarInSteps(-1);
        case KeyPress::downKey:
            return vertical_ && moveScrollbarInSteps(1);
        case KeyPress::leftKey:
            return !vertical_ && moveScrollbarInSteps(-1);
        case KeyPress::rightKey:
            return !vertical_ && moveScrollbarInSteps(1);
        case KeyPress::pageUpKey:
            return moveScrollbarInPages(-1);
        case KeyPress::pageDownKey:
            return moveScrollbarInPages(1);
        case KeyPress::homeKey:
            moveTo(minimum_, notifyAsync);
            return true;
        case KeyPress::endKey:
            moveTo(maximum_ - rangeSize_, notifyAsync);
            return true;
        default:
            return false;
    }
}

}  // namespace morvel
