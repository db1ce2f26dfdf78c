#pragma once
// The menu bar inside the title band (X11 has no global menu): the application menu and the
// installed model's names in a row, between the product name and the workspace tabs; when they
// do not fit there, one "≡" button opens every menu as a sub-menu of one popup.
#include <vector>

#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/buttons/TextButton.h"
#include "framework/widgets/menus/MenuBarComponent.h"

namespace ardel {

class TitleMenuBar : public morvel::Component, private morvel::NativeMenuBar::View {
public:
    static constexpr int kLeft = 98;            // where the product name ends
    static constexpr int kTabsHalfWidth = 160;  // the workspace tabs start at W/2 minus this
    static constexpr int kCompactWidth = 34;    // the "≡" button's width
    static constexpr const char* kCompactText = "\u2261";
    static constexpr morvel::Colour kBandColour{0xff161616};  // the title band's own fill

    TitleMenuBar();
    ~TitleMenuBar() override;

    // The band's part between the product name and the workspace tabs of a window W wide.
    static morvel::Rectangle<int> boundsInBand(int windowWidth, int bandHeight);

    bool isCompact() const { return compact_.isVisible(); }
    // The bar's names, on the band's colour rather than the menus'.
    class Names : public morvel::MenuBarComponent {
    public:
        void paint(morvel::Graphics& g) override { g.fillAll(kBandColour); }
    };

    morvel::MenuBarComponent& names() { return names_; }
    morvel::TextButton& compactButton() { return compact_; }
    // The "≡" popup: one sub-menu per bar name, refilled now; its leaves in `leaves`.
    static morvel::PopupMenu compactMenu(std::vector<morvel::NativeMenuBar::MenuEntry>& leaves);
    void showCompactMenu();

    void resized() override;

private:
    void menuBarRebuilt() override { resized(); }

    Names names_;
    morvel::TextButton compact_{kCompactText};
    std::vector<morvel::NativeMenuBar::MenuEntry> leaves_;
    bool compactOpen_ = false;
};

}  // namespace ardel
