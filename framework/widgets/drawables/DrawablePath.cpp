/*
 * Paints a path's interior and then its outline on top. One test, drawsStroke, decides both
 * whether the outline is painted and whether the bounds make room for it, so the two agree.
 */
#include "framework/widgets/drawables/DrawablePath.h"

#include "framework/graphics/raster/Graphics.h"

namespace morvel {

DrawablePath::DrawablePath() {
    // A new path is filled only, until a stroke with a thickness and a visible fill is set.
    stroke.thickness = 0.0f;
}

bool DrawablePath::drawsStroke() const {
    return stroke.thickness > 0.0f && !strokeFill.isInvisible();
}

Rectangle<float> DrawablePath::getDrawableBounds() const {
    const Rectangle<float> box = path.getBounds();
    if (!drawsStroke())
        return box;
    // A stroke of thickness 4 on a box from 0 to 10 gives a box from -2 to 12.
    const float half = stroke.thickness * 0.5f;
    return {box.x - half, box.y - half, box.width + stroke.thickness, box.height + stroke.thickness};
}

std::unique_ptr<Drawable> DrawablePath::createCopy() const {
    auto copy = std::make_unique<DrawablePath>();
    copy->path = path;
    copy->fill = fill;
    copy->strokeFill = strokeFill;
    copy->stroke = stroke;
    copy->fillEnabled = fillEnabled;
    copy->transform = transform;
    return copy;
}

void DrawablePath::paintContent(Graphics& g) const {
    if (fillEnabled && !fill.isInvisible()) {
        g.setFillType(fill);
        g.fillPath(path);
    }
    if (drawsStroke()) {
        g.setFillType(strokeFill);
        g.strokePath(path, stroke);
    }
}

}  // namespace morvel
