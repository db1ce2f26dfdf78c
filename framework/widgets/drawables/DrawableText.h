#pragma once
// One line of text in a box, placed by a justification, never cut with "...".
#include <string>

#include "framework/graphics/colour/Colour.h"
#include "framework/graphics/fonts/Font.h"
#include "framework/graphics/geometry/Justification.h"
#include "framework/widgets/drawables/Drawable.h"

namespace morvel {

class DrawableText final : public Drawable {
public:
    DrawableText();

    // Store the value and repaint.
    void setText(std::string newText);
    void setFont(const Font& newFont);

    Rectangle<float> getDrawableBounds() const override { return bounds; }
    std::unique_ptr<Drawable> createCopy() const override;
    void paintContent(Graphics& g) const override;

    std::string text;  // UTF-8
    Font font;
    Colour colour{0xff000000};
    Justification justification{Justification::centredLeft};
    Rectangle<float> bounds{0, 0, 100, 20};
};

}  // namespace morvel
