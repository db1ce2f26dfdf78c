#pragma once
// A button that shows pictures: one for each state, off and on, any of them absent.
#include <array>
#include <memory>

#include "framework/widgets/buttons/Button.h"
#include "framework/widgets/drawables/Drawable.h"

namespace morvel {

class DrawableButton : public Button {
public:
    enum ButtonStyle : std::int32_t { fitted = 0, naturalSize = 1, captionBelow = 2, onButtonFace = 3 };

    DrawableButton(const String& buttonName, ButtonStyle style);
    ~DrawableButton() override;

    ButtonStyle getStyle() const { return style_; }
    // Keeps a copy of each picture given (null empties its slot).
    void setImages(const Drawable* normal, const Drawable* over = nullptr, const Drawable* down = nullptr,
                   const Drawable* disabled = nullptr, const Drawable* normalOn = nullptr,
                   const Drawable* overOn = nullptr, const Drawable* downOn = nullptr,
                   const Drawable* disabledOn = nullptr);
    // The picture for the state now, falling back to the normal one (on: the on ones first).
    Drawable* getCurrentImage() const;
    // Where the picture is drawn: inside the face, above the caption, or the whole button;
    // 2 pixels in on each side.
    Rectangle<float> getImageBounds() const;

    void paintButton(Graphics& g, bool highlighted, bool down) override;
    void buttonStateChanged() override { repaint(); }

private:
    enum Slot { normalSlot, overSlot, downSlot, disabledSlot, numSlotsPerState = 4 };

    ButtonStyle style_;
    std::array<std::unique_ptr<Drawable>, 8> images_;
};

}  // namespace morvel
