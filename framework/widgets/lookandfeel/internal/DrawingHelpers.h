#pragma once
// What the default drawing of every widget shares: the two strokes of the design, the
// half-pixel outline that keeps a line inside its area, and the enabled alpha.
#include <algorithm>

#include "framework/graphics/paths/PathStroke.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/Component.h"

namespace morvel::drawing {

// Rounded joins and ends.
inline PathStroke roundedStroke(float width) {
    return PathStroke(width, PathStroke::Join::rounded, PathStroke::Cap::rounded);
}

// Mitred joins, flat ends.
inline PathStroke plainStroke(float width) {
    return PathStroke(width);
}

// The area shrunk by half a pixel on each side (its sides never below 0).
inline Rectangle<float> halfPixelInset(Rectangle<float> area) {
    return {area.x + 0.5f, area.y + 0.5f, std::max(area.width - 1.0f, 0.0f), std::max(area.height - 1.0f, 0.0f)};
}

// A rounded outline of the given width that lies inside the area.
inline void drawHalfPixelOutline(Graphics& g, Rectangle<float> area, float cornerSize, float width) {
    g.drawRoundedRectangle(halfPixelInset(area), cornerSize, width);
}

inline float enabledAlpha(const Component& c) {
    return c.isEnabled() ? 1.0f : 0.5f;
}

// The stroke of a path through the given points.
inline void strokePolyline(Graphics& g, std::initializer_list<Point<float>> points, const PathStroke& stroke) {
    Path path;
    bool first = true;
    for (const Point<float>& p : points) {
        if (first)
            path.startNewSubPath(p);
        else
            path.lineTo(p);
        first = false;
    }
    g.strokePath(path, stroke);
}

inline void fillTriangle(Graphics& g, Point<float> a, Point<float> b, Point<float> c) {
    Path path;
    path.addTriangle(a, b, c);
    g.fillPath(path);
}

inline Rectangle<float> localArea(const Component& c) {
    return c.getLocalBounds().toFloat();
}

}  // namespace morvel::drawing
