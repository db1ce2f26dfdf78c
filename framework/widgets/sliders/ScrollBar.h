#pragma once
// A vertical or horizontal scroll bar without buttons: a thumb over the whole track shows which
// part of [minimum, maximum) is visible. Dragged by its thumb, paged by a press on the track
// (again after 300 ms and then every 50 ms while held), moved by the wheel and the keys; it tells
// its listeners, then onScroll, of each new start. A listener may destroy it.
#include <functional>
#include <vector>

#include "framework/gui/Component.h"
#include "framework/system/Timer.h"
#include "framework/widgets/internal/ListenerList.h"
#include "framework/widgets/values/NotificationType.h"

namespace morvel {

class ScrollBar : public Component, private Timer {
public:
    static constexpr int kFirstRepeatMs = 300, kRepeatMs = 50;

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void scrollBarMoved(ScrollBar* scrollBar, double newRangeStart) = 0;
    };

    std::function<void(double)> onScroll;

    explicit ScrollBar(bool isVertical);
    ~ScrollBar() override;

    bool isVertical() const { return vertical_; }
    // Sorted; the current range is then held within them.
    void setRangeLimits(double newMinimum, double newMaximum, NotificationType notification = notifyAsync);
    double getMinimumRangeLimit() const { return minimum_; }
    double getMaximumRangeLimit() const { return maximum_; }
    // The start within [minimum, maximum - size], the size within [0, maximum - minimum].
    void setCurrentRange(double newStart, double newSize, NotificationType notification = notifyAsync);
    double getCurrentRangeStart() const { return rangeStart_; }
    double getCurrentRangeSize() const { return rangeSize_; }
    void setSingleStepSize(double step) { singleStepSize_ = step; }
    double getSingleStepSize() const { return singleStepSize_; }
    // While set, the bar shows only when part of the range is hidden.
    void setAutoHide(bool shouldHide);
    bool autoHides() const { return autoHide_; }
    void updateVisibility();
    // True when the start moved.
    bool moveScrollbarInSteps(int howManySteps, NotificationType notification = notifyAsync);
    bool moveScrollbarInPages(int howManyPages, NotificationType notification = notifyAsync);
    // Pixels along the bar; 0 and 0 when there is no thumb.
    void getThumbPosition(int& thumbStart, int& thumbSize) const;
    bool isDraggingThumb() const { return draggingThumb_; }

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // One repeat of a held page press (the timer's tick).
    void timerCallback() override;

    void mouseEnter(const MouseEvent&) override { repaint(); }
    void mouseExit(const MouseEvent&) override { repaint(); }
    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override;
    void mouseUp(const MouseEvent& e) override;
    void mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel) override;
    void paint(Graphics& g) override;
    bool keyPressed(const KeyPress& key) override;

private:
    int length() const { return vertical_ ? getHeight() : getWidth(); }
    int thickness() const { return vertical_ ? getWidth() : getHeight(); }
    int along(const MouseEvent& e) const { return vertical_ ? e.y : e.x; }
    bool moveTo(double start, NotificationType notification);
    void notify(NotificationType notification);
    void sendMoved();

    bool vertical_;
    double minimum_ = 0.0, maximum_ = 1.0;
    double rangeStart_ = 0.0, rangeSize_ = 1.0;
    double singleStepSize_ = 0.1;
    bool autoHide_ = true;
    bool draggingThumb_ = false;
    double dragStartRange_ = 0.0;
    int dragStartMousePos_ = 0;
    int scrollDirection_ = 0;
    ListenerList<Listener> listeners_;
};

}  // namespace morvel
