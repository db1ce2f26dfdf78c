// The input half of the window peer: native mouse, wheel, key, text, focus and file-drag
// reports turned into component calls. Callbacks may destroy the components they reach, or
// the peer itself: every step holds weak references and stops at the first that has gone.
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "framework/gui/ComponentPeer.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/gui/FocusTraverser.h"
#include "framework/gui/KeyPress.h"
#include "framework/gui/ModalComponentManager.h"
#include "framework/gui/MouseInputState.h"
#include "framework/gui/PointerGrabListener.h"

namespace morvel {

namespace {

using Safe = Component::SafePointer<Component>;

bool has(int flags, int flag) {
    return (flags & flag) != 0;
}

// Where an exit is sent when the component left lives in another window.
constexpr Point<float> kFarAway{-1000000.0f, -1000000.0f};

std::function<bool(const KeyPress&)>& unhandledKeyHandler() {
    static std::function<bool(const KeyPress&)> handler;
    return handler;
}

std::int32_t buttonBit(MouseButton button) {
    switch (button) {
        case MouseButton::left:
            return ModifierKeys::leftButtonModifier;
        case MouseButton::right:
            return ModifierKeys::rightButtonModifier;
        case MouseButton::other:
            return ModifierKeys::middleButtonModifier;
    }
    return 0;
}

void invoke(MouseListener& target, ComponentPeer::MouseKind kind, const MouseEvent& event) {
    using Kind = ComponentPeer::MouseKind;
    switch (kind) {
        case Kind::move:
            target.mouseMove(event);
            break;
        case Kind::enter:
            target.mouseEnter(event);
            break;
        case Kind::exit:
            target.mouseExit(event);
            break;
        case Kind::down:
            target.mouseDown(event);
            break;
        case Kind::drag:
            target.mouseDrag(event);
            break;
        case Kind::up:
            target.mouseUp(event);
            break;
        case Kind::doubleClick:
            target.mouseDoubleClick(event);
            break;
    }
}

template <class Entry, class Item>
bool stillListed(const std::vector<Entry>& live, Item item) {
    for (const auto& entry : live) {
        if constexpr (std::is_same_v<Entry, Item>) {
            if (entry == item)
                return true;
        } else if (entry.listener == item) {
            return true;
        }
    }
    return false;
}

std::vector<String> toStrings(const std::vector<std::filesystem::path>& files) {
    std::vector<String> out;
    out.reserve(files.size());
    for (const auto& file : files)
        out.emplace_back(file.string());
    return out;
}

bool isBlocked(const Component& c) {
    return c.isCurrentlyBlockedByAnotherModalComponent();
}

}  // namespace

void ComponentPeer::setUnhandledKeyHandler(std::function<bool(const KeyPress&)> handler) {
    unhandledKeyHandler() = std::move(handler);
}

ModifierKeys ComponentPeer::withHeldButtons(Modifiers modifiers) const {
    return ModifierKeys(modifiers.toFlags() | mouse_.heldButtons);
}

// ---- Mouse dispatch ----

Component* ComponentPeer::findTarget(Point<float> p, bool notifyModal) {
    if (has(styleFlags_, windowIgnoresMouseClicks))
        return nullptr;
    Component* target = owner_.getComponentAt(p);
    if (target == nullptr)
        target = &owner_;
    if (!isBlocked(*target))
        return target;
    if (notifyModal)
        if (Component* modal = ModalComponentManager::getInstance().getModalComponentFor(target))
            modal->inputAttemptWhenModal();
    return nullptr;
}

void ComponentPeer::sendMouse(Component* c, MouseKind kind, Point<float> p, ModifierKeys modifiers, int clicks) {
    if (c != nullptr)
        deliverMouse(c, kind, c->getLocalPoint(&owner_, p), modifiers, clicks);
}

void ComponentPeer::deliverMouse(Component* c, MouseKind kind, Point<float> local, ModifierKeys modifiers, int clicks) {
    const MouseEvent event(local, modifiers, c, c, nowSeconds(), c->getLocalPoint(&owner_, mouse_.downPosition),
                           mouse_.downTime, clicks, mouse_.dragged);
    const Safe target(c);
    if (c->getRepaintsOnMouseActivity())
        c->repaint();
    invoke(*c, kind, event);
    if (target == nullptr)
        return;
    // Each level is reached from a live one, so it is live when the walk steps onto it.
    for (Component* level = c; level != nullptr; level = level->getParentComponent()) {
        const Safe levelSafe(level);
        const std::vector<Component::MouseListenerEntry> entries = level->getMouseListeners();
        for (const auto& entry : entries) {
            if (level != c && !entry.wantsEventsForAllNestedChildren)
                continue;
            if (entry.listener == static_cast<MouseListener*>(c) ||
                !stillListed(level->getMouseListeners(), entry.listener))
                continue;
            invoke(*entry.listener, kind, event);
            if (target == nullptr || levelSafe == nullptr)
                return;
        }
    }
}

void ComponentPeer::updateUnderMouse(Point<float> p, ModifierKeys modifiers) {
    // Outside the window (a drag released there) nothing of it is under the mouse.
    Component* now = owner_.getLocalBounds().toFloat().contains(p) ? findTarget(p, false) : nullptr;
    MouseInputState& state = MouseInputState::get();
    Component* old = state.componentUnderMouse;
    if (now == old)
        return;
    const std::weak_ptr<int> alive = alive_;
    const Safe nowSafe(now);
    state.componentUnderMouse = now;
    if (old != nullptr && old->getPeer() != nullptr) {
        if (old->getPeer() == this)
            sendMouse(old, MouseKind::exit, p, modifiers, 1);
        else
            deliverMouse(old, MouseKind::exit, kFarAway, modifiers, 1);
    }
    if (alive.expired())
        return;
    if (nowSafe != nullptr)
        sendMouse(nowSafe, MouseKind::enter, p, modifiers, 1);
    if (!alive.expired())
        updateCursor();
}

void ComponentPeer::onMouseMove(float x, float y, Modifiers modifiers) {
    MouseInputState::get().activity();
    const Point<float> p{x, y};
    MouseInputState& state = MouseInputState::get();
    mouse_.lastPosition = p;
    state.lastScreenPosition = owner_.getLocalPointInScreen(p);
    ModifierKeys::currentModifiers = withHeldButtons(modifiers);
    if (mouse_.heldButtons != 0) {
        if (std::hypot(x - mouse_.downPosition.x, y - mouse_.downPosition.y) > PeerMouseState::kDragThreshold)
            mouse_.dragged = true;
        if (Component* holder = state.componentHoldingButton) {
            sendMouse(holder, MouseKind::drag, p, ModifierKeys::currentModifiers, mouse_.clickCount);
            return;
        }
    }
    const std::weak_ptr<int> alive = alive_;
    updateUnderMouse(p, ModifierKeys::currentModifiers);
    if (!alive.expired())
        sendMouse(state.componentUnderMouse, MouseKind::move, p, ModifierKeys::currentModifiers, 1);
}

void ComponentPeer::onMouseDown(MouseButton button, float x, float y, Modifiers modifiers, int clickCount) {
    MouseInputState::get().activity();
    const Point<float> p{x, y};
    MouseInputState& state = MouseInputState::get();
    mouse_.heldButtons |= buttonBit(button);
    ModifierKeys::currentModifiers = withHeldButtons(modifiers);
    if (state.componentHoldingButton != nullptr || has(styleFlags_, windowIgnoresMouseClicks))
        return;
    Component* target = findTarget(p, true);
    if (target == nullptr)
        return;
    mouse_.downPosition = mouse_.lastPosition = p;
    mouse_.downTime = nowSeconds();
    mouse_.clickCount = std::max(clickCount, 1);
    mouse_.dragged = false;
    state.lastScreenPosition = owner_.getLocalPointInScreen(p);
    state.componentHoldingButton = target;

    const std::weak_ptr<int> alive = alive_;
    const Safe targetSafe(target);
    giveFocusOnClick(*target);
    if (alive.expired() || targetSafe == nullptr)
        return;
    sendMouse(target, MouseKind::down, p, ModifierKeys::currentModifiers, mouse_.clickCount);
    if (!alive.expired() && mouse_.clickCount == 2 && targetSafe != nullptr)
        sendMouse(target, MouseKind::doubleClick, p, ModifierKeys::currentModifiers, 2);
}

void ComponentPeer::giveFocusOnClick(Component& target) {
    if (!target.getMouseClickGrabsKeyboardFocus())
        return;
    for (Component* c = &target; c != nullptr; c = c->getParentComponent())
        if (c->getWantsKeyboardFocus() && c->isEnabled()) {
            c->grabKeyboardFocus();
            return;
        }
    const Component* focused = Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && focused->getPeer() == this)
        Component::unfocusAllComponents();
}

