#include "app/mainwindow/titlebar/TitleMenuBar.h"

#include <algorithm>
#include <optional>

namespace ardel {

using morvel::NativeMenuBar;

TitleMenuBar::TitleMenuBar() : morvel::Component("TitleMenuBar") {
    // The band around the names stays the title bar's, for its drags and double clicks.
    setInterceptsMouseClicks(false, true);
    addAndMakeVisible(names_);
    addChildComponent(compact_);
    compact_.onClick = [this] { showCompactMenu(); };
    // After the names' own view, so their widths are those of the rebuilt bar.
    NativeMenuBar::addView(this);
}

TitleMenuBar::~TitleMenuBar() {
    NativeMenuBar::removeView(this);
}

morvel::Rectangle<int> TitleMenuBar::boundsInBand(int windowWidth, int bandHeight) {
    return {kLeft, 0, std::max(0, windowWidth / 2 - kTabsHalfWidth - kLeft), bandHeight};
}

void TitleMenuBar::resized() {
    // The names lay themselves out from x = 0 whatever the bar's width; it is then cut to them.
    names_.setBounds(getLocalBounds());
    const int count = names_.getNumMenus();
    const int needed = count > 0 ? names_.getNameBounds(count - 1).getRight() : 0;
    const bool fits = needed <= getWidth();
    names_.setBounds(0, 0, std::min(needed, getWidth()), getHeight());
    names_.setVisible(fits);
    compact_.setVisible(!fits);
    compact_.setBounds(0, 0, std::min(kCompactWidth, getWidth()), getHeight());
}

morvel::PopupMenu TitleMenuBar::compactMenu(std::vector<NativeMenuBar::MenuEntry>& leaves) {
    morvel::PopupMenu menu;
    menu.addSubMenu(NativeMenuBar::getApplicationMenuTitle(),
                    morvel::MenuBarComponent::popupMenuOf(NativeMenuBar::getApplicationMenu(), leaves));
    const std::vector<morvel::String> titles = NativeMenuBar::getInstalledMenuTitles();
    for (int i = 0; i < int(titles.size()); ++i)
        menu.addSubMenu(titles[std::size_t(i)],
                        morvel::MenuBarComponent::popupMenuOf(NativeMenuBar::refillTopMenu(i), leaves));
    return menu;
}

void TitleMenuBar::showCompactMenu() {
    if (compactOpen_)
        return;
    leaves_.clear();
    const morvel::PopupMenu menu = compactMenu(leaves_);
    compactOpen_ = true;
    NativeMenuBar::menuWillOpen(-1);
    morvel::PopupMenu::Options options;
    options.targetComponent = &compact_;
    const SafePointer<TitleMenuBar> self(this);
    menu.showMenuAsync(options, [self](int result) {
        NativeMenuBar::menuDidClose(-1);
        TitleMenuBar* bar = self.getComponent();
        if (bar == nullptr)
            return;
        bar->compactOpen_ = false;
        if (result > 0 && result <= int(bar->leaves_.size())) {
            const NativeMenuBar::MenuEntry chosen = bar->leaves_[std::size_t(result - 1)];  // the item may end the bar
            NativeMenuBar::choose(chosen);
        }
    });
}

}  // namespace ardel
