#include "framework/widgets/buttons/DrawableButton.h"

#include <algorithm>

#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

namespace {

// Narrower by dx and lower by dy in all (not below 0), about the same centre.
Rectangle<float> shrunkCentred(Rectangle<float> r, float dx, float dy) {
    const float w = std::max(r.width - dx, 0.0f), h = std::max(r.height - dy, 0.0f);
    return {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
}

}  // namespace

DrawableButton::DrawableButton(const String& buttonName, ButtonStyle style) : Button(buttonName), style_(style) {}

DrawableButton::~DrawableButton() = default;

void DrawableButton::setImages(const Drawable* normal, const Drawable* over, const Drawable* down,
                               const Drawable* disabled, const Drawable* normalOn, const Drawable* overOn,
                               const Drawable* downOn, const Drawable* disabledOn) {
    const Drawable* given[] = {normal, over, down, disabled, normalOn, overOn, downOn, disabledOn};
    for (std::size_t i = 0; i < images_.size(); ++i)
        images_[i] = given[i] != nullptr ? given[i]->createCopy() : nullptr;
    repaint();
}

Drawable* DrawableButton::getCurrentImage() const {
    int i = normalSlot;
    if (!isEnabled())
        i = disabledSlot;
    else if (getState() == buttonDown)
        i = downSlot;
    else if (getState() == buttonOver)
        i = overSlot;
    const auto at = [this](int slot) { return images_[std::size_t(slot)].get(); };
    if (!getToggleState())
        return at(i) != nullptr ? at(i) : at(normalSlot);
    for (const int slot : {numSlotsPerState + i, numSlotsPerState + normalSlot, i, int(normalSlot)})
        if (at(slot) != nullptr)
            return at(slot);
    return nullptr;
}

Rectangle<float> DrawableButton::getImageBounds() const {
    Rectangle<float> r = getLocalBounds().toFloat();
    const float h = r.height;
    if (style_ == onButtonFace) {
        r = shrunkCentred(r, 0.4f * h, 0.4f * h);
    } else if (style_ == captionBelow) {
        r.height = std::max(h - std::min(0.25f * h, 16.0f), 0.0f);
    }
    return shrunkCentred(r, 4.0f, 4.0f);
}

void DrawableButton::paintButton(Graphics& g, bool highlighted, bool down) {
    lookAndFeelOf(*this).drawDrawableButton(g, *this, highlighted, down);
}

}  // namespace morvel