void ComponentPeer::onMouseUp(MouseButton button, float x, float y, Modifiers modifiers) {
    MouseInputState::get().activity();
    const Point<float> p{x, y};
    MouseInputState& state = MouseInputState::get();
    const ModifierKeys eventModifiers = withHeldButtons(modifiers);
    mouse_.heldButtons &= ~buttonBit(button);
    ModifierKeys::currentModifiers = ModifierKeys(eventModifiers.flags & ~buttonBit(button));
    if (mouse_.heldButtons != 0)
        return;
    const std::weak_ptr<int> alive = alive_;
    if (Component* holder = state.componentHoldingButton) {
        state.componentHoldingButton = nullptr;
        sendMouse(holder, MouseKind::up, p, eventModifiers, mouse_.clickCount);
        if (alive.expired())
            return;
    }
    updateUnderMouse(p, ModifierKeys::currentModifiers);
}

void ComponentPeer::onMouseExit() {
    MouseInputState::get().activity();
    if (mouse_.heldButtons != 0)
        return;
    MouseInputState& state = MouseInputState::get();
    Component* under = state.componentUnderMouse;
    if (under == nullptr)
        return;
    state.componentUnderMouse = nullptr;
    if (under->getPeer() == this)
        sendMouse(under, MouseKind::exit, mouse_.lastPosition, ModifierKeys::currentModifiers, 1);
}

