#include "framework/widgets/buttons/TextButton.h"

#include <cmath>

#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

int TextButton::getBestWidthForHeight(int buttonHeight) {
    const Font font = lookAndFeelOf(*this).getTextButtonFont(*this, buttonHeight);
    return buttonHeight + int(std::ceil(font.getStringWidth(getButtonText().toStdString())));
}

void TextButton::changeWidthToFitText(int buttonHeight) {
    setSize(getBestWidthForHeight(buttonHeight), buttonHeight);
}

void TextButton::paintButton(Graphics& g, bool highlighted, bool down) {
    LookAndFeel& lf = lookAndFeelOf(*this);
    const Colour face =
        findColour(getToggleState() ? ColourId::textButtonBackgroundOn : ColourId::textButtonBackground);
    lf.drawButtonBackground(g, *this, face, highlighted, down);
    lf.drawButtonText(g, *this, highlighted, down);
}

}  // namespace morvel
