#pragma once
// A group of drawables, owned and drawn in list order (later ones on top), at one opacity.
#include <memory>
#include <vector>

#include "framework/widgets/drawables/Drawable.h"

namespace morvel {

class DrawableComposite final : public Drawable {
public:
    // Takes the drawable and appends it; repaints.
    void addDrawable(std::unique_ptr<Drawable> drawable);

    // The union of the children's boxes through their transforms (those of no area left out).
    Rectangle<float> getDrawableBounds() const override;
    std::unique_ptr<Drawable> createCopy() const override;
    // Below opacity 1 the children are drawn inside one transparency layer.
    void paintContent(Graphics& g) const override;

    std::vector<std::unique_ptr<Drawable>> drawables;
    float opacity = 1.0f;
};

}  // namespace morvel
