#pragma once
// A resizable window with title-bar buttons (bits 1 minimise, 2 maximise, 4 close) and a
// native title bar, or none when the content draws its own; it minimises and goes full screen
// through its native window, and the native close button calls closeButtonPressed.
#include "framework/widgets/windows/ResizableWindow.h"

namespace morvel {

class DocumentWindow : public ResizableWindow {
public:
    enum TitleBarButtons : int { minimiseButton = 1, maximiseButton = 2, closeButton = 4, allButtons = 7 };

    DocumentWindow(const String& title, Colour backgroundColour, int requiredButtons, bool addToDesktop = true);

    int getRequiredButtons() const { return requiredButtons_; }
    bool isUsingNativeTitleBar() const { return useNativeTitleBar_; }
    // A change re-creates the native window (keeping its no-native-view bit).
    void setUsingNativeTitleBar(bool shouldUseNativeTitleBar);

    // The native window's; nothing (false) without one.
    void setMinimised(bool shouldMinimise);
    bool isMinimised() const;
    void setFullScreen(bool shouldBeFullScreen);
    bool isFullScreen() const;

    // What the close button does; nothing here.
    virtual void closeButtonPressed() {}

    void setName(const String& newName) override { Component::setName(newName); }
    void userTriedToCloseWindow() override { closeButtonPressed(); }
    int getDesktopWindowStyleFlags() const override;

private:
    int requiredButtons_;
    bool useNativeTitleBar_ = true;
};

}  // namespace morvel
