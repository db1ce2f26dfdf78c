#pragma once
// A picture drawn scaled into a rectangle at an opacity; a copy shares its pixels.
#include "framework/graphics/colour/Colour.h"
#include "framework/graphics/image/Image.h"
#include "framework/widgets/drawables/Drawable.h"

namespace morvel {

class DrawableImage final : public Drawable {
public:
    // Stores the picture (shared) and makes bounds its own size; repaints.
    void setImage(const Image& picture);

    Rectangle<float> getDrawableBounds() const override { return bounds; }
    std::unique_ptr<Drawable> createCopy() const override;
    // The whole picture scaled into bounds; then, when the overlay colour is not transparent,
    // that colour through the picture's alpha.
    void paintContent(Graphics& g) const override;

    Image image;
    float opacity = 1.0f;
    Colour overlayColour;  // transparent: none
    Rectangle<float> bounds;
};

}  // namespace morvel
