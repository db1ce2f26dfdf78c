#pragma once
// The interactive mode's main window: a document window whose whole inside is the main
// component, which draws its own title bar and menus. Its close request asks the content to
// quit, which asks about unsaved work before the message loop stops.
#include "app/mainwindow/window/MainComponent.h"
#include "framework/gui/Desktop.h"
#include "framework/widgets/windows/DocumentWindow.h"

namespace ardel {

class MainWindow : public morvel::DocumentWindow {
public:
    static constexpr std::uint32_t kBackground = 0xff0f0f0f;
    static constexpr int kMinWidth = 1000, kMinHeight = 640, kMaxWidth = 10000, kMaxHeight = 8000;

    // Builds the window over the editor, sized from the primary display (or the saved session
    // layout's bounds), shows it and gives the content the keyboard focus.
    explicit MainWindow(Editor& editor);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    MainComponent& content() const { return *content_; }
    void closeButtonPressed() override;

    Editor& editor;

private:
    MainComponent* content_;
};

// The window's bounds without saved ones: the primary display's usable area less 40 on each
// axis (never below the minimum), centred on that area; 1600 x 960 at 0, 0 without any display.
morvel::Rectangle<int> defaultMainWindowBounds(const morvel::Displays& displays);

}  // namespace ardel
