#pragma once
// Retained vector and picture graphics: content drawn into any Graphics at a transform and an
// opacity, fitted into a rectangle, or shown as a component that lets clicks through. The kinds
// (composite, image, path, text) derive from it.
#include <cstddef>
#include <memory>
#include <string_view>

#include "framework/graphics/geometry/AffineTransform.h"
#include "framework/graphics/geometry/Justification.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/gui/Component.h"

namespace morvel {

class Drawable : public Component {
public:
    Drawable();

    // The content's box in the drawable's own coordinates, before `transform`.
    virtual Rectangle<float> getDrawableBounds() const = 0;
    // An independent drawable of the same kind, content and transform (not its place on screen).
    virtual std::unique_ptr<Drawable> createCopy() const = 0;
    // Draws the content in the drawable's own coordinates.
    virtual void paintContent(Graphics& g) const = 0;

    // A drawable tree of SVG text (the reader's subset), or null for text that is no SVG.
    static std::unique_ptr<Drawable> createFromSVG(std::string_view text);
    // A file's bytes: a picture any image codec recognises as a drawable image, else SVG
    // text (holding "<svg") through createFromSVG; null when neither reads it.
    static std::unique_ptr<Drawable> createFromImageData(const void* data, std::size_t size);

    // The content through `transform`, then extraTransform, at the opacity (a layer below 1).
    void draw(Graphics& g, float opacity, const AffineTransform& extraTransform = {}) const;
    // Scaled uniformly (up or down) to fit the destination and placed by the justification;
    // nothing for an empty content or destination.
    void drawWithin(Graphics& g, Rectangle<float> destination, Justification justification, float opacity) const;
    // Bounds around the content's transformed box (widened to whole pixels), and the origin
    // offset that keeps the content where draw would put it.
    void setBoundsToFitContent();
    // The content as a component: through `transform` and the origin offset, without opacity.
    void paint(Graphics& g) override;

    AffineTransform transform;  // maps the content into its parent
    Point<float> originOffset;  // set by setBoundsToFitContent
};

}  // namespace morvel
