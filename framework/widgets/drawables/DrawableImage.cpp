/*
 * Draws a picture stretched onto a rectangle and can lay a colour over it in the picture's shape.
 * setImage resets that rectangle to the picture's size, so different bounds have to be set after
 * it.
 */
#include "framework/widgets/drawables/DrawableImage.h"

#include "framework/graphics/raster/Graphics.h"

namespace morvel {

void DrawableImage::setImage(const Image& picture) {
    image = picture;
    bounds = {0, 0, float(image.getWidth()), float(image.getHeight())};
    repaint();
}

std::unique_ptr<Drawable> DrawableImage::createCopy() const {
    auto copy = std::make_unique<DrawableImage>();
    copy->image = image;
    copy->opacity = opacity;
    copy->overlayColour = overlayColour;
    copy->bounds = bounds;
    copy->transform = transform;
    return copy;
}

void DrawableImage::paintContent(Graphics& g) const {
    if (image.isNull())
        return;
    g.setOpacity(opacity);
    const Rectangle<int> source = image.getBounds();
    g.drawImage(image, bounds, source);
    // The two scales are independent: a 100 by 50 picture in bounds of 200 by 200 is scaled by 2
    // across and 4 down.
    if (overlayColour.getAlpha() != 0 && bounds.width > 0 && bounds.height > 0) {
        // The same placement as drawImage's: the source rectangle onto bounds.
        const AffineTransform placed =
            AffineTransform::scale(bounds.width / float(source.width), bounds.height / float(source.height))
                .translated(bounds.x, bounds.y);
        g.setColour(overlayColour);
        g.drawImageTransformed(image, placed, true);
    }
    g.setOpacity(1.0f);
}

}  // namespace morvel
