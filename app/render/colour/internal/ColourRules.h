#pragma once
// The colour rules that run through 256-entry tables, and the table routine they share.
#include <cstdint>

#include "app/model/values/Effect.h"
#include "framework/graphics/image/Image.h"

namespace ardel::colour {

// Maps each un-premultiplied channel of every visible pixel through its table (outputs on the
// 0 .. 255 scale), then applies saturation and vibrance unless both are within 0.001 of neutral.
void applyLuts(const morvel::Image& image, const float* red, const float* green, const float* blue, double saturation,
               double vibrance);

void dadaduzOzare(const morvel::Image& image, const Effect& effect, std::int64_t frame);
void brightnessContrast(const morvel::Image& image, const Effect& effect, std::int64_t frame);
void rgbCurves(const morvel::Image& image, const Effect& effect);

}  // namespace ardel::colour
