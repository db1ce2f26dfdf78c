#pragma once
// A tick box (or a radio disc in a radio group) with a caption; clicking toggles it.
#include "framework/widgets/buttons/Button.h"

namespace morvel {

class ToggleButton : public Button {
public:
    explicit ToggleButton(const String& buttonText = {});

    // Keeps the top-left corner and the height h: the caption's width in the default font + h + 8.
    void changeWidthToFitText();

    void paintButton(Graphics& g, bool highlighted, bool down) override;
    void colourChanged() override { repaint(); }
};

}  // namespace morvel
