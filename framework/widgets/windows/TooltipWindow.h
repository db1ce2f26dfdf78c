#pragma once
// The little window that shows the tooltip of the component the mouse rests on. Every 100 ms it
// looks at the mouse: resting (within 4 points) over a component for the delay shows the
// nearest tooltip client's text below the mouse, in the usable area of its display; a move, a
// press or another component hides it. Right after a tip hid, the next one comes after 0.4 s.
// Once a rest has decided (a tip shown, none to show, nothing under the mouse, a button held)
// it stops looking until the mouse does something again.
#include <functional>

#include "framework/graphics/geometry/Point.h"
#include "framework/gui/Component.h"
#include "framework/gui/MouseInputState.h"
#include "framework/system/Timer.h"

namespace morvel {

class TooltipWindow : public Component, private Timer, private MouseInputState::Watcher {
public:
    static constexpr int kTickMs = 100, kDefaultDelayMs = 700;
    static constexpr float kRestDistance = 4.0f;
    static constexpr double kFollowUpWait = 0.4, kFollowUpWindow = 0.5;
    static constexpr int kBelowMouse = 18;
    // A pop-up that clicks pass through.
    static constexpr int kStyleFlags = 0x6, kStyleFlagsWithoutView = 0x100006;

    // Tips only for components in the parent's window (any window when null).
    explicit TooltipWindow(Component* parent = nullptr, int delayMilliseconds = kDefaultDelayMs);
    ~TooltipWindow() override;

    void displayTip(Point<int> screenPosition, const String& text);
    void hideTip();
    const String& getTipText() const { return tip_; }

    // The seconds the waits are measured on (a test steps a clock of its own); empty: nowSeconds.
    static void setClock(std::function<double()> seconds);

    // One look at the mouse (the timer's tick).
    void timerCallback() override;
    // Looks again from the next tick on.
    void mouseActivity() override;
    bool isWatching() const { return isTimerRunning(); }

    WindowKind getDesktopWindowKind() const override;
    void paint(Graphics& g) override;

private:
    SafePointer<Component> parent_;
    bool hasParent_;
    int delayMs_;
    String tip_;
    const Component* lastComponent_ = nullptr;  // compared, never followed
    Point<float> lastPosition_;
    double lastMoveTime_ = 0.0, lastHideTime_ = 0.0;
};

}  // namespace morvel
