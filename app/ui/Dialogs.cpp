/*
 * Opens and ends the application's modal windows. launch gives the content away to the dialog and
 * returns; code inside the content ends it later through closeDialog, which climbs the parents to
 * the window, so the content needs no pointer to its dialog.
 */
#include "app/ui/Dialogs.h"

#include "app/base/Language.h"
#include "framework/widgets/windows/AlertWindow.h"
#include "framework/widgets/windows/DialogWindow.h"

namespace ardel {

void launch(std::unique_ptr<morvel::Component> content, const morvel::String& title, morvel::Component* parent) {
    morvel::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = kDialogBackground;
    options.content = std::move(content);
    // Any nested component will do as the parent, since its window is looked up here.
    options.parentComponent = parent != nullptr ? parent->getTopLevelComponent() : nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.resizable = false;
    options.launchAsync();
}

void closeDialog(morvel::Component* inside, int result) {
    // Starts at the component itself and stops at the nearest dialog; a null component ends the
    // loop at once.
    for (morvel::Component* c = inside; c != nullptr; c = c->getParentComponent())
        if (auto* dialog = dynamic_cast<morvel::DialogWindow*>(c)) {
            dialog->exitModalState(result);
            return;
        }
}

void showMessage(morvel::Component* parent, const morvel::String& title, const morvel::String& message) {
    morvel::AlertWindow::showMessageBoxAsync(morvel::AlertWindow::InfoIcon, title, message, tr("OK"), parent);
}

}  // namespace ardel