void ComponentPeer::onPointerGrabLost() {
    if (mouse_.heldButtons == 0)
        return;
    mouse_.heldButtons = 0;
    ModifierKeys::currentModifiers =
        ModifierKeys(ModifierKeys::currentModifiers.flags & ~ModifierKeys::allMouseButtonModifiers);
    MouseInputState& state = MouseInputState::get();
    Component* holder = state.componentHoldingButton;
    state.componentHoldingButton = nullptr;
    if (auto* listener = dynamic_cast<PointerGrabListener*>(holder))
        listener->pointerGrabLost();
}

void ComponentPeer::onWheelAt(float x, float y, float dx, float dy, bool precise, Modifiers modifiers) {
    mouse_.lastPosition = {x, y};
    MouseInputState::get().lastScreenPosition = owner_.getLocalPointInScreen(mouse_.lastPosition);
    onWheel(dx, dy, precise, modifiers);
}

void ComponentPeer::onWheel(float dx, float dy, bool precise, Modifiers modifiers) {
    MouseInputState::get().activity();
    ModifierKeys::currentModifiers = withHeldButtons(modifiers);
    Component* target = findTarget(mouse_.lastPosition, false);
    if (target == nullptr)
        return;
    // One notch of a line wheel arrives as 50.
    constexpr float kNotch = 50.0f;
    const Point<float> local = target->getLocalPoint(&owner_, mouse_.lastPosition);
    const double now = nowSeconds();
    const MouseEvent event(local, ModifierKeys::currentModifiers, target, target, now, local, now, 1, false);
    target->mouseWheelMove(event, MouseWheelDetails{dx / kNotch, dy / kNotch, precise});
}

void ComponentPeer::onZoom(float scale) {
    Component* target = findTarget(mouse_.lastPosition, false);
    if (target == nullptr)
        return;
    const Point<float> local = target->getLocalPoint(&owner_, mouse_.lastPosition);
    const double now = nowSeconds();
    const MouseEvent event(local, ModifierKeys::currentModifiers, target, target, now, local, now, 1, false);
    target->mouseMagnify(event, scale);
}

void ComponentPeer::onModifiersChanged(Modifiers modifiers) {
    ModifierKeys::currentModifiers = withHeldButtons(modifiers);
    const MouseInputState& state = MouseInputState::get();
    Component* target = state.componentHoldingButton;
    if (target == nullptr)
        target = state.componentUnderMouse;
    if (target == nullptr || target->getPeer() != this)
        target = &owner_;
    target->modifierKeysChanged(ModifierKeys::currentModifiers);
}

