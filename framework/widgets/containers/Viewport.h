#pragma once
// Shows part of one larger component, the viewed one, which sits at minus the view position in
// a holder filling the visible area, and scrolls it by two scroll bars, the wheel (60 pixels a
// notch, 50 a unit of precise deltas) and a few keys. The viewed component keeps its own size;
// every change of it, of the viewport's size or of the shown bars lays the viewport out again.
#include <functional>
#include <memory>

#include "framework/gui/Component.h"
#include "framework/widgets/sliders/ScrollBar.h"

namespace morvel {

class Viewport : public Component, private ComponentListener, private ScrollBar::Listener {
public:
    static constexpr double kSingleStep = 16.0;
    static constexpr float kNotchPixels = 60.0f, kPreciseUnitPixels = 50.0f;

    std::function<void(const Rectangle<int>&)> onVisibleAreaChanged;

    explicit Viewport(const String& name = {});
    ~Viewport() override;

    // Owned when deleteWhenRemoved; the old one is deleted when it was owned.
    void setViewedComponent(Component* component, bool deleteWhenRemoved = true);
    Component* getViewedComponent() const { return viewed_; }
    void setScrollBarsShown(bool showVertical, bool showHorizontal, bool wheelScrollsVertically = false,
                            bool wheelScrollsHorizontally = false);
    // 0 or less: the look-and-feel's width.
    void setScrollBarThickness(int thickness);
    int getScrollBarThickness() const;
    ScrollBar& getVerticalScrollBar() { return vertical_; }
    ScrollBar& getHorizontalScrollBar() { return horizontal_; }
    Component& getContentHolder() { return holder_; }

    // The view position and the holder's size.
    Rectangle<int> getViewArea() const;
    Point<int> getViewPosition() const;
    // Clamped to what the viewed component allows.
    void setViewPosition(int x, int y);
    void setViewPositionProportionately(double proportionX, double proportionY);
    void scrollToMakeVisible(const Rectangle<int>& area);
    // Near the edges the view moves toward the mouse, at most maximumSpeed a call; true when it did.
    bool autoScroll(int mouseX, int mouseY, int activeBorderThickness, int maximumSpeed);
    void updateVisibleArea();

    virtual void visibleAreaChanged(const Rectangle<int>& /*newVisibleArea*/) {}

    void mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel) override;
    void resized() override { updateVisibleArea(); }
    bool keyPressed(const KeyPress& key) override;

private:
    void componentMovedOrResized(Component& component, bool wasMoved, bool wasResized) override;
    // A viewed component destroyed elsewhere is forgotten, not touched again.
    void componentBeingDeleted(Component& component) override;
    void scrollBarMoved(ScrollBar* bar, double newRangeStart) override;
    // Lets go of the viewed component (deleting it when owned) without laying out or telling.
    void releaseViewed();
    Point<int> clamped(Point<int> position) const;
    void moveViewedTo(Point<int> position);

    Component holder_;
    Component* viewed_ = nullptr;
    bool deleteViewed_ = false;
    ScrollBar vertical_{true}, horizontal_{false};
    bool showVertical_ = true, showHorizontal_ = true;
    bool wheelVertical_ = false, wheelHorizontal_ = false;
    int scrollBarThickness_ = 0;
    Rectangle<int> lastVisibleArea_;
};

}  // namespace morvel
