#pragma once
// A button face with a caption; its colours are the text-button ids on itself.
#include "framework/widgets/buttons/Button.h"

namespace morvel {

class TextButton : public Button {
public:
    explicit TextButton(const String& buttonText = {}) : Button(buttonText) {}

    // The height plus the caption's width in the look-and-feel's text-button font.
    int getBestWidthForHeight(int buttonHeight);
    // Keeps the top-left corner.
    void changeWidthToFitText(int buttonHeight);

    void paintButton(Graphics& g, bool highlighted, bool down) override;
    void colourChanged() override { repaint(); }
};

}  // namespace morvel
