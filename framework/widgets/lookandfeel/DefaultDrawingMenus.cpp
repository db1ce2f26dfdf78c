// The default look of the combo box and the popup menus: the box with its chevron, the menu's
// rounded panel, items with ticks, shortcuts and sub-menu arrows, headers and scroll arrows.
#include <algorithm>

#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/lookandfeel/internal/DrawingHelpers.h"
#include "framework/widgets/menus/ComboBox.h"

namespace morvel {

using namespace drawing;

namespace {

constexpr float kBoxRadius = 4.0f, kMenuRadius = 5.0f, kItemRadius = 4.0f;

}  // namespace

void LookAndFeel::drawComboBox(Graphics& g, int width, int height, bool down, Rectangle<int> arrowArea, ComboBox& box) {
    const Rectangle<float> area{0.0f, 0.0f, float(width), float(height)};
    const bool enabled = box.isEnabled();
    Colour body = box.findColour(ColourId::comboBoxBackground);
    if (box.isMouseOver(true) && enabled)
        body = body.brighter(0.08f);
    g.setColour(body.withMultipliedAlpha(enabledAlpha(box)));
    g.fillRoundedRectangle(area, kBoxRadius);

    const bool focused = down || box.hasKeyboardFocus(true);
    g.setColour(box.findColour(focused ? ColourId::comboBoxFocusOutline : ColourId::comboBoxOutline));
    drawHalfPixelOutline(g, area, kBoxRadius, focused ? 1.5f : 1.0f);

    const float d = std::min(float(height) * 0.18f, 4.5f);
    const float cx = float(arrowArea.x + arrowArea.width / 2 - 2), cy = float(arrowArea.y + arrowArea.height / 2);
    g.setColour(box.findColour(ColourId::comboBoxArrow).withMultipliedAlpha(enabled ? 1.0f : 0.4f));
    strokePolyline(g, {{cx - d, cy - 0.45f * d}, {cx, cy + 0.55f * d}, {cx + d, cy - 0.45f * d}}, roundedStroke(1.6f));
}

void LookAndFeel::drawPopupMenuBackground(Graphics& g, int width, int height) {
    const Rectangle<float> area{0.0f, 0.0f, float(width), float(height)};
    g.setColour(findColour(ColourId::popupMenuBackground));
    g.fillRoundedRectangle(area, kMenuRadius);
    g.setColour(findColour(ColourId::comboBoxOutline));
    drawHalfPixelOutline(g, area, kMenuRadius, 1.0f);
}

void LookAndFeel::drawPopupMenuItem(Graphics& g, Rectangle<int> area, bool isSeparator, bool isActive,
                                    bool isHighlighted, bool isTicked, bool hasSubMenu, const String& text,
                                    const String& shortcutText, Colour textColour) {
    if (isSeparator) {
        g.setColour(findColour(ColourId::comboBoxOutline));
        g.fillRect(
            Rectangle<float>{float(area.x + 8), float(area.y + area.height / 2) - 0.5f, float(area.width - 16), 1.0f});
        return;
    }
    const float rw = float(std::max(area.width - 8, 0)), rh = float(std::max(area.height - 2, 0));
    const Rectangle<float> r{float(area.x) + (float(area.width) - rw) / 2.0f,
                             float(area.y) + (float(area.height) - rh) / 2.0f, rw, rh};
    Colour colour = textColour.getAlpha() != 0 ? textColour : findColour(ColourId::popupMenuText);
    if (isActive && isHighlighted) {
        g.setColour(findColour(ColourId::popupMenuHighlight));
        g.fillRoundedRectangle(r, kItemRadius);
        colour = findColour(ColourId::popupMenuHighlightText);
    }
    if (!isActive)
        colour = colour.withMultipliedAlpha(0.4f);
    const Font font = getPopupMenuFont();
    g.setFont(font);

    const float cy = r.y + r.height / 2.0f;
    g.setColour(colour);
    if (isTicked)
        strokePolyline(g, {{r.x + 7.0f, cy}, {r.x + 10.5f, cy + 3.5f}, {r.x + 17.0f, cy - 4.0f}}, roundedStroke(1.8f));

    const float columnX = r.x + 24.0f;
    float columnWidth = std::max(std::max(r.getRight() - columnX, 0.0f) - (hasSubMenu ? 20.0f : 8.0f), 0.0f);
    if (!shortcutText.isEmpty()) {
        g.setColour(colour.withMultipliedAlpha(0.6f));
        g.drawText(shortcutText.toStringView(), {columnX, r.y, columnWidth, r.height}, Justification::centredRight,
                   true);
        columnWidth = std::max(columnWidth - (font.getStringWidth(shortcutText.toStringView()) + 12.0f), 0.0f);
        g.setColour(colour);
    }
    g.drawText(text.toStringView(), {columnX, r.y, columnWidth, r.height}, Justification::centredLeft, true);

    if (hasSubMenu) {
        const float ax = r.getRight() - 12.0f;
        strokePolyline(g, {{ax - 2.5f, cy - 4.5f}, {ax + 2.0f, cy}, {ax - 2.5f, cy + 4.5f}}, roundedStroke(1.5f));
    }
}

void LookAndFeel::drawPopupMenuSectionHeader(Graphics& g, Rectangle<int> area, const String& name) {
    g.setColour(findColour(ColourId::popupMenuHeaderText));
    g.setFont(Font(defaultFontHeight_ - 2.0f, Font::bold));
    g.drawText(name.toStringView(),
               {float(area.x + 12), float(area.y + 4), float(std::max(area.width - 12, 0)),
                float(std::max(area.height - 4, 0))},
               Justification::centredLeft, true);
}

void LookAndFeel::drawPopupMenuUpDownArrow(Graphics& g, int width, int height, bool isScrollUpArrow) {
    const float cx = float(width) / 2.0f, cy = float(height) / 2.0f;
    const float base = isScrollUpArrow ? cy + 2.5f : cy - 2.5f, apex = isScrollUpArrow ? cy - 2.5f : cy + 2.5f;
    g.setColour(findColour(ColourId::popupMenuText).withMultipliedAlpha(0.6f));
    fillTriangle(g, {cx - 5.0f, base}, {cx + 5.0f, base}, {cx, apex});
}

}  // namespace morvel
