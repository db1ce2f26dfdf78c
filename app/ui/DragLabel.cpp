/*
 * Draws a drag label into a new image whose width follows from the measured text. The swatch width
 * is chosen first, because the image width and the text position both depend on it.
 */
#include "app/ui/DragLabel.h"

#include <algorithm>
#include <cmath>

#include "app/ui/Theme.h"
#include "framework/graphics/raster/Graphics.h"

namespace ardel {

morvel::Image dragLabelImage(const morvel::String& label, morvel::Colour colour, const morvel::String& badge) {
    const morvel::Font font = theme::font(12.0f);
    const bool badged = badge.isNotEmpty();
    const float swatchWidth = badged ? 20.0f : 10.0f;
    const float labelWidth = std::min(font.getStringWidth(label.toStringView()), kDragLabelMaxTextWidth);
    // Swatch, left margin, gap, text and right margin: a text of 100 pixels gives 10 + 10 + 8 +
    // 100 + 12 = 140 without a badge and 150 with one.
    const int width = int(std::ceil(swatchWidth + 10.0f + 8.0f + labelWidth + 12.0f));
    morvel::Image image(morvel::Image::ARGB, width, kDragLabelHeight, true);
    morvel::Graphics g(image);

    const morvel::Rectangle<float> face{0.5f, 0.5f, float(width) - 1.0f, float(kDragLabelHeight) - 1.0f};
    g.setColour(morvel::Colour(0xe6262a33));
    g.fillRoundedRectangle(face, 6.0f);
    g.setColour(morvel::Colour(0x50ffffff));
    g.drawRoundedRectangle(face, 6.0f, 1.0f);

    // Both heights are centred in the 26 pixels: 6 + 14 + 6 with a badge, 8 + 10 + 8 without.
    const morvel::Rectangle<float> swatch = badged ? morvel::Rectangle<float>{10.0f, 6.0f, swatchWidth, 14.0f}
                                                   : morvel::Rectangle<float>{10.0f, 8.0f, swatchWidth, 10.0f};
    g.setColour(colour);
    g.fillRoundedRectangle(swatch, 3.0f);
    if (badged) {
        g.setColour(morvel::Colour(0xff101010));
        g.setFont(morvel::Font(9.0f, morvel::Font::bold | morvel::Font::italic));
        g.drawText(badge.toStringView(), swatch, morvel::Justification::centred, false);
    }
    g.setColour(morvel::Colour(0xffeeeeee));
    g.setFont(font);
    // The text box is 4 pixels wider than the capped text, taken from the right margin of 12.
    g.drawText(label.toStringView(), {swatchWidth + 18.0f, 0.0f, labelWidth + 4.0f, float(kDragLabelHeight)},
               morvel::Justification::centredLeft, true);
    return image;
}

}  // namespace ardel
