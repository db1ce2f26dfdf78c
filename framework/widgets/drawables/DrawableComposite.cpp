/*
 * Keeps a list of child drawables and treats them as one: bounds, copies and painting each walk
 * the list and combine what the children give. A child's transform is applied here for the bounds,
 * but by the child's own draw for painting.
 */
#include "framework/widgets/drawables/DrawableComposite.h"

#include "framework/graphics/raster/Graphics.h"

namespace morvel {

void DrawableComposite::addDrawable(std::unique_ptr<Drawable> drawable) {
    if (drawable == nullptr)
        return;
    drawables.push_back(std::move(drawable));
    repaint();
}

Rectangle<float> DrawableComposite::getDrawableBounds() const {
    Rectangle<float> all;
    for (const auto& child : drawables) {
        const Rectangle<float> mapped = child->transform.transformRect(child->getDrawableBounds());
        if (mapped.width > 0 && mapped.height > 0)
            all = all.isEmpty() ? mapped : all.getUnion(mapped);
    }
    return all;
}

std::unique_ptr<Drawable> DrawableComposite::createCopy() const {
    auto copy = std::make_unique<DrawableComposite>();
    copy->drawables.reserve(drawables.size());
    for (const auto& child : drawables)
        copy->drawables.push_back(child->createCopy());
    copy->opacity = opacity;
    copy->transform = transform;
    return copy;
}

void DrawableComposite::paintContent(Graphics& g) const {
    // One layer for the group keeps overlapping children from showing through each other, which
    // fading each child separately would do.
    const bool layered = opacity < 1.0f;
    if (layered)
        g.beginTransparencyLayer(opacity);
    for (const auto& child : drawables)
        child->draw(g, 1.0f);
    if (layered)
        g.endTransparencyLayer();
}

}  // namespace morvel
