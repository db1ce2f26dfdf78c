#include "framework/widgets/buttons/ToggleButton.h"

#include <cmath>

#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

ToggleButton::ToggleButton(const String& buttonText) : Button(buttonText) {
    setClickingTogglesState(true);
}

void ToggleButton::changeWidthToFitText() {
    const Font font = lookAndFeelOf(*this).getDefaultFont();
    const int textWidth = int(std::ceil(font.getStringWidth(getButtonText().toStdString())));
    setSize(textWidth + getHeight() + 8, getHeight());
}

void ToggleButton::paintButton(Graphics& g, bool highlighted, bool down) {
    lookAndFeelOf(*this).drawToggleButton(g, *this, highlighted, down);
}

}  // namespace morvel
