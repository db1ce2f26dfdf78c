#include "framework/widgets/windows/DialogWindow.h"

#include <algorithm>

#include "framework/gui/ComponentPeer.h"
#include "framework/gui/Desktop.h"
#include "framework/gui/KeyPress.h"
#include "framework/gui/NativeView.h"

namespace morvel {

DialogWindow::DialogWindow(const String& title, Colour backgroundColour, bool escapeKeyTriggersCloseButton,
                           bool addToDesktop)
    : DocumentWindow(title, backgroundColour, closeButton, false),
      escapeKeyTriggersCloseButton_(escapeKeyTriggersCloseButton) {
    if (addToDesktop)
        TopLevelWindow::addToDesktop();
}

WindowKind DialogWindow::getDesktopWindowKind() const {
    return WindowKind::dialog;
}

bool DialogWindow::keyPressed(const KeyPress& key) {
    if (!escapeKeyTriggersCloseButton_ || key.getKeyCode() != KeyPress::escapeKey)
        return false;
    closeButtonPressed();
    return true;
}

void DialogWindow::centreOver(const Rectangle<int>& area) {
    ComponentPeer* peer = getOwnPeer();
    if (peer == nullptr || area.isEmpty())
        return;
    peer->setScreenPosition(
        {float(area.x + (area.width - getWidth()) / 2), float(area.y + (area.height - getHeight()) / 2)});
}

DialogWindow* DialogWindow::LaunchOptions::launchAsync() {
    auto* dialog = new DialogWindow(dialogTitle, dialogBackgroundColour, escapeKeyTriggersCloseButton, false);
    const SafePointer<DialogWindow> safe(dialog);
    if (std::unique_ptr<Component> taken = std::move(content)) {
        dialog->setSize(std::max(taken->getWidth(), kMinimumWidth), std::max(taken->getHeight(), kMinimumHeight));
        dialog->setContentOwned(taken.release(), true);
    }
    dialog->setResizable(resizable, false);

    Component* parentWindow = parentComponent != nullptr ? parentComponent->getTopLevelComponent() : nullptr;
    if (parentWindow != nullptr && !parentWindow->isOnDesktop())
        parentWindow = nullptr;
    dialog->setOwnerWindow(parentWindow);
    dialog->addToDesktop();
    if (safe == nullptr)
        return nullptr;
    if (parentWindow != nullptr) {
        dialog->centreOver(parentWindow->getScreenBounds());
    } else {
        const Displays displays = Desktop::getInstance().getDisplays();
        if (const Displays::Display* primary = displays.getPrimaryDisplay())
            dialog->centreOver(primary->userArea);
    }
    dialog->setVisible(true);
    if (safe == nullptr)
        return nullptr;
    dialog->enterModalState(true, modalCallback, true);
    return safe;
}

}  // namespace morvel
