#pragma once
// A top-level window with one content component (owned or not), a background colour of its
// own (windowBackground) and resize limits. The content fills the window, through its own
// uniform scale when it has one; a window told to fit its content follows the content's size.
// Resizing is native (0x10) or by a corner handle.
#include <memory>

#include "framework/widgets/windows/ComponentBoundsConstrainer.h"
#include "framework/widgets/windows/ResizableCornerComponent.h"
#include "framework/widgets/windows/TopLevelWindow.h"

namespace morvel {

class ResizableWindow : public TopLevelWindow {
public:
    ResizableWindow(const String& name, bool addToDesktop);
    // The colour is set as the window's windowBackground before it goes on the desktop.
    ResizableWindow(const String& name, Colour backgroundColour, bool addToDesktop);
    ~ResizableWindow() override;

    Colour getBackgroundColour() const;
    void setBackgroundColour(Colour colour);

    Component* getContentComponent() const { return content_.getComponent(); }
    void setContentOwned(Component* content, bool resizeToFitWhenContentChangesSize);
    void setContentNonOwned(Component* content, bool resizeToFitWhenContentChangesSize);
    // Removes the content (and destroys it when owned).
    void clearContentComponent();

    bool isResizable() const { return resizable_; }
    void setResizable(bool shouldBeResizable, bool useBottomRightCornerResizer);
    ResizableCornerComponent* getCornerResizer() const { return resizer_.get(); }
    // Held in the constrainer (wrong-way limits swapped); the window takes a size within them.
    void setResizeLimits(int minimumWidth, int minimumHeight, int maximumWidth, int maximumHeight);
    ComponentBoundsConstrainer& getConstrainer() { return constrainer_; }

    // The uniform scale of a content component's transform, else 1.
    static float getContentScale(const Component& content);

    int getDesktopWindowStyleFlags() const override;
    // The new native window is told the limits and the ratio at once.
    void addToDesktop(int styleFlags, void* nativeParent = nullptr) override;
    using TopLevelWindow::addToDesktop;
    void paint(Graphics& g) override;
    void resized() override;
    void childBoundsChanged(Component* child) override;

private:
    void setContent(Component* content, bool takeOwnership, bool resizeToFit);

    SafePointer<Component> content_;
    std::unique_ptr<Component> ownedContent_;
    bool resizeToFitContent_ = false;
    bool resizable_ = false;
    ComponentBoundsConstrainer constrainer_;
    std::unique_ptr<ResizableCornerComponent> resizer_;
};

}  // namespace morvel
