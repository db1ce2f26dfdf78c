#pragma once
// A bubble with an arrow that holds one content component next to a target area, inside the
// target's top-level window: below, above, right or left of it, whichever has room first. Modal
// while it shows; Escape, a click outside it or dismiss closes it once, and onDismissed runs.
#include <functional>
#include <memory>

#include "framework/graphics/paths/Path.h"
#include "framework/gui/Component.h"

namespace morvel {

class CallOutBox : public Component, private ComponentListener {
public:
    enum Side : std::int32_t { below = 0, above = 1, right = 2, left = 3 };

    // The box's drawing and metrics; a look-and-feel may implement them.
    class LookAndFeelMethods {
    public:
        virtual ~LookAndFeelMethods() = default;
        virtual void drawCallOutBoxBackground(Graphics& g, CallOutBox& box, const Path& outline);
        virtual int getCallOutBoxBorderSize(const CallOutBox&) { return 10; }
        virtual float getCallOutBoxCornerSize(const CallOutBox&) { return 6.0f; }
    };

    std::function<void()> onDismissed;

    // Owns the content; area is in the parent's coordinates.
    CallOutBox(std::unique_ptr<Component> content, Rectangle<int> area, Component& parent);
    ~CallOutBox() override;

    // Modal and owning itself; the caller does not own the result.
    static CallOutBox& launchAsynchronously(std::unique_ptr<Component> content, Rectangle<int> area, Component& parent,
                                            std::function<void()> onDismissed);
    // Against the target's own bounds, in its top-level window.
    static CallOutBox& launchAsynchronously(std::unique_ptr<Component> content, Component& target,
                                            std::function<void()> onDismissed);

    void dismiss();
    void setArrowSize(float size);
    void updatePosition(Rectangle<int> area);
    Side getArrowSide() const { return arrowSide_; }
    Point<float> getArrowTip() const { return arrowTip_; }
    Rectangle<int> getBodyArea() const { return bodyArea_; }
    Component* getContent() const { return content_.get(); }
    const Path& getOutline() const { return outline_; }
    // The look-and-feel's methods when it has them, else the defaults.
    LookAndFeelMethods& methods();

    bool hitTest(int x, int y) override;
    void paint(Graphics& g) override;
    void resized() override;
    void childBoundsChanged(Component* child) override;
    bool keyPressed(const KeyPress& key) override;
    void inputAttemptWhenModal() override;

private:
    void componentMovedOrResized(Component& component, bool wasMoved, bool wasResized) override;
    // The parent window going away dismisses the box (which the modal manager then deletes).
    void componentBeingDeleted(Component& component) override;
    void rebuildShape();

    std::unique_ptr<Component> content_;
    SafePointer<Component> parent_;
    Rectangle<int> targetArea_;
    Rectangle<int> bodyArea_;
    Side arrowSide_ = below;
    Point<float> arrowTip_;
    float arrowSize_ = 12.0f;
    Path outline_;
    bool dismissed_ = false;
    bool placing_ = false;
};

}  // namespace morvel
