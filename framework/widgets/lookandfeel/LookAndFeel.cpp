#include "framework/widgets/lookandfeel/LookAndFeel.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/text/GlyphArrangement.h"
#include "framework/gui/Component.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/DefaultTheme.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/menus/PopupMenuWindow.h"
#include "framework/widgets/text/Label.h"
#include "framework/widgets/windows/ResizableWindow.h"

namespace morvel {

namespace {

// Tooltips: the text's font height below the default, wrapped at this width.
constexpr float kTooltipWrapWidth = 380.0f;

}  // namespace

void useWidgetsLookAndFeel() {
    static const bool installed = [] {
        LookAndFeelBase::setBuiltInDefaultMaker([]() -> LookAndFeelBase& { return LookAndFeel::getBuiltIn(); });
        return true;
    }();
    (void)installed;
}

LookAndFeel::LookAndFeel() {
    useWidgetsLookAndFeel();
    DefaultTheme::apply(*this);
}

LookAndFeel::~LookAndFeel() = default;

LookAndFeel& LookAndFeel::getBuiltIn() {
    static LookAndFeel instance;
    return instance;
}

LookAndFeel& LookAndFeel::getDefaultLookAndFeel() {
    useWidgetsLookAndFeel();
    auto* registered = dynamic_cast<LookAndFeel*>(&LookAndFeelBase::getDefaultLookAndFeel());
    return registered != nullptr ? *registered : getBuiltIn();
}

LookAndFeel& lookAndFeelOf(const Component& component) {
    useWidgetsLookAndFeel();
    auto* own = dynamic_cast<LookAndFeel*>(&component.getLookAndFeel());
    return own != nullptr ? *own : LookAndFeel::getBuiltIn();
}

std::optional<Colour> LookAndFeel::lookUpColour(int colourId) const {
    const auto it = colours_.find(colourId);
    return it != colours_.end() ? std::optional<Colour>(it->second) : std::nullopt;
}

std::optional<Colour> LookAndFeel::getWindowBackgroundColour(const Component& window) const {
    if (dynamic_cast<const PopupMenuWindow*>(&window) != nullptr)
        return window.findColour(ColourId::popupMenuBackground);
    if (dynamic_cast<const ResizableWindow*>(&window) == nullptr)
        return std::nullopt;
    return window.findColour(ComponentPeer::kWindowBackgroundColourId);
}

// ---- Fonts and metrics ----

Font LookAndFeel::getDefaultFont() const {
    return Font(defaultFontHeight_);
}

Font LookAndFeel::getTextButtonFont(TextButton&, int buttonHeight) {
    return Font(std::min(float(buttonHeight) * 0.6f, 15.0f));
}

Font LookAndFeel::getSliderTextBoxFont(Slider&) {
    return getDefaultFont();
}

Font LookAndFeel::getLabelFont(Label& label) {
    const float height = float(label.getHeight());
    if (height < 1.0f)
        return Font(defaultFontHeight_);
    return Font(std::min(std::max(height * 0.7f, 9.0f), defaultFontHeight_ + 0.5f));
}

Font LookAndFeel::getComboBoxFont(ComboBox& box) {
    return Font(std::min(float(box.getHeight()) * 0.62f, defaultFontHeight_ + 0.5f));
}

Font LookAndFeel::getPopupMenuFont() {
    return Font(defaultFontHeight_);
}

void LookAndFeel::getIdealPopupMenuItemSize(const String& text, bool isSeparator, int standardHeight, int& width,
                                            int& height) {
    if (isSeparator) {
        width = 50;
        height = 9;
        return;
    }
    width = int(std::ceil(getPopupMenuFont().getStringWidth(text.toStdString()))) + 52;
    height = standardHeight >= 1 ? standardHeight : 24;
}

int LookAndFeel::getDefaultScrollbarWidth() {
    return 10;
}

Rectangle<int> LookAndFeel::getTooltipBounds(const String& text, Point<int> screenPos, Rectangle<int> parentArea) {
    const Font font(defaultFontHeight_ - 1.0f);
    GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, text.toStdString(), 0.0f, 0.0f, kTooltipWrapWidth, Justification::left);
    const Rectangle<float> box = glyphs.getBoundingBox(0, GlyphArrangement::kToEnd, true);
    const int tw = int(std::ceil(box.width));
    const int th = int(std::ceil(std::max(box.height, font.getHeight())));
    int y = screenPos.y;
    if (screenPos.y + th + 10 > parentArea.getBottom())
        y = screenPos.y - th - 34;
    y = std::max(y, parentArea.y);
    int x = screenPos.x;
    if (screenPos.x + tw + 18 > parentArea.getRight())
        x = parentArea.getRight() - tw - 20;
    x = std::max(x, parentArea.x);
    return {x, y, tw + 18, th + 10};
}

Font LookAndFeel::getAlertWindowTitleFont() {
    return Font(17.0f, Font::bold);
}

Font LookAndFeel::getAlertWindowMessageFont() {
    return Font(14.0f);
}

int LookAndFeel::getAlertWindowButtonHeight() {
    return 28;
}

}  // namespace morvel
