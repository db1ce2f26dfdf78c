/*
 * Gets a drawable's content onto the screen in three ways, all ending in the derived class's
 * paintContent: at a transform, fitted into a rectangle, or as a component. drawWithin works out a
 * scale and a shift and hands them to draw, which does the state saving and the layering. paint
 * instead relies on the origin offset stored by setBoundsToFitContent, so that call has to be
 * repeated after the content or the transform changes.
 */
#include "framework/widgets/drawables/Drawable.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

Drawable::Drawable() {
    useWidgetsLookAndFeel();
    setInterceptsMouseClicks(false, false);
}

void Drawable::draw(Graphics& g, float opacity, const AffineTransform& extraTransform) const {
    g.saveState();
    g.addTransform(transform.andThen(extraTransform));
    const bool layered = opacity < 1.0f;
    if (layered)
        g.beginTransparencyLayer(opacity);
    paintContent(g);
    // The layer must end before the state that was saved ahead of it is restored.
    if (layered)
        g.endTransparencyLayer();
    g.restoreState();
}

void Drawable::drawWithin(Graphics& g, Rectangle<float> destination, Justification justification, float opacity) const {
    const Rectangle<float> b = transform.transformRect(getDrawableBounds());
    if (b.width <= 0 || b.height <= 0 || destination.width <= 0 || destination.height <= 0)
        return;
    const float s = std::min(destination.width / b.width, destination.height / b.height);
    const float x = destination.x + justification.horizontalOffset(destination.width, b.width * s);
    const float y = destination.y + justification.verticalOffset(destination.height, b.height * s);
    // The box's own corner is scaled as well, so it is subtracted: at scale 2 a box at (10, 20)
    // would otherwise land 20 right and 40 below.
    draw(g, opacity, AffineTransform::scale(s).translated(x - b.x * s, y - b.y * s));
}

void Drawable::setBoundsToFitContent() {
    const Rectangle<float> r = transform.transformRect(getDrawableBounds());
    const Rectangle<int> area = r.getSmallestIntegerContainer();
    // A box starting at x = -2.5 gives an area from -3 and an offset of 3, so the content starts
    // at 0.5 inside the component.
    originOffset = {-float(area.x), -float(area.y)};
    setBounds(area);
}

void Drawable::paint(Graphics& g) {
    g.saveState();
    g.addTransform(transform.translated(originOffset.x, originOffset.y));
    paintContent(g);
    g.restoreState();
}

}  // namespace morvel
