// The default look of the remaining pieces: scroll bars, table headers and tree boxes, group
// frames, progress bars with their stripes, window furniture, tooltips and the alert box.
#include <algorithm>
#include <cmath>

#include "framework/widgets/containers/GroupComponent.h"
#include "framework/widgets/containers/TableHeaderComponent.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/lookandfeel/internal/DrawingHelpers.h"
#include "framework/widgets/sliders/ProgressBar.h"
#include "framework/widgets/sliders/ScrollBar.h"
#include "framework/widgets/windows/AlertWindow.h"

namespace morvel {

using namespace drawing;

namespace {

constexpr float kTooltipRadius = 4.0f, kGroupRadius = 5.0f;
constexpr float kAlertRadius = 8.0f, kAlertShadowRadius = 10.0f;
constexpr Colour kAlertShadow{0x60000000};
constexpr Colour kIconLetter{0xff15171b};

// Narrower and lower by 2 * inset (not below 0), about the same centre.
Rectangle<float> shrunkAbout(Rectangle<float> r, float inset) {
    const float w = std::max(r.width - 2.0f * inset, 0.0f), h = std::max(r.height - 2.0f * inset, 0.0f);
    return {r.x + (r.width - w) / 2.0f, r.y + (r.height - h) / 2.0f, w, h};
}

}  // namespace

void LookAndFeel::drawScrollbar(Graphics& g, ScrollBar& bar, Rectangle<int> area, bool isVertical, int thumbStart,
                                int thumbSize, bool highlighted, bool down) {
    const Colour track = bar.findColour(ColourId::scrollBarTrack);
    if (!track.isTransparent()) {
        g.setColour(track);
        g.fillRect(area);
    }
    if (thumbSize < 1)
        return;
    const Rectangle<float> along =
        isVertical ? Rectangle<float>{float(area.x), float(thumbStart), float(area.width), float(thumbSize)}
                   : Rectangle<float>{float(thumbStart), float(area.y), float(thumbSize), float(area.height)};
    const Rectangle<float> thumb = shrunkAbout(along, highlighted || down ? 1.5f : 2.5f);
    g.setColour(bar.findColour(ColourId::scrollBarThumb).withMultipliedAlpha(down ? 1.0f : highlighted ? 0.9f : 0.6f));
    g.fillRoundedRectangle(thumb, std::min(thumb.width, thumb.height) / 2.0f);
}

void LookAndFeel::drawTableHeaderBackground(Graphics& g, TableHeaderComponent& header) {
    const int w = header.getWidth(), h = header.getHeight();
    g.setColour(header.findColour(ColourId::tableHeaderBackground));
    g.fillRect(header.getLocalBounds());
    g.setColour(header.findColour(ColourId::tableHeaderOutline));
    g.fillRect(Rectangle<int>{0, h - 1, w, 1});
}

void LookAndFeel::drawTableHeaderColumn(Graphics& g, TableHeaderComponent& header, const String& name, int, int width,
                                        int height, bool highlighted, bool dragging, int sortDirection) {
    const float w = float(width), h = float(height);
    if (highlighted || dragging) {
        g.setColour(header.findColour(ColourId::tableHeaderHighlight).withMultipliedAlpha(dragging ? 1.0f : 0.7f));
        g.fillRect(Rectangle<float>{0.0f, 0.0f, w, h - 1.0f});
    }
    const Colour text = header.findColour(ColourId::tableHeaderText);
    float textWidth = w - 16.0f;
    if (sortDirection != 0) {
        const float x = w - 12.0f;
        const float base = sortDirection > 0 ? h / 2.0f + 2.0f : h / 2.0f - 2.0f;
        const float apex = sortDirection > 0 ? h / 2.0f - 3.0f : h / 2.0f + 3.0f;
        g.setColour(text);
        fillTriangle(g, {x - 4.0f, base}, {x + 4.0f, base}, {x, apex});
        textWidth = std::max(textWidth - 12.0f, 0.0f);
    }
    g.setColour(text);
    g.setFont(Font(defaultFontHeight_ - 1.0f, Font::bold));
    g.drawText(name.toStringView(), {8.0f, 0.0f, textWidth, h}, Justification::centredLeft, true);
    g.setColour(header.findColour(ColourId::tableHeaderOutline));
    g.fillRect(Rectangle<float>{w - 1.0f, 4.0f, 1.0f, h - 8.0f});
}

void LookAndFeel::drawTreeviewPlusMinusBox(Graphics& g, Rectangle<float> area, Colour background, bool isOpen,
                                           bool highlighted) {
    const float cx = area.x + area.width / 2.0f, cy = area.y + area.height / 2.0f;
    const float e = 0.45f * std::min(area.width, area.height);
    g.setColour(background.contrasting(1.0f).withAlpha(highlighted ? 0.9f : 0.6f));
    if (isOpen)
        fillTriangle(g, {cx - 0.6f * e, cy - 0.35f * e}, {cx + 0.6f * e, cy - 0.35f * e}, {cx, cy + 0.45f * e});
    else
        fillTriangle(g, {cx - 0.35f * e, cy - 0.6f * e}, {cx + 0.45f * e, cy}, {cx - 0.35f * e, cy + 0.6f * e});
}

void LookAndFeel::drawGroupComponentOutline(Graphics& g, int width, int height, const String& text,
                                            Justification justification, GroupComponent& group) {
    const Font font(defaultFontHeight_ - 1.0f, Font::bold);
    const float w = float(width), h = float(height), r = kGroupRadius;
    const float tw = text.isEmpty() ? 0.0f : font.getStringWidth(text.toStringView()) + 8.0f;
    const float fh = font.getHeight(), top = fh / 2.0f;
    const float x0 = justification.testFlags(Justification::horizontallyCentred) ? (w - tw) / 2.0f
                     : justification.testFlags(Justification::right)             ? w - tw - 10.0f
                                                                                 : 10.0f;
    const float left = 0.5f, right = w - 0.5f, bottom = h - 0.5f;
    Path frame;
    frame.startNewSubPath(x0 + 0.5f, top);
    frame.lineTo(left + r, top);
    frame.quadraticTo(left, top, left, top + r);
    frame.lineTo(left, bottom - r);
    frame.quadraticTo(left, bottom, left + r, bottom);
    frame.lineTo(right - r, bottom);
    frame.quadraticTo(right, bottom, right, bottom - r);
    frame.lineTo(right, top + r);
    frame.quadraticTo(right, top, right - r, top);
    frame.lineTo(x0 + 0.5f + tw, top);
    g.setColour(group.findColour(ColourId::groupOutline));
    g.strokePath(frame, plainStroke(1.0f));
    if (text.isEmpty())
        return;
    g.setColour(group.findColour(ColourId::groupText));
    g.setFont(font);
    g.drawText(text.toStringView(), {x0 + 4.0f, 0.0f, tw, fh}, Justification::centredLeft, true);
}

void LookAndFeel::drawProgressBar(Graphics& g, ProgressBar& bar, int width, int height, double progress,
                                  const String& text) {
    const float w = float(width), h = float(height), cr = std::min(h / 2.0f, 4.0f);
    const Rectangle<float> track{0.0f, 0.0f, w, h};
    g.setColour(bar.findColour(ColourId::progressBarBackground));
    g.fillRoundedRectangle(track, cr);
    const Colour fill = bar.findColour(ColourId::progressBarFill);
    if (!ProgressBar::isIndeterminate(progress)) {
        g.setColour(fill);
        g.fillRoundedRectangle({0.0f, 0.0f, float(progress) * w, h}, cr);
    } else {
        g.saveState();
        Path clip;
        clip.addRoundedRectangle(track.x, track.y, track.width, track.height, cr, cr);
        g.reduceClipRegion(clip);
        g.setColour(fill.withMultipliedAlpha(0.5f));
        const float u = 2.0f * h;
        Path stripes;
        for (float x = 2.0f * u * bar.getAnimationPhase() - 2.0f * u; x < w + u; x += 2.0f * u)
            stripes.addQuadrilateral({x, h}, {x + u, h}, {x + 1.5f * u, 0.0f}, {x + 0.5f * u, 0.0f});
        g.fillPath(stripes);
        g.restoreState();
    }
    if (text.isEmpty())
        return;
    g.setColour(Colour(0xffffffff));
    g.setFont(Font(std::min(0.7f * h, 13.0f)));
    g.drawText(text.toStringView(), track, Justification::centred, false);
}

void LookAndFeel::drawCornerResizer(Graphics& g, int width, int height, bool highlighted, bool dragging) {
    const float w = float(width), h = float(height), m = std::min(w, h);
    g.setColour(findColour(ColourId::comboBoxArrow).withMultipliedAlpha(dragging ? 1.0f : highlighted ? 0.8f : 0.45f));
    for (const float k : {0.3f, 0.6f, 0.9f})
        g.drawLine(w - k * m, h - 1.0f, w - 1.0f, h - k * m, 1.2f);
}

void LookAndFeel::drawResizableFrame(Graphics&, int, int, int) {}

void LookAndFeel::drawTooltip(Graphics& g, const String& text, int width, int height) {
    const Rectangle<float> area{0.0f, 0.0f, float(width), float(height)};
    g.setColour(findColour(ColourId::tooltipBackground));
    g.fillRoundedRectangle(area, kTooltipRadius);
    g.setColour(findColour(ColourId::tooltipOutline));
    drawHalfPixelOutline(g, area, kTooltipRadius, 1.0f);
    const Font font(defaultFontHeight_ - 1.0f);
    g.setColour(findColour(ColourId::tooltipText));
    g.setFont(font);
    g.drawMultiLineText(text.toStringView(), 8.0f, font.getAscent() + 4.0f, float(width) - 16.0f, Justification::left);
}

void LookAndFeel::drawAlertBox(Graphics& g, AlertWindow& alert, Rectangle<int> textArea) {
    const Rectangle<float> box = alert.getBoxBounds().toFloat();
    g.setColour(kAlertShadow);
    g.fillRoundedRectangle({box.x - 2.0f, box.y + 2.0f, box.width + 4.0f, box.height + 4.0f}, kAlertShadowRadius);
    g.setColour(alert.findColour(ColourId::alertBackground));
    g.fillRoundedRectangle(box, kAlertRadius);
    g.setColour(alert.findColour(ColourId::alertOutline));
    drawHalfPixelOutline(g, box, kAlertRadius, 1.0f);

    float tx = box.x + 24.0f;
    const AlertWindow::MessageBoxIconType icon = alert.getIconType();
    if (icon != AlertWindow::NoIcon) {
        const Rectangle<float> disc{box.x + 24.0f, box.y + 20.0f, 22.0f, 22.0f};
        g.setColour(Colour(icon == AlertWindow::QuestionIcon  ? 0xff4f8cff
                           : icon == AlertWindow::WarningIcon ? 0xfff5a524
                                                              : 0xff3ccf91));
        g.fillEllipse(disc);
        g.setColour(kIconLetter);
        g.setFont(Font(15.0f, Font::bold));
        g.drawText(icon == AlertWindow::QuestionIcon  ? "?"
                   : icon == AlertWindow::WarningIcon ? "!"
                                                      : "i",
                   disc, Justification::centred, false);
        tx += 32.0f;
    }
    const Colour text = alert.findColour(ColourId::alertText);
    g.setColour(text);
    g.setFont(getAlertWindowTitleFont());
    g.drawText(alert.getTitle().toStringView(), {tx, box.y + 18.0f, box.getRight() - 24.0f - tx, 26.0f},
               Justification::centredLeft, true);
    const Font messageFont = getAlertWindowMessageFont();
    g.setColour(text.withMultipliedAlpha(0.85f));
    g.setFont(messageFont);
    g.drawMultiLineText(alert.getMessage().toStringView(), float(textArea.x),
                        float(textArea.y) + messageFont.getAscent(), float(textArea.width), Justification::left);
}

}  // namespace morvel
