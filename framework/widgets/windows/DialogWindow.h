#pragma once
// A document window with only a close button that closes by leaving its modal state (result
// 0), on Escape when asked; shown to the window manager as a dialog. LaunchOptions opens one
// with its content, modal, in one call: the dialog owns itself, runs the callback with its
// result once it leaves its modal state, and is then deleted.
#include <functional>
#include <memory>

#include "framework/widgets/windows/DocumentWindow.h"

namespace morvel {

class DialogWindow : public DocumentWindow {
public:
    // A dialog smaller than this with content of no size takes it.
    static constexpr int kMinimumWidth = 100, kMinimumHeight = 60;

    struct LaunchOptions {
        String dialogTitle;
        Colour dialogBackgroundColour{0xff2a2c33};
        std::unique_ptr<Component> content;  // taken by launchAsync
        // The dialog is centred over this component's window and stays above it; without one it
        // is centred in the primary display's usable area.
        Component* parentComponent = nullptr;
        bool escapeKeyTriggersCloseButton = true;
        bool resizable = false;
        std::function<void(int)> modalCallback;

        // The dialog, shown and modal; the caller does not own it.
        DialogWindow* launchAsync();
    };

    DialogWindow(const String& title, Colour backgroundColour, bool escapeKeyTriggersCloseButton,
                 bool addToDesktop = true);

    bool escapeKeyTriggersCloseButton() const { return escapeKeyTriggersCloseButton_; }
    // Escape, whatever the modifiers, closes the dialog when asked; no other key is used.
    bool keyPressed(const KeyPress& key) override;
    void closeButtonPressed() override { exitModalState(0); }
    WindowKind getDesktopWindowKind() const override;

private:
    // Centres the window (on the desktop) over the area; nothing for an empty one.
    void centreOver(const Rectangle<int>& area);

    bool escapeKeyTriggersCloseButton_;
};

}  // namespace morvel