// ---- Keys and text ----

bool ComponentPeer::onKey(Key key, bool down, bool repeat, Modifiers modifiers) {
    ModifierKeys::currentModifiers = withHeldButtons(modifiers);
    const KeyPress press = KeyPress::fromNative(key, modifiers);
    const int code = press.getKeyCode();
    if (!down && code != 0)
        KeyPress::setHeld(code, false);
    // During the dispatch the key is not yet held; it is once the call returns.
    struct MarkHeld {
        int code;
        ~MarkHeld() {
            if (code != 0)
                KeyPress::setHeld(code, true);
        }
    } const markHeld{down ? code : 0};

    const std::weak_ptr<int> alive = alive_;
    Component* target = Component::getCurrentlyFocusedComponent();
    if (target == nullptr || target->getPeer() != this) {
        target = &owner_;
        if (!has(styleFlags_, windowIsTemporary) && !isBlocked(owner_)) {
            if (!adoptNativeFocus())
                return true;
            Component* focused = Component::getCurrentlyFocusedComponent();
            if (focused != nullptr && focused->getPeer() == this)
                target = focused;
        }
    }
    bool result = false;
    if (isBlocked(*target)) {
        target = ModalComponentManager::getInstance().getModalComponentFor(target);
        if (target == nullptr)
            return false;
        result = true;
    }
    const Safe targetSafe(target);
    if (auto* raw = dynamic_cast<RawKeyboardClient*>(target))
        if (raw->handleRawKey(key, down, repeat, modifiers))
            return true;
    if (targetSafe == nullptr)
        return true;

    if (!down) {
        for (Component* level = target; level != nullptr; level = level->getParentComponent()) {
            const Safe levelSafe(level);
            if (level->keyStateChanged(false))
                return true;
            if (levelSafe == nullptr || targetSafe == nullptr)
                return true;
        }
        return result;
    }
    if (code == 0)
        return result;
    if (dispatchKeyDown(target, press))
        return true;
    if (const auto& handler = unhandledKeyHandler(); handler && handler(press))
        return true;
    if (code == KeyPress::tabKey &&
        (press.getModifiers().flags & (ModifierKeys::altModifier | ModifierKeys::commandModifier)) == 0) {
        if (alive.expired())
            return true;
        if (Component* focused = Component::getCurrentlyFocusedComponent())
            focused->moveKeyboardFocusToSibling(!press.getModifiers().isShiftDown());
        else if (Component* first = FocusTraverser::getDefaultComponent(&owner_))
            first->grabKeyboardFocus();
        return true;
    }
    return result;
}

bool ComponentPeer::dispatchKeyDown(Component* target, const KeyPress& press) {
    const Safe targetSafe(target);
    for (Component* level = target; level != nullptr; level = level->getParentComponent()) {
        const Safe levelSafe(level);
        const std::vector<KeyListener*> listeners = level->getKeyListeners();
        for (KeyListener* listener : listeners) {
            if (!stillListed(level->getKeyListeners(), listener))
                continue;
            if (listener->keyPressed(press, target))
                return true;
            if (levelSafe == nullptr || targetSafe == nullptr)
                return true;
        }
        if (level->keyPressed(press))
            return true;
        if (levelSafe == nullptr || targetSafe == nullptr)
            return true;
    }
    return false;
}

bool ComponentPeer::onText(const std::string& utf8) {
    Component* focused = Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || focused->getPeer() != this)
        return false;
    if (isBlocked(*focused))
        return true;
    const String text(utf8);
    for (Component* level = focused; level != nullptr; level = level->getParentComponent()) {
        const Safe levelSafe(level);
        if (level->textInput(text))
            return true;
        if (levelSafe == nullptr)
            return false;
    }
    return false;
}

// ---- Focus and closing ----

