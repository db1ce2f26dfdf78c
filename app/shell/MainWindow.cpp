#include "app/shell/MainWindow.h"

#include <algorithm>

#include "framework/gui/ComponentPeer.h"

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
    const morvel::Rectangle<int> fallback = defaultMainWindowBounds(morvel::Desktop::getInstance().getDisplays());
    setSize(fallback.width, fallback.height);
    morvel::Rectangle<int> placed = fallback;
    if (const auto saved = content_->docking().loadSessionLayout(DockingWorkspace::sessionLayoutFile()))
        // The layout reader keeps bounds on a display; the limits still hold on a small one.
        placed = {saved->x, saved->y, std::clamp(saved->width, kMinWidth, kMaxWidth),
                  std::clamp(saved->height, kMinHeight, kMaxHeight)};
    setSize(placed.width, placed.height);
    // A window's place on the screen is its native window's; a top-level component's own
    // centring leaves it where the window was made.
    if (morvel::ComponentPeer* peer = getPeer())
        peer->setScreenPosition(placed.getPosition().toFloat());
    editor.onTitleChanged = [this] {
        setName(editor.title());
        content_->titleChanged();
    };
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
