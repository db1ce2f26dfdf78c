#include "framework/widgets/containers/Viewport.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/KeyPress.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

Viewport::Viewport(const String& name) : Component(name) {
    useWidgetsLookAndFeel();
    holder_.setInterceptsMouseClicks(false, true);
    addAndMakeVisible(holder_);
    for (ScrollBar* bar : {&vertical_, &horizontal_}) {
        bar->setAutoHide(false);
        bar->setSingleStepSize(kSingleStep);
        addChildComponent(bar);
        bar->addListener(this);
    }
}

Viewport::~Viewport() {
    releaseViewed();
}

void Viewport::releaseViewed() {
    Component* old = viewed_;
    if (old == nullptr)
        return;
    old->removeComponentListener(this);
    holder_.removeChildComponent(old);
    viewed_ = nullptr;
    if (deleteViewed_)
        delete old;
}

void Viewport::setViewedComponent(Component* component, bool deleteWhenRemoved) {
    if (component == viewed_) {
        deleteViewed_ = deleteWhenRemoved;
        return;
    }
    releaseViewed();
    viewed_ = component;
    deleteViewed_ = deleteWhenRemoved;
    if (component != nullptr) {
        holder_.addAndMakeVisible(component);
        component->setTopLeftPosition(0, 0);
        component->addComponentListener(this);
    }
    updateVisibleArea();
}

void Viewport::setScrollBarsShown(bool showVertical, bool showHorizontal, bool wheelScrollsVertically,
                                  bool wheelScrollsHorizontally) {
    showVertical_ = showVertical;
    showHorizontal_ = showHorizontal;
    wheelVertical_ = wheelScrollsVertically;
    wheelHorizontal_ = wheelScrollsHorizontally;
    updateVisibleArea();
}

void Viewport::setScrollBarThickness(int thickness) {
    scrollBarThickness_ = thickness;
    updateVisibleArea();
}

int Viewport::getScrollBarThickness() const {
    return scrollBarThickness_ > 0 ? scrollBarThickness_ : lookAndFeelOf(*this).getDefaultScrollbarWidth();
}

Point<int> Viewport::getViewPosition() const {
    return viewed_ != nullptr ? Point<int>{-viewed_->getX(), -viewed_->getY()} : Point<int>{};
}

Rectangle<int> Viewport::getViewArea() const {
    const Point<int> p = getViewPosition();
    return {p.x, p.y, holder_.getWidth(), holder_.getHeight()};
}

Point<int> Viewport::clamped(Point<int> position) const {
    if (viewed_ == nullptr)
        return {};
    const int maxX = std::max(viewed_->getWidth() - holder_.getWidth(), 0);
    const int maxY = std::max(viewed_->getHeight() - holder_.getHeight(), 0);
    return {std::clamp(position.x, 0, maxX), std::clamp(position.y, 0, maxY)};
}

void Viewport::moveViewedTo(Point<int> position) {
    if (viewed_ == nullptr)
        return;
    const Point<int> p = clamped(position);
    viewed_->setTopLeftPosition(-p.x, -p.y);
}

void Viewport::setViewPosition(int x, int y) {
    moveViewedTo({x, y});
}

void Viewport::setViewPositionProportionately(double proportionX, double proportionY) {
    if (viewed_ == nullptr)
        return;
    const int maxX = std::max(viewed_->getWidth() - holder_.getWidth(), 0);
    const int maxY = std::max(viewed_->getHeight() - holder_.getHeight(), 0);
    moveViewedTo({int(std::lround(proportionX * maxX)), int(std::lround(proportionY * maxY))});
}

void Viewport::scrollToMakeVisible(const Rectangle<int>& area) {
    const Rectangle<int> view = getViewArea();
    int x = area.getRight() > view.getRight() ? area.getRight() - view.width : view.x;
    int y = area.getBottom() > view.getBottom() ? area.getBottom() - view.height : view.y;
    x = std::min(x, area.x);
    y = std::min(y, area.y);
    moveViewedTo({x, y});
}

bool Viewport::autoScroll(int mouseX, int mouseY, int border, int speed) {
    if (border < 1 || speed < 1)
        return false;
    const auto step = [border, speed](int mouse, int size) {
        if (mouse < border)
            return -std::min(std::max(speed * (border - mouse) / border, 1), speed);
        if (mouse > size - border)
            return std::min(std::max((mouse + border - size) * speed / border, 1), speed);
        return 0;
    };
    if (viewed_ == nullptr)
        return false;
    const Point<int> before = viewed_->getPosition();
    const Point<int> view = getViewPosition();
    moveViewedTo({view.x + step(mouseX, getWidth()), view.y + step(mouseY, getHeight())});
    return viewed_ != nullptr && viewed_->getPosition() != before;
}

