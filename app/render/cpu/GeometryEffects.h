#pragma once
// The CPU rules of the effects that move pixels or clear them: "Crop", "Transform",
// "Warp Stabilizer" and "Flip", on premultiplied 8-bit ARGB. Every rule keeps the image's
// size; each call writes only the image it is given.
#include <cstdint>

#include "app/model/values/Clip.h"
#include "app/model/values/Effect.h"
#include "framework/graphics/geometry/AffineTransform.h"
#include "framework/graphics/image/Image.h"

namespace ardel {

// "Crop": the rows and columns beyond round(edge % × size) from each edge become transparent.
void applyCrop(morvel::Image& image, const Effect& effect, std::int64_t frame);

// The "Transform" effect's map from picture pixels to the moved picture's, for a picture of
// width × height (shared with the GPU pass).
morvel::AffineTransform transformEffectMatrix(const Effect& effect, std::int64_t frame, int width, int height,
                                              double scale);

// "Transform": the picture scaled by max(Scale / 100, 0) and turned about its centre, moved by
// the position × scale (image pixels per sequence pixel), drawn at clamp(Opacity / 100) into a
// cleared picture with the context's default resampling.
void applyTransform(morvel::Image& image, const Effect& effect, std::int64_t frame, double scale);

// "Warp Stabilizer": the picture redrawn through the stabilising transform at high resampling
// quality; unchanged without a finished analysis.
void applyWarpStabilizer(morvel::Image& image, const Effect& effect, const Clip& clip, std::int64_t frame);

// "Flip": rows, columns or both mirrored by the static "Direction" (0, 1, 2; anything else
// leaves the image alone).
void applyFlip(morvel::Image& image, const Effect& effect);

}  // namespace ardel
