#include "framework/widgets/windows/DocumentWindow.h"

#include "framework/gui/ComponentPeer.h"

namespace morvel {

namespace {

constexpr int kButtonBits = ComponentPeer::windowHasMinimiseButton | ComponentPeer::windowHasMaximiseButton |
                            ComponentPeer::windowHasCloseButton;

}  // namespace

DocumentWindow::DocumentWindow(const String& title, Colour backgroundColour, int requiredButtons, bool addToDesktop)
    : ResizableWindow(title, backgroundColour, false), requiredButtons_(requiredButtons) {
    if (addToDesktop)
        TopLevelWindow::addToDesktop();
}

int DocumentWindow::getDesktopWindowStyleFlags() const {
    int flags = (ResizableWindow::getDesktopWindowStyleFlags() & ~kButtonBits) | ((requiredButtons_ & 7) << 5);
    if (!useNativeTitleBar_)
        flags &= ~ComponentPeer::windowHasTitleBar;
    return flags;
}

void DocumentWindow::setUsingNativeTitleBar(bool shouldUseNativeTitleBar) {
    if (shouldUseNativeTitleBar == useNativeTitleBar_)
        return;
    useNativeTitleBar_ = shouldUseNativeTitleBar;
    if (ComponentPeer* peer = getOwnPeer())
        addToDesktop((peer->getStyleFlags() & ComponentPeer::windowHasNoNativeView) | getDesktopWindowStyleFlags());
}

void DocumentWindow::setMinimised(bool shouldMinimise) {
    if (ComponentPeer* peer = getOwnPeer())
        peer->setMinimised(shouldMinimise);
}

bool DocumentWindow::isMinimised() const {
    const ComponentPeer* peer = getOwnPeer();
    return peer != nullptr && peer->isMinimised();
}

void DocumentWindow::setFullScreen(bool shouldBeFullScreen) {
    if (ComponentPeer* peer = getOwnPeer())
        peer->setFullScreen(shouldBeFullScreen);
}

bool DocumentWindow::isFullScreen() const {
    const ComponentPeer* peer = getOwnPeer();
    return peer != nullptr && peer->isFullScreen();
}

}  // namespace morvel
