#pragma once
// An outline filled and stroked, each through its own fill type.
#include "framework/graphics/paths/Path.h"
#include "framework/graphics/paths/PathStroke.h"
#include "framework/graphics/raster/FillType.h"
#include "framework/widgets/drawables/Drawable.h"

namespace morvel {

class DrawablePath final : public Drawable {
public:
    DrawablePath();

    // The path's box, grown by half the stroke's thickness when the stroke is drawn.
    Rectangle<float> getDrawableBounds() const override;
    std::unique_ptr<Drawable> createCopy() const override;
    // The interior when enabled and visible, then the stroke when it has a thickness and a
    // visible fill.
    void paintContent(Graphics& g) const override;

    Path path;
    FillType fill{Colour(0xff000000)};
    FillType strokeFill{Colour()};
    PathStroke stroke;  // thickness 0: not drawn
    bool fillEnabled = true;

private:
    bool drawsStroke() const;
};

}  // namespace morvel
