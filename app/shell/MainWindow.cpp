#include "app/shell/MainWindow.h"

#include <algorithm>

namespace ardel {

morvel::Rectangle<int> defaultMainWindowBounds(const morvel::Displays& displays) {
    const morvel::Displays::Display* primary = displays.getPrimaryDisplay();
    if (primary == nullptr)
        return {0, 0, 1600, 960};
    const morvel::Rectangle<int>& area = primary->userArea;
    const int width = std::max(area.width, MainWindow::kMinWidth + 40) - 40;
    const int height = std::max(area.height, MainWindow::kMinHeight + 40) - 40;
    return {area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width, height};
}

MainWindow::MainWindow(Editor& e)
    : morvel::DocumentWindow(e.title(), morvel::Colour(kBackground), allButtons, true),
      editor(e),
      content_(new MainComponent(e)) {
    content_->persistSession = true;
    setUsingNativeTitleBar(false);
    setResizable(true, false);
    setResizeLimits(kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    setContentOwned(content_, false);
    // Centred here: a top-level component's own centring is left to a native window that does not.
    const morvel::Rectangle<int> fallback = defaultMainWindowBounds(morvel::Desktop::getInstance().getDisplays());
    setSize(fallback.width, fallback.height);
    if (const auto saved = content_->docking().loadSessionLayout(DockingWorkspace::sessionLayoutFile()))
        // The layout reader keeps bounds on a display; the limits still hold on a small one.
        setBounds(saved->x, saved->y, std::clamp(saved->width, kMinWidth, kMaxWidth),
                  std::clamp(saved->height, kMinHeight, kMaxHeight));
    else
        setBounds(fallback);
    editor.onTitleChanged = [this] { setName(editor.title()); };
    setVisible(true);
    content_->grabKeyboardFocus();
}

MainWindow::~MainWindow() {
    editor.onTitleChanged = nullptr;
}

void MainWindow::closeButtonPressed() {
    content_->requestQuit();
}

}  // namespace ardel
