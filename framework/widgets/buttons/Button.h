#pragma once
// The base of the clickable widgets: three visual states driven by the mouse, an on/off toggle
// state kept in a shared Value, radio groups among the sibling buttons of one parent, a click
// repeated while held, and clicks reported to the virtual clicked, the listeners and onClick, in
// that order. Subclasses paint. A callback may delete the button: the sequence then stops.
//
// A pop-up menu click (the right button, or the left one with Control, which is Super here) is
// never a click; Command (Ctrl here) is an ordinary modifier.
#include <functional>
#include <memory>
#include <vector>

#include "framework/gui/Component.h"
#include "framework/gui/KeyPress.h"
#include "framework/gui/TooltipClient.h"
#include "framework/system/Timer.h"
#include "framework/widgets/internal/ListenerList.h"
#include "framework/widgets/values/NotificationType.h"
#include "framework/widgets/values/Value.h"

namespace morvel {

class Button : public Component, public SettableTooltipClient, private Value::Listener {
public:
    enum ButtonState : std::int32_t { buttonNormal = 0, buttonOver = 1, buttonDown = 2 };
    // Edges where the button touches a neighbour (drawn square).
    enum ConnectedEdgeFlags : int {
        connectedOnLeft = 1,
        connectedOnRight = 2,
        connectedOnTop = 4,
        connectedOnBottom = 8
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void buttonClicked(Button*) = 0;
        virtual void buttonStateChanged(Button*) {}
    };

    // Clicks its button again while the button is held.
    class RepeatTimer final : public Timer {
    public:
        explicit RepeatTimer(Button& button) : button_(button) {}
        void timerCallback() override;

    private:
        Button& button_;
    };

    std::function<void()> onClick;
    std::function<void()> onStateChange;

    // The text is also the component's name.
    explicit Button(const String& buttonText);
    ~Button() override;

    const String& getButtonText() const { return buttonText_; }
    void setButtonText(const String& text);
    ButtonState getState() const { return buttonState_; }
    void setState(ButtonState state);

    bool getToggleState() const;
    void setToggleState(bool shouldBeOn, NotificationType notification);
    Value& getToggleStateValue() { return toggleState_; }
    bool getClickingTogglesState() const { return clickTogglesState_; }
    void setClickingTogglesState(bool toggles) { clickTogglesState_ = toggles; }
    bool isTriggeredOnMouseDown() const { return triggerOnMouseDown_; }
    void setTriggeredOnMouseDown(bool onDown) { triggerOnMouseDown_ = onDown; }
    int getRadioGroupId() const { return radioGroupId_; }
    void setRadioGroupId(int groupId, NotificationType notification = noNotification);
    int getConnectedEdgeFlags() const { return connectedEdgeFlags_; }
    void setConnectedEdges(int flags);

    void addShortcut(const KeyPress& key) { shortcuts_.push_back(key); }
    void clearShortcuts() { shortcuts_.clear(); }
    const std::vector<KeyPress>& getShortcuts() const { return shortcuts_; }
    // Same key code and modifiers as a registered shortcut (the character is not compared).
    bool isRegisteredForShortcut(const KeyPress& key) const;

    // The click sequence, now, with the modifiers held now.
    void triggerClick();
    // Toggles when clicks toggle (a radio button that is on stays on), then clicked, the
    // listeners and onClick; stops when a callback deletes the button.
    void sendClickMessage(const ModifierKeys& modifiers);
    // Negative delays count as 0; a repeat delay below 1 ms stops repeating.
    void setRepeatSpeed(int initialDelayMs, int repeatDelayMs);
    // Made by the first press while repeating (null before).
    RepeatTimer* getRepeatTimer() const { return repeatTimer_.get(); }

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // ---- Added virtual operations ----
    virtual void paintButton(Graphics& g, bool highlighted, bool down) = 0;
    virtual void clicked() {}
    virtual void clicked(const ModifierKeys& modifiers);
    virtual void buttonStateChanged() {}

    // ---- Component ----
    void paint(Graphics& g) override;
    void mouseEnter(const MouseEvent& e) override;
    void mouseExit(const MouseEvent& e) override;
    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override;
    void mouseUp(const MouseEvent& e) override;
    bool keyPressed(const KeyPress& key) override;
    void enablementChanged() override;
    void focusGained(FocusChangeType) override { repaint(); }
    void focusLost(FocusChangeType) override { repaint(); }
    std::unique_ptr<AccessibilityHandler> createAccessibilityHandler() override;

private:
    void valueChanged(Value& value) override;
    void turnOffOtherRadioButtons(NotificationType notification);
    // The listeners' buttonStateChanged and then onStateChange.
    void sendStateMessage();
    void repeatTimerCallback();

    String buttonText_;
    ButtonState buttonState_ = buttonNormal;
    Value toggleState_{Var(false)};
    bool clickTogglesState_ = false;
    bool triggerOnMouseDown_ = false;
    int radioGroupId_ = 0;
    int connectedEdgeFlags_ = 0;
    std::vector<KeyPress> shortcuts_;
    ListenerList<Listener> listeners_;
    bool lastToggleState_ = false;
    int autoRepeatDelay_ = 0;
    int autoRepeatSpeed_ = 0;
    std::unique_ptr<RepeatTimer> repeatTimer_;
    ModifierKeys repeatModifiers_;
};

}  // namespace morvel
