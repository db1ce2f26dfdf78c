#pragma once
// The CPU effect pass: a clip's own visual effects applied to its layer image in list order,
// each limited by the "Mask" effects that follow it with "Apply To" = "Previous Effect", at
// the image's working resolution. Stateless; render threads run it at once on their own images.
#include <cstdint>

#include "app/model/values/Clip.h"
#include "framework/graphics/image/Image.h"

namespace ardel {

// Whether any effect of the clip is on and a pixel effect; without one the pass is skipped
// (no copy, no format change).
bool hasPixelEffects(const Clip& clip);

// Runs the pass on an image the caller owns, at a clip-relative frame; scale is image pixels
// per sequence pixel. The image becomes premultiplied ARGB when the clip has pixel effects.
void applyVideoEffects(morvel::Image& image, const Clip& clip, std::int64_t frame, double scale);

}  // namespace ardel
