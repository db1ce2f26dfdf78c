#pragma once
// Titles and shapes: drawn each frame from the clip's style into a transparent layer the size
// of the output frame, centred in it, then placed by the compositors like any other picture.
// Every length of a style is in sequence pixels and multiplied by `scale` (output pixels per
// sequence pixel); `frame` is clip-relative. Pure functions; any thread.
#include <cstdint>

#include "app/model/values/Clip.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/image/Image.h"
#include "framework/graphics/raster/Graphics.h"

namespace ardel {

// The graphic's box at scale 1 about the origin (outline and background box included, the
// style's shadow not); all zero for clips that are not text or shape.
morvel::Rectangle<float> graphicBounds(const Clip& clip);

// Draws the clip centred in the width × height area at the context's origin: background box,
// style shadow, outline and fill for text (with the typewriter's reveal); fill and stroke for
// shapes. Nothing for other kinds.
void drawGraphicLayer(morvel::Graphics& g, const Clip& clip, int width, int height, double scale, std::int64_t frame);

// A new transparent layer of max(width, 1) × max(height, 1) drawn by drawGraphicLayer, then
// given the clip's graphics-style effects; an empty area stays transparent.
morvel::Image renderGraphicLayer(const Clip& clip, int width, int height, double scale, std::int64_t frame);

}  // namespace ardel
