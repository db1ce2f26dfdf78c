#include "framework/widgets/buttons/Button.h"

#include <algorithm>

#include "framework/gui/AccessibilityHandler.h"
#include "framework/widgets/internal/PopupClick.h"
#include "framework/widgets/internal/SendChange.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

namespace {

using SafeButton = Component::SafePointer<Button>;

}  // namespace

Button::Button(const String& buttonText) : Component(buttonText), buttonText_(buttonText) {
    useWidgetsLookAndFeel();
    setWantsKeyboardFocus(true);
    toggleState_.addListener(this);
}

Button::~Button() {
    toggleState_.removeListener(this);
    repeatTimer_.reset();
}

void Button::setButtonText(const String& text) {
    if (text == buttonText_)
        return;
    buttonText_ = text;
    repaint();
}

void Button::setState(ButtonState state) {
    if (state == buttonState_)
        return;
    buttonState_ = state;
    repaint();
    const SafeButton self(this);
    buttonStateChanged();
    if (self == nullptr)
        return;
    if (!listeners_.call(self, [this](Listener& l) { l.buttonStateChanged(this); }))
        return;
    if (onStateChange)
        onStateChange();
}

bool Button::getToggleState() const {
    return toggleState_.getValue().toBool();
}

void Button::setToggleState(bool shouldBeOn, NotificationType notification) {
    if (shouldBeOn == getToggleState())
        return;
    const SafeButton self(this);
    lastToggleState_ = shouldBeOn;
    // Only the other Values sharing the source hear of it.
    toggleState_.removeListener(this);
    toggleState_.setValue(shouldBeOn);
    if (self == nullptr)
        return;
    toggleState_.addListener(this);
    repaint();
    if (shouldBeOn) {
        turnOffOtherRadioButtons(notification);
        if (self == nullptr)
            return;
    }
    sendChange(notification, *this, &Button::sendStateMessage);
}

void Button::sendStateMessage() {
    const SafeButton self(this);
    if (!listeners_.call(self, [this](Listener& l) { l.buttonStateChanged(this); }))
        return;
    if (onStateChange)
        onStateChange();
}

void Button::valueChanged(Value&) {
    const bool state = getToggleState();
    if (state == lastToggleState_)
        return;
    lastToggleState_ = state;
    repaint();
    const SafeButton self(this);
    if (state) {
        turnOffOtherRadioButtons(notifyNow);
        if (self == nullptr)
            return;
    }
    if (onStateChange)
        onStateChange();
}

void Button::setRadioGroupId(int groupId, NotificationType notification) {
    radioGroupId_ = groupId;
    if (getToggleState())
        turnOffOtherRadioButtons(notification);
}

void Button::turnOffOtherRadioButtons(NotificationType notification) {
    Component* parent = getParentComponent();
    if (radioGroupId_ == 0 || parent == nullptr)
        return;
    const SafeButton self(this);
    std::vector<SafePointer<Component>> siblings(parent->getChildren().begin(), parent->getChildren().end());
    for (const auto& sibling : siblings) {
        if (self == nullptr)
            return;
        auto* button = dynamic_cast<Button*>(sibling.getComponent());
        if (button != nullptr && button != this && button->radioGroupId_ == radioGroupId_)
            button->setToggleState(false, notification);
    }
}

void Button::setConnectedEdges(int flags) {
    if (flags == connectedEdgeFlags_)
        return;
    connectedEdgeFlags_ = flags;
    repaint();
}

bool Button::isRegisteredForShortcut(const KeyPress& key) const {
    return std::any_of(shortcuts_.begin(), shortcuts_.end(), [&key](const KeyPress& s) {
        return s.getKeyCode() == key.getKeyCode() && s.getModifiers() == key.getModifiers();
    });
}

void Button::triggerClick() {
    sendClickMessage(ModifierKeys::currentModifiers);
}

void Button::sendClickMessage(const ModifierKeys& modifiers) {
    const SafeButton self(this);
    if (clickTogglesState_ && !(radioGroupId_ != 0 && getToggleState())) {
        setToggleState(!getToggleState(), notifyNow);
        if (self == nullptr)
            return;
    }
    clicked(modifiers);
    if (self == nullptr)
        return;
    if (!listeners_.call(self, [this](Listener& l) { l.buttonClicked(this); }))
        return;
    if (onClick)
        onClick();
}

