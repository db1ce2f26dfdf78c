/*
 * Turns a release inside into onClick, when one is set, and paints the button from its fields.
 * Hover is not stored: entering and leaving ask for a repaint, and paint queries the mouse. The
 * label and primary are plain fields, so changing them on a visible button needs a repaint by the
 * owner.
 */
#include "app/ui/FlatButton.h"

#include <algorithm>

#include "app/ui/Theme.h"
#include "app/ui/internal/ReleasedInside.h"

namespace ardel {

FlatButton::FlatButton(const morvel::String& text) : label(text) {}

void FlatButton::mouseUp(const morvel::MouseEvent& e) {
    if (detail::releasedInside(*this, e) && onClick)
        onClick();
}

void FlatButton::paint(morvel::Graphics& g) {
    const morvel::Rectangle<float> face{0.5f, 0.5f, std::max(float(getWidth()) - 1.0f, 0.0f),
                                        std::max(float(getHeight()) - 1.0f, 0.0f)};
    const bool over = isMouseOver();
    const morvel::Colour fill = primary ? (over ? theme::accent.brighter(0.2f) : morvel::Colour(0xff2d8ceb))
                                        : morvel::Colour(over ? 0xff383838 : 0xff2b2b2b);
    g.setColour(fill);
    g.fillRoundedRectangle(face, 4.0f);
    g.setColour(morvel::Colour(primary ? 0xffffffff : 0xffc8c8c8));
    g.setFont(theme::font(12.0f, primary));
    g.drawText(label.toStringView(), face, morvel::Justification::centred, true);
}

}  // namespace ardel
