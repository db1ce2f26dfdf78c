/*
 * Holds a text with its font, colour and box, and draws it into that box. The box is not measured
 * from the text: neither setText nor setFont changes it, so the caller has to make it large
 * enough.
 */
#include "framework/widgets/drawables/DrawableText.h"

#include "framework/graphics/raster/Graphics.h"

namespace morvel {

namespace {

constexpr float kDefaultFontHeight = 15.0f;

}  // namespace

DrawableText::DrawableText() : font(kDefaultFontHeight) {}

void DrawableText::setText(std::string newText) {
    text = std::move(newText);
    repaint();
}

void DrawableText::setFont(const Font& newFont) {
    font = newFont;
    repaint();
}

std::unique_ptr<Drawable> DrawableText::createCopy() const {
    auto copy = std::make_unique<DrawableText>();
    copy->text = text;
    copy->font = font;
    copy->colour = colour;
    copy->justification = justification;
    // The box is copied as it stands, since nothing could work it out again from the text.
    copy->bounds = bounds;
    copy->transform = transform;
    return copy;
}

void DrawableText::paintContent(Graphics& g) const {
    g.setColour(colour);
    g.setFont(font);
    g.drawText(text, bounds, justification, false);
}

}  // namespace morvel
