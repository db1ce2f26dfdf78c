/*
 * Builds the interface fonts and paints the backdrop of a flat button, leaving the Graphics
 * untouched when the button is at rest.
 */
#include "app/ui/Theme.h"

namespace ardel::theme {

morvel::Font font(float size, bool bold) {
    return morvel::Font(size, bold ? morvel::Font::bold : morvel::Font::plain);
}

morvel::Font monoFont(float size) {
    return morvel::Font("Menlo", size, morvel::Font::plain);
}

void drawFlatButton(morvel::Graphics& g, morvel::Rectangle<float> r, bool over, bool down) {
    if (!over && !down)
        return;
    // Pressed wins over hover when both are set.
    g.setColour(morvel::Colour(down ? 0xff3a3a3a : 0xff2e2e2e));
    g.fillRoundedRectangle(r, 3.0f);
}

}  // namespace ardel::theme
