#pragma once
// The drag handle in a window's bottom-right corner: dragging it resizes its target by the
// mouse's movement since the press, within the constrainer when there is one. Only the lower
// right half of its square takes the mouse.
#include "framework/gui/Component.h"
#include "framework/widgets/windows/ComponentBoundsConstrainer.h"

namespace morvel {

class ResizableCornerComponent : public Component {
public:
    static constexpr int kSize = 16;

    // The constrainer may be null.
    ResizableCornerComponent(Component* componentToResize, ComponentBoundsConstrainer* constrainer);

    bool isDragging() const { return dragging_; }

    bool hitTest(int x, int y) override;
    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override;
    void mouseUp(const MouseEvent& e) override;
    void paint(Graphics& g) override;

private:
    SafePointer<Component> target_;
    ComponentBoundsConstrainer* constrainer_;
    Rectangle<int> startBounds_;
    bool dragging_ = false;
};

}  // namespace morvel