void ComponentPeer::onFocus(bool gained) {
    if (!gained) {
        KeyPress::releaseAllHeld();
        if (!has(styleFlags_, windowIsTemporary))
            ModalComponentManager::getInstance().cancelTemporaryModalsFor(&owner_);
        return;
    }
    const std::weak_ptr<int> alive = alive_;
    if (!has(styleFlags_, windowIsTemporary) && !isBlocked(owner_)) {
        const Component* focused = Component::getCurrentlyFocusedComponent();
        if ((focused == nullptr || focused->getPeer() != this) && !adoptNativeFocus())
            return;
    }
    if (!alive.expired())
        owner_.repaint();
}

bool ComponentPeer::adoptNativeFocus() {
    const std::weak_ptr<int> alive = alive_;
    adoptingFocus_ = true;
    owner_.grabKeyboardFocus();
    if (alive.expired())
        return false;
    adoptingFocus_ = false;
    return true;
}

bool ComponentPeer::onCloseRequest() {
    if (!isBlocked(owner_))
        owner_.userTriedToCloseWindow();
    return false;
}

// ---- File drags from outside ----

Component* ComponentPeer::findFileDragTarget(Point<float> p, const std::vector<String>& files) {
    if (has(styleFlags_, windowIgnoresMouseClicks))
        return nullptr;
    Component* c = owner_.getComponentAt(p);
    if (c == nullptr)
        c = &owner_;
    if (isBlocked(*c))
        return nullptr;
    for (; c != nullptr; c = c->getParentComponent())
        if (auto* target = dynamic_cast<FileDragAndDropTarget*>(c); target != nullptr)
            if (target->isInterestedInFileDrag(files))
                return c;
    return nullptr;
}

namespace {

FileDragAndDropTarget* asFileTarget(Component* c) {
    return dynamic_cast<FileDragAndDropTarget*>(c);
}

}  // namespace

bool ComponentPeer::onFilesDragMove(const std::vector<std::filesystem::path>& files, float x, float y) {
    const Point<float> p{x, y};
    mouse_.dragFiles = toStrings(files);
    const Safe found(findFileDragTarget(p, mouse_.dragFiles));
    const auto localOf = [&](Component* c) { return c->getLocalPoint(&owner_, p).toType<int>(); };
    const std::weak_ptr<int> alive = alive_;
    if (found != mouse_.dragTarget) {
        if (Component* old = mouse_.dragTarget)
            asFileTarget(old)->fileDragExit(mouse_.dragFiles);
        if (alive.expired())
            return false;
        mouse_.dragTarget = found.getComponent();
        if (found != nullptr) {
            const Point<int> local = localOf(found);
            asFileTarget(found)->fileDragEnter(mouse_.dragFiles, local.x, local.y);
        }
    } else if (found != nullptr) {
        const Point<int> local = localOf(found);
        asFileTarget(found)->fileDragMove(mouse_.dragFiles, local.x, local.y);
    }
    if (alive.expired() || found == nullptr)
        return false;
    const Point<int> local = localOf(found);
    return asFileTarget(found)->acceptsFileDropAt(mouse_.dragFiles, local.x, local.y);
}

void ComponentPeer::onFilesHover(bool entered) {
    if (!entered) {
        Component* old = mouse_.dragTarget;
        mouse_.dragTarget = nullptr;
        if (old != nullptr)
            asFileTarget(old)->fileDragExit(mouse_.dragFiles);
        return;
    }
    Component* found = findFileDragTarget(mouse_.lastPosition, mouse_.dragFiles);
    mouse_.dragTarget = found;
    if (found != nullptr) {
        const Point<float> local = found->getLocalPoint(&owner_, mouse_.lastPosition);
        asFileTarget(found)->fileDragEnter(mouse_.dragFiles, int(local.x), int(local.y));
    }
}

bool ComponentPeer::onFilesDropped(const std::vector<std::filesystem::path>& files, float x, float y) {
    const Point<float> p{x, y};
    mouse_.dragTarget = nullptr;
    const std::vector<String> names = toStrings(files);
    Component* found = findFileDragTarget(p, names);
    if (found == nullptr)
        return false;
    const Point<int> local = found->getLocalPoint(&owner_, p).toType<int>();
    FileDragAndDropTarget* target = asFileTarget(found);
    // Asked before the drop: the drop may change what the answer would be.
    const bool taken = target->acceptsFileDropAt(names, local.x, local.y);
    target->filesDropped(names, local.x, local.y);
    return taken;
}

}  // namespace morvel
