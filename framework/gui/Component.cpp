// The component's tree, z-order, state, listeners, look-and-feel, desktop and modal entry
// points. Geometry, painting and focus live in their own files.
#include "framework/gui/Component.h"

#include <algorithm>

#include "framework/gui/AccessibilityHandler.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/LookAndFeelBase.h"
#include "framework/gui/ModalComponentManager.h"
#include "framework/gui/MouseInputState.h"
#include "framework/gui/internal/KeyboardFocus.h"

namespace morvel {

namespace {

using Safe = Component::SafePointer<Component>;

std::vector<Safe> snapshotOf(const std::vector<Component*>& children) {
    return {children.begin(), children.end()};
}

template <class T>
bool listed(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

WindowLevel levelFor(bool alwaysOnTop, bool topMost) {
    if (!alwaysOnTop)
        return WindowLevel::normal;
    return topMost ? WindowLevel::onTop : WindowLevel::onTopWhileActive;
}

}  // namespace

Component::Component() : weakCell_(std::make_shared<Component*>(this)) {}

Component::Component(const String& name) : Component() {
    name_ = name;
}

Component::~Component() {
    callListeners(componentListeners_, [this](ComponentListener& l) { l.componentBeingDeleted(*this); });

    auto& modal = ModalComponentManager::getInstance();
    modal.windowClosing(this, true);
    if (modal.isModal(this))
        modal.componentDeleted(this);

    if (holdsOrContainsFocus())
        detail::keyboardFocusHolder() = nullptr;

    *weakCell_ = nullptr;

    if (parent_ != nullptr)
        parent_->removeChildComponent(this);

    const auto children = snapshotOf(children_);
    children_.clear();
    ++childListVersion_;
    for (const Safe& child : children)
        if (Component* c = child.getComponent(); c != nullptr && c->parent_ == this) {
            c->parent_ = nullptr;
            c->sendHierarchyChange();
        }

    peer_.reset();
    cachedImage_.reset();
}

// ---- Broadcasts ----

void Component::sendHierarchyChange() {
    const Safe self(this);
    parentHierarchyChanged();
    if (self == nullptr)
        return;
    callListeners(componentListeners_, [this](ComponentListener& l) { l.componentParentHierarchyChanged(*this); });
    for (const Safe& child : snapshotOf(children_)) {
        if (self == nullptr)
            return;
        if (Component* c = child.getComponent())
            c->sendHierarchyChange();
    }
}

void Component::sendVisibilityChange() {
    const Safe self(this);
    visibilityChanged();
    if (self != nullptr)
        callListeners(componentListeners_, [this](ComponentListener& l) { l.componentVisibilityChanged(*this); });
}

void Component::sendEnablementChange() {
    const Safe self(this);
    enablementChanged();
    if (self == nullptr)
        return;
    callListeners(componentListeners_, [this](ComponentListener& l) { l.componentEnablementChanged(*this); });
    for (const Safe& child : snapshotOf(children_)) {
        if (self == nullptr)
            return;
        if (Component* c = child.getComponent())
            c->sendEnablementChange();
    }
}

void Component::sendLookAndFeelChange() {
    const Safe self(this);
    repaint();
    lookAndFeelChanged();
    if (self == nullptr)
        return;
    colourChanged();
    for (const Safe& child : snapshotOf(children_)) {
        if (self == nullptr)
            return;
        if (Component* c = child.getComponent())
            c->sendLookAndFeelChange();
    }
}

// ---- Tree ----

Component* Component::getChildComponent(int index) const {
    return index >= 0 && index < int(children_.size()) ? children_[std::size_t(index)] : nullptr;
}

int Component::insertionLimit(const Component& child) const {
    if (child.alwaysOnTop_)
        return int(children_.size());
    int limit = 0;
    for (int i = 0; i < int(children_.size()); ++i)
        if (!children_[std::size_t(i)]->alwaysOnTop_)
            limit = i + 1;
    return limit;
}

void Component::takeFromParentList(Component& child) {
    std::erase(children_, &child);
    ++childListVersion_;
}

void Component::addChildComponent(Component* child, int zOrder) {
    // A component never becomes its own ancestor: the tree would turn into a loop.
    if (child == nullptr || child == this || child->parent_ == this || child->isParentOf(this))
        return;
    const Safe self(this), safeChild(child);
    if (child->parent_ != nullptr)
        child->parent_->removeChildComponent(child);
    else if (child->isOnDesktop())
        child->removeFromDesktop();
    // The removal's callbacks may have changed the tree: check again before linking.
    if (self == nullptr || safeChild == nullptr || child->parent_ != nullptr || child->isOnDesktop() ||
        child->isParentOf(this))
        return;

    child->parent_ = this;
    const int limit = insertionLimit(*child);
    const int index = zOrder >= 0 && zOrder < limit ? zOrder : limit;
    children_.insert(children_.begin() + index, child);
    ++childListVersion_;

    if (child->visible_)
        child->repaint();
    child->sendHierarchyChange();
    if (self == nullptr)
        return;
    childrenChanged();
    if (self != nullptr)
        callListeners(componentListeners_, [this](ComponentListener& l) { l.componentChildrenChanged(*this); });
}

void Component::addAndMakeVisible(Component* child, int zOrder) {
    if (child == nullptr)
        return;
    const Safe self(this), safeChild(child);
    child->setVisible(true);
    if (self != nullptr && safeChild != nullptr)
        addChildComponent(child, zOrder);
}

Component* Component::removeChildComponent(int index) {
    Component* child = getChildComponent(index);
    if (child == nullptr)
        return nullptr;
    const Safe self(this);

    if (child->visible_)
        repaint(child->getBoundsInParent());

    if (child->holdsOrContainsFocus()) {
        detail::keyboardFocusHolder() = nullptr;
        child->repaint();
        if (self == nullptr)
            return child;
    }

    MouseInputState::get().componentRemoved(child);

    takeFromParentList(*child);
    child->parent_ = nullptr;
    child->sendHierarchyChange();
    if (self == nullptr)
        return child;
    childrenChanged();
    if (self != nullptr)
        callListeners(componentListeners_, [this](ComponentListener& l) { l.componentChildrenChanged(*this); });
    return child;
}

void Component::removeChildComponent(Component* child) {
    removeChildComponent(getIndexOfChildComponent(child));
}

void Component::removeAllChildren() {
    const Safe self(this);
    while (self != nullptr && !children_.empty())
        removeChildComponent(int(children_.size()) - 1);
}

int Component::getIndexOfChildComponent(const Component* child) const {
    const auto it = std::find(children_.begin(), children_.end(), child);
    return it == children_.end() ? -1 : int(it - children_.begin());
}

Component* Component::findChildWithID(const String& id) const {
    for (Component* c : children_)
        if (c->componentID_ == id)
            return c;
    return nullptr;
}

Component* Component::getTopLevelComponent() {
    Component* c = this;
    while (c->parent_ != nullptr)
        c = c->parent_;
    return c;
}

const Component* Component::getTopLevelComponent() const {
    return const_cast<Component*>(this)->getTopLevelComponent();
}

bool Component::isParentOf(const Component* other) const {
    if (other == nullptr)
        return false;
    for (const Component* p = other->parent_; p != nullptr; p = p->parent_)
        if (p == this)
            return true;
    return false;
}

// ---- Z-order ----

void Component::toFront(bool shouldGrabKeyboardFocus) {
    const Safe self(this);
    if (parent_ != nullptr) {
        Component& parent = *parent_;
        parent.takeFromParentList(*this);
        const int index = parent.insertionLimit(*this);
        parent.children_.insert(parent.children_.begin() + index, this);
        repaint();
        parent.childrenChanged();
    } else if (peer_ != nullptr) {
        peer_->toFront(shouldGrabKeyboardFocus);
    }
    if (self == nullptr)
        return;
    if (shouldGrabKeyboardFocus && (wantsKeyboardFocus_ || (parent_ == nullptr && peer_ != nullptr))) {
        grabKeyboardFocus();
        if (self == nullptr)
            return;
    }
    broughtToFront();
    if (self != nullptr)
        callListeners(componentListeners_, [this](ComponentListener& l) { l.componentBroughtToFront(*this); });
}

void Component::toBack() {
    if (parent_ == nullptr)
        return;
    Component& parent = *parent_;
    parent.takeFromParentList(*this);
    auto& list = parent.children_;
    auto at = list.begin();
    if (alwaysOnTop_)
        at = std::find_if(list.begin(), list.end(), [](const Component* c) { return c->alwaysOnTop_; });
    list.insert(at, this);
    repaint();
    parent.childrenChanged();
}

void Component::toBehind(Component* other) {
    if (other == nullptr || other == this || parent_ == nullptr || other->parent_ != parent_)
        return;
    Component& parent = *parent_;
    parent.takeFromParentList(*this);
    parent.children_.insert(parent.children_.begin() + parent.getIndexOfChildComponent(other), this);
    repaint();
    parent.childrenChanged();
}

void Component::setAlwaysOnTop(bool shouldStayOnTop, bool topMost) {
    if (shouldStayOnTop == alwaysOnTop_ && topMost == topMost_)
        return;
    const bool turnedOn = shouldStayOnTop && !alwaysOnTop_;
    alwaysOnTop_ = shouldStayOnTop;
    topMost_ = topMost;
    if (peer_ != nullptr)
        applyWindowLevelAndAlpha();
    else if (turnedOn)
        toFront(false);
}

void Component::applyDesktopWindowSettings() {
    if (peer_ != nullptr)
        applyWindowLevelAndAlpha();
}

void Component::applyWindowLevelAndAlpha() {
    peer_->setWindowLevel(levelFor(alwaysOnTop_, topMost_));
    peer_->setWindowAlpha(alpha_);
}

// ---- State ----

void Component::focusLeavesHiddenOrDisabled() {
    if (parent_ != nullptr) {
        const Safe self(this);
        parent_->grabKeyboardFocus();
        // A parent that cannot take the focus must not leave it on a component that can no
        // longer use it.
        if (self != nullptr && holdsOrContainsFocus())
            detail::keyboardFocusHolder() = nullptr;
    } else {
        detail::keyboardFocusHolder() = nullptr;
    }
}

void Component::setVisible(bool shouldBeVisible) {
    if (visible_ == shouldBeVisible)
        return;
    const Safe self(this);
    if (shouldBeVisible) {
        visible_ = true;
        repaint();
    } else {
        if (parent_ != nullptr)
            parent_->repaint(getBoundsInParent());
        visible_ = false;
        if (holdsOrContainsFocus()) {
            focusLeavesHiddenOrDisabled();
            if (self == nullptr)
                return;
        }
    }
    if (peer_ != nullptr)
        peer_->setVisible(shouldBeVisible);
    sendVisibilityChange();
}

bool Component::isShowing() const {
    const Component* c = this;
    for (; c->parent_ != nullptr; c = c->parent_)
        if (!c->visible_)
            return false;
    return c->visible_ && c->peer_ != nullptr;
}

void Component::setEnabled(bool shouldBeEnabled) {
    if (enabled_ == shouldBeEnabled)
        return;
    const Safe self(this);
    enabled_ = shouldBeEnabled;
    if (!shouldBeEnabled && holdsOrContainsFocus()) {
        focusLeavesHiddenOrDisabled();
        if (self == nullptr)
            return;
    }
    sendEnablementChange();
    if (self != nullptr)
        repaint();
}

bool Component::isEnabled() const {
    for (const Component* c = this; c != nullptr; c = c->parent_)
        if (!c->enabled_)
            return false;
    return true;
}

void Component::setAlpha(float newAlpha) {
    const float a = std::clamp(newAlpha, 0.0f, 1.0f);
    if (a == alpha_)
        return;
    alpha_ = a;
    if (peer_ != nullptr)
        peer_->setWindowAlpha(a);
    else
        repaint();
}

void Component::setName(const String& newName) {
    if (newName == name_)
        return;
    name_ = newName;
    if (peer_ != nullptr)
        peer_->setTitle(newName);
    callListeners(componentListeners_, [this](ComponentListener& l) { l.componentNameChanged(*this); });
}

// ---- Listeners ----

void Component::addComponentListener(ComponentListener* listener) {
    if (listener != nullptr && !listed(componentListeners_, listener))
        componentListeners_.push_back(listener);
}

void Component::removeComponentListener(ComponentListener* listener) {
    std::erase(componentListeners_, listener);
}

void Component::addMouseListener(MouseListener* listener, bool wantsEventsForAllNestedChildren) {
    if (listener == nullptr)
        return;
    removeMouseListener(listener);
    mouseListeners_.push_back({listener, wantsEventsForAllNestedChildren});
}

void Component::removeMouseListener(MouseListener* listener) {
    std::erase_if(mouseListeners_, [listener](const MouseListenerEntry& e) { return e.listener == listener; });
}

void Component::addKeyListener(KeyListener* listener) {
    if (listener != nullptr && !listed(keyListeners_, listener))
        keyListeners_.push_back(listener);
}

void Component::removeKeyListener(KeyListener* listener) {
    std::erase(keyListeners_, listener);
}

// ---- Mouse ----

void Component::mouseWheelMove(const MouseEvent& event, const MouseWheelDetails& wheel) {
    if (parent_ != nullptr && parent_->isEnabled())
        parent_->mouseWheelMove(event.getEventRelativeTo(parent_), wheel);
}

void Component::mouseMagnify(const MouseEvent& event, float scaleFactor) {
    if (parent_ != nullptr && parent_->isEnabled())
        parent_->mouseMagnify(event.getEventRelativeTo(parent_), scaleFactor);
}

void Component::modifierKeysChanged(const ModifierKeys& modifiers) {
    if (parent_ != nullptr)
        parent_->modifierKeysChanged(modifiers);
}

bool Component::isMouseOver(bool includeChildren) const {
    const Component* c = MouseInputState::get().componentUnderMouse.getComponent();
    return c != nullptr && (c == this || (includeChildren && isParentOf(c)));
}

bool Component::isMouseButtonDown(bool includeChildren) const {
    const Component* c = MouseInputState::get().componentHoldingButton.getComponent();
    return c != nullptr && (c == this || (includeChildren && isParentOf(c)));
}

void Component::setMouseCursor(MouseCursor cursor) {
    cursor_ = cursor;
    const Component* under = MouseInputState::get().componentUnderMouse.getComponent();
    if (under != nullptr && (under == this || isParentOf(under)))
        if (ComponentPeer* peer = getPeer())
            peer->updateCursor();
}

// ---- Look-and-feel and colours ----

LookAndFeelBase& Component::getLookAndFeel() const {
    for (const Component* c = this; c != nullptr; c = c->parent_)
        if (c->lookAndFeel_ != nullptr)
            return *c->lookAndFeel_;
    return LookAndFeelBase::getDefaultLookAndFeel();
}

void Component::setLookAndFeel(LookAndFeelBase* newLookAndFeel) {
    if (lookAndFeel_ == newLookAndFeel)
        return;
    lookAndFeel_ = newLookAndFeel;
    sendLookAndFeelChange();
}

void Component::setColour(int colourId, Colour colour) {
    const auto it = colours_.find(colourId);
    if (it != colours_.end() && it->second == colour)
        return;
    colours_[colourId] = colour;
    repaint();
    colourChanged();
}

void Component::removeColour(int colourId) {
    if (colours_.erase(colourId) == 0)
        return;
    repaint();
    colourChanged();
}

Colour Component::findColour(int colourId, bool inheritFromParent) const {
    for (const Component* c = this; c != nullptr; c = inheritFromParent ? c->parent_ : nullptr)
        if (const auto it = c->colours_.find(colourId); it != c->colours_.end())
            return it->second;
    if (!inheritFromParent)
        return getLookAndFeel().findColour(colourId);
    const Component* top = getTopLevelComponent();
    const LookAndFeelBase& lf =
        top->lookAndFeel_ != nullptr ? *top->lookAndFeel_ : LookAndFeelBase::getDefaultLookAndFeel();
    return lf.findColour(colourId);
}

// ---- Desktop ----

void Component::addToDesktop(int styleFlags, void* nativeParent) {
    const Safe self(this);
    // Callbacks on the way may put the component into a parent again: a component never has
    // a parent and a window at once, so it then stays where they put it, and the focus does not
    // follow it there.
    auto takenIntoParent = [this] {
        if (parent_ == nullptr)
            return false;
        if (peer_ == nullptr && holdsOrContainsFocus())
            detail::keyboardFocusHolder() = nullptr;
        return true;
    };
    if (parent_ != nullptr) {
        parent_->removeChildComponent(this);
        if (self == nullptr || parent_ != nullptr)
            return;
    }
    if (peer_ != nullptr) {
        const std::unique_ptr<ComponentPeer> old = std::move(peer_);
        sendHierarchyChange();
        if (self == nullptr || takenIntoParent())
            return;
    }
    auto peer = std::make_unique<ComponentPeer>(*this, styleFlags, nativeParent);
    if (self == nullptr || takenIntoParent() || peer_ != nullptr)
        return;
    peer_ = std::move(peer);
    if (nativeParent == nullptr)
        applyWindowLevelAndAlpha();
    sendHierarchyChange();
    if (self == nullptr || peer_ == nullptr)
        return;
    if (visible_)
        peer_->setVisible(true);
    repaint();
}

WindowKind Component::getDesktopWindowKind() const {
    return WindowKind::normal;
}

void Component::removeFromDesktop() {
    if (peer_ == nullptr)
        return;
    const Safe self(this);
    ModalComponentManager::getInstance().windowClosing(this, false);
    if (self == nullptr || peer_ == nullptr)
        return;
    if (holdsOrContainsFocus())
        detail::keyboardFocusHolder() = nullptr;
    MouseInputState::get().peerRemoved(peer_.get());
    const std::unique_ptr<ComponentPeer> old = std::move(peer_);
    sendHierarchyChange();
}

ComponentPeer* Component::getPeer() const {
    return getTopLevelComponent()->peer_.get();
}

// ---- Modal state ----

void Component::enterModalState(bool shouldTakeFocus, std::function<void(int)> callback, bool deleteWhenDismissed) {
    const Safe self(this);
    ModalComponentManager::getInstance().startModal(this, std::move(callback), deleteWhenDismissed);
    if (!visible_)
        setVisible(true);
    if (self == nullptr)
        return;
    toFront(shouldTakeFocus);
    if (self != nullptr && shouldTakeFocus)
        grabKeyboardFocus();
}

void Component::exitModalState(int returnValue) {
    ModalComponentManager::getInstance().endModal(this, returnValue);
}

bool Component::isCurrentlyModal(bool onlyConsiderForemostModalComponent) const {
    auto& manager = ModalComponentManager::getInstance();
    return onlyConsiderForemostModalComponent ? manager.getModalComponent(0) == this : manager.isModal(this);
}

bool Component::isCurrentlyBlockedByAnotherModalComponent() const {
    Component* m = ModalComponentManager::getInstance().getModalComponentFor(this);
    if (m == nullptr || m == this || m->isParentOf(this))
        return false;
    return !m->canModalEventBeSentToComponent(this);
}

Component* Component::getCurrentlyModalComponent(int index) {
    return ModalComponentManager::getInstance().getModalComponent(index);
}

int Component::getNumCurrentlyModalComponents() {
    return ModalComponentManager::getInstance().getNumModalComponents();
}

void Component::inputAttemptWhenModal() {
    toFront(true);
}

std::unique_ptr<AccessibilityHandler> Component::createAccessibilityHandler() {
    return std::make_unique<AccessibilityHandler>(*this, AccessibilityHandler::kPlainComponentRole);
}

}  // namespace morvel
