#pragma once
// The graphics styles that work on a drawn title or shape as a picture: "Gradient Fill"
// recolours what was drawn, "Outline", "Outer Glow" and "Drop Shadow" add colour beneath it,
// all following the alpha of the drawn pixels. Lengths are sequence pixels × scale.
#include <cstdint>

#include "app/model/values/Clip.h"
#include "framework/graphics/image/Image.h"

namespace ardel {

// A text or shape clip with some graphics-style effect on ("Typewriter" included).
bool hasGraphicEffects(const Clip& clip);

// Applies the clip's enabled Gradient Fill, Outline, Outer Glow and Drop Shadow, in that
// order, to a premultiplied ARGB layer in place, within the drawn content's box grown by what
// the effects can reach. The last enabled effect of each type counts.
void applyGraphicEffects(morvel::Image& layer, const Clip& clip, std::int64_t frame, double scale);

}  // namespace ardel
