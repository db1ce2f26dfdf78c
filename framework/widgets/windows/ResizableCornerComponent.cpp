/*
 * Resizes a target by dragging: a press stores the target's bounds, each drag event works out a
 * size from them and passes it through any constrainer, and the release clears the dragging look.
 * The target sits behind a SafePointer, so presses and drags do nothing once it is destroyed.
 */
#include "framework/widgets/windows/ResizableCornerComponent.h"

#include "framework/core/Saturating.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

ResizableCornerComponent::ResizableCornerComponent(Component* componentToResize,
                                                   ComponentBoundsConstrainer* constrainer)
    : target_(componentToResize), constrainer_(constrainer) {
    useWidgetsLookAndFeel();
    setRepaintsOnMouseActivity(true);
    setMouseCursor(MouseCursor::bottomRightCornerResizeCursor);
}

// Leaves a small triangle at the top left to whatever lies below: at 16 wide, (3, 4) sums to 7 and
// misses, while (4, 4) reaches 8 and hits.
bool ResizableCornerComponent::hitTest(int x, int y) {
    return x + y >= getWidth() / 2;
}

void ResizableCornerComponent::mouseDown(const MouseEvent&) {
    if (Component* target = target_.getComponent()) {
        startBounds_ = target->getBounds();
        dragging_ = true;
    }
}

void ResizableCornerComponent::mouseDrag(const MouseEvent& e) {
    Component* target = target_.getComponent();
    if (target == nullptr)
        return;
    const Point<float> moved = e.getScreenPosition() - e.getMouseDownScreenPosition();
    // Starts from the pressed size each time, so truncation does not add up over a drag.
    Rectangle<int> bounds = startBounds_;
    // Each axis's movement truncated toward zero.
    bounds.width = clampToInt(double(bounds.width) + double(clampToInt(moved.x)));
    bounds.height = clampToInt(double(bounds.height) + double(clampToInt(moved.y)));
    if (constrainer_ != nullptr)
        constrainer_->checkBounds(bounds, startBounds_, false, false, true, true);
    target->setSize(bounds.width, bounds.height);
}

void ResizableCornerComponent::mouseUp(const MouseEvent&) {
    dragging_ = false;
    repaint();
}

void ResizableCornerComponent::paint(Graphics& g) {
    lookAndFeelOf(*this).drawCornerResizer(g, getWidth(), getHeight(), isMouseOver() || isMouseButtonDown(), dragging_);
}

}  // namespace morvel
