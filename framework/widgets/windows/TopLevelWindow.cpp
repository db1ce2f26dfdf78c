#include "framework/widgets/windows/TopLevelWindow.h"

#include <algorithm>
#include <vector>

#include "framework/gui/ComponentPeer.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

namespace {

std::vector<TopLevelWindow*>& windows() {
    static std::vector<TopLevelWindow*> list;
    return list;
}

}  // namespace

TopLevelWindow::TopLevelWindow(const String& name, bool addToDesktop) : Component(name) {
    useWidgetsLookAndFeel();
    setOpaque(true);
    windows().push_back(this);
    if (addToDesktop)
        TopLevelWindow::addToDesktop();
}

TopLevelWindow::~TopLevelWindow() {
    std::erase(windows(), this);
}

int TopLevelWindow::getDesktopWindowStyleFlags() const {
    const int flags = ComponentPeer::windowAppearsOnTaskbar | ComponentPeer::windowHasTitleBar |
                      ComponentPeer::windowHasMinimiseButton | ComponentPeer::windowHasCloseButton |
                      ComponentPeer::windowHasDropShadow;
    return transparent_ ? flags | ComponentPeer::windowIsSemiTransparent : flags;
}

void TopLevelWindow::addToDesktop(int styleFlags, void* nativeParent) {
    const SafePointer<> self(this);
    limitSize();
    if (self == nullptr)
        return;
    if (nativeParent == nullptr && transparent_)
        styleFlags |= ComponentPeer::windowIsSemiTransparent;
    Component::addToDesktop(styleFlags, nativeParent);
    if (self == nullptr || nativeParent != nullptr)
        return;
    if (ComponentPeer* peer = getPeer(); peer != nullptr && owner_ != nullptr)
        peer->setOwnerWindow(owner_);
}

void TopLevelWindow::setVisible(bool shouldBeVisible) {
    if (!shouldBeVisible) {
        Component::setVisible(false);
        return;
    }
    const SafePointer<> self(this);
    if (!isOnDesktop() && getParentComponent() == nullptr) {
        addToDesktop();
        if (self == nullptr)
            return;
    }
    Component::setVisible(true);
    if (self != nullptr)
        toFront(true);
}

void TopLevelWindow::setOwnerWindow(Component* owner) {
    owner_ = owner != this ? owner : nullptr;
    if (ComponentPeer* peer = getOwnPeer())
        peer->setOwnerWindow(owner_);
}

void TopLevelWindow::setWindowTransparent(bool shouldBeTransparent) {
    if (shouldBeTransparent == transparent_)
        return;
    transparent_ = shouldBeTransparent;
    setOpaque(!shouldBeTransparent);
    if (ComponentPeer* peer = getOwnPeer())
        peer->setTransparent(shouldBeTransparent);
}

bool TopLevelWindow::limitSize() {
    if (getWidth() <= kMaxSide && getHeight() <= kMaxSide)
        return false;
    setSize(std::min(getWidth(), kMaxSide), std::min(getHeight(), kMaxSide));
    return true;
}

bool TopLevelWindow::isActiveWindow() const {
    const Component* focused = getCurrentlyFocusedComponent();
    return focused != nullptr && (focused == this || isParentOf(focused));
}

int TopLevelWindow::getNumTopLevelWindows() {
    return int(windows().size());
}

TopLevelWindow* TopLevelWindow::getTopLevelWindow(int index) {
    const auto& list = windows();
    return index >= 0 && index < int(list.size()) ? list[std::size_t(index)] : nullptr;
}

TopLevelWindow* TopLevelWindow::getActiveTopLevelWindow() {
    for (TopLevelWindow* window : windows())
        if (window->isActiveWindow())
            return window;
    return nullptr;
}

}  // namespace morvel