void Button::clicked(const ModifierKeys&) {
    clicked();
}

void Button::setRepeatSpeed(int initialDelayMs, int repeatDelayMs) {
    autoRepeatDelay_ = std::max(initialDelayMs, 0);
    autoRepeatSpeed_ = std::max(repeatDelayMs, 0);
    if (autoRepeatSpeed_ < 1)
        repeatTimer_.reset();
}

void Button::addListener(Listener* listener) {
    listeners_.add(listener);
}

void Button::removeListener(Listener* listener) {
    listeners_.remove(listener);
}

// ---- Painting, mouse and keys ----

void Button::paint(Graphics& g) {
    const bool enabled = isEnabled();
    paintButton(g, enabled && buttonState_ != buttonNormal, enabled && buttonState_ == buttonDown);
}

void Button::mouseEnter(const MouseEvent&) {
    if (isEnabled())
        setState(isMouseButtonDown() ? buttonDown : buttonOver);
}

void Button::mouseExit(const MouseEvent&) {
    if (isEnabled())
        setState(buttonNormal);
}

void Button::mouseDown(const MouseEvent& e) {
    if (!isEnabled() || isPopupMenuClick(e.mods))
        return;
    const SafeButton self(this);
    setState(buttonDown);
    if (self == nullptr)
        return;
    if (autoRepeatSpeed_ > 0) {
        if (repeatTimer_ == nullptr)
            repeatTimer_ = std::make_unique<RepeatTimer>(*this);
        repeatModifiers_ = e.mods;
        repeatTimer_->startTimer(std::max(autoRepeatDelay_, 1));
        sendClickMessage(e.mods);
    } else if (triggerOnMouseDown_) {
        sendClickMessage(e.mods);
    }
}

void Button::mouseDrag(const MouseEvent& e) {
    if (!isEnabled() || isPopupMenuClick(e.mods))
        return;
    setState(contains(e.position) ? buttonDown : buttonNormal);
}

void Button::mouseUp(const MouseEvent& e) {
    if (!isEnabled())
        return;
    const bool wasDown = buttonState_ == buttonDown;
    const bool inside = contains(e.position);
    const SafeButton self(this);
    setState(inside ? buttonOver : buttonNormal);
    if (self == nullptr)
        return;
    if (repeatTimer_ != nullptr && autoRepeatSpeed_ > 0) {
        repeatTimer_->stopTimer();
        return;
    }
    if (wasDown && inside && !triggerOnMouseDown_ && !isPopupMenuClick(e.mods))
        sendClickMessage(e.mods);
}

void Button::RepeatTimer::timerCallback() {
    button_.repeatTimerCallback();
}

void Button::repeatTimerCallback() {
    if (buttonState_ != buttonDown || !isEnabled()) {
        repeatTimer_->stopTimer();
        return;
    }
    repeatTimer_->startTimer(std::max(autoRepeatSpeed_, 1));
    sendClickMessage(repeatModifiers_);
}

bool Button::keyPressed(const KeyPress& key) {
    if (!isEnabled())
        return false;
    if (key.getKeyCode() != KeyPress::returnKey && key.getKeyCode() != KeyPress::spaceKey)
        return false;
    sendClickMessage(ModifierKeys::currentModifiers);
    return true;
}

void Button::enablementChanged() {
    const SafeButton self(this);
    if (!isEnabled())
        setState(buttonNormal);
    if (self != nullptr)
        repaint();
}

std::unique_ptr<AccessibilityHandler> Button::createAccessibilityHandler() {
    auto handler = std::make_unique<AccessibilityHandler>(*this, clickTogglesState_ ? 1 : 0);
    handler->addAction(AccessibilityActionType::press, [self = SafeButton(this)] {
        if (self != nullptr)
            self->sendClickMessage(ModifierKeys::currentModifiers);
    });
    return handler;
}

}  // namespace morvel