void Viewport::updateVisibleArea() {
    const int t = getScrollBarThickness();
    const int w = getWidth(), h = getHeight();
    const int cw = viewed_ != nullptr ? viewed_->getWidth() : 0, ch = viewed_ != nullptr ? viewed_->getHeight() : 0;
    const bool needVertical = showVertical_ && ch > h;
    const bool horizontalVisible = showHorizontal_ && cw > w - (needVertical ? t : 0);
    const bool verticalVisible = needVertical || (horizontalVisible && showVertical_ && ch > h - t);
    const int visibleW = verticalVisible ? w - t : w, visibleH = horizontalVisible ? h - t : h;
    const SafePointer<> self(this);
    holder_.setBounds(0, 0, visibleW, visibleH);
    vertical_.setVisible(verticalVisible);
    vertical_.setBounds(visibleW, 0, t, visibleH);
    horizontal_.setVisible(horizontalVisible);
    horizontal_.setBounds(0, visibleH, visibleW, t);
    if (self == nullptr)
        return;
    Point<int> p = getViewPosition();
    if (viewed_ != nullptr) {
        if (const Point<int> c = clamped(p); c != p) {
            moveViewedTo(c);  // comes back here through the component listener
            return;
        }
    }
    vertical_.setRangeLimits(0, ch, noNotification);
    vertical_.setCurrentRange(p.y, visibleH, noNotification);
    horizontal_.setRangeLimits(0, cw, noNotification);
    horizontal_.setCurrentRange(p.x, visibleW, noNotification);
    const Rectangle<int> visible{p.x, p.y, visibleW, visibleH};
    if (visible == lastVisibleArea_)
        return;
    lastVisibleArea_ = visible;
    visibleAreaChanged(visible);
    if (self != nullptr && onVisibleAreaChanged)
        onVisibleAreaChanged(visible);
}

void Viewport::componentMovedOrResized(Component&, bool, bool) {
    updateVisibleArea();
}

void Viewport::componentBeingDeleted(Component& component) {
    if (&component != viewed_)
        return;
    viewed_ = nullptr;
    deleteViewed_ = false;
    updateVisibleArea();
}

void Viewport::scrollBarMoved(ScrollBar* bar, double newRangeStart) {
    const Point<int> p = getViewPosition();
    const int value = int(std::lround(newRangeStart));
    moveViewedTo(bar == &vertical_ ? Point<int>{p.x, value} : Point<int>{value, p.y});
}

void Viewport::mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel) {
    if (viewed_ == nullptr) {
        Component::mouseWheelMove(e, wheel);
        return;
    }
    const bool canVertical = (showVertical_ || wheelVertical_) && viewed_->getHeight() > holder_.getHeight();
    bool canHorizontal = false;
    float dx = wheel.deltaX, dy = wheel.deltaY;
    if (showHorizontal_ || wheelHorizontal_) {
        canHorizontal = viewed_->getWidth() > holder_.getWidth();
        if (canHorizontal && !canVertical && dx == 0.0f) {
            dx = dy;
            dy = 0.0f;
        }
        if (e.mods.isShiftDown() && canHorizontal && dx == 0.0f) {
            dx = dy;
            dy = 0.0f;
        }
    }
    if (!(canVertical && dy != 0.0f) && !(canHorizontal && dx != 0.0f)) {
        Component::mouseWheelMove(e, wheel);
        return;
    }
    const float pixels = wheel.isSmooth ? kPreciseUnitPixels : kNotchPixels;
    Point<int> p = getViewPosition();
    if (canHorizontal)
        p.x -= int(std::lround(dx * pixels));
    if (canVertical)
        p.y -= int(std::lround(dy * pixels));
    moveViewedTo(p);
}

bool Viewport::keyPressed(const KeyPress& key) {
    switch (key.getKeyCode()) {
        case KeyPress::homeKey:
            if (!key.getModifiers().isCommandDown())
                return false;
            setViewPosition(0, 0);
            return true;
        case KeyPress::pageUpKey:
            return vertical_.moveScrollbarInPages(-1, notifyNow);
        case KeyPress::pageDownKey:
            return vertical_.moveScrollbarInPages(1, notifyNow);
        default:
            return false;
    }
}

}  // namespace morvel
