#pragma once
// The CPU rules of the effects that change colour or transparency without moving pixels:
// "Dadaduz Ozare", "Brightness & Contrast", "Black & White", "Invert", "Vignette",
// "RGB Curves", "Color Wheels", "LUT (.cube)", "Chroma Key", "Posterize" and "Tint", on
// premultiplied 8-bit ARGB. Transparent pixels are left alone, semi-transparent ones are
// un-premultiplied for the rule and premultiplied again, and every result is rounded half away
// from zero and limited to 0 .. 255. Each call writes only the image it is given.
#include <array>
#include <cstdint>

#include "app/model/values/Effect.h"
#include "framework/graphics/image/Image.h"

namespace ardel {

// Applies the effect's rule at a clip-relative frame, in place (the image made ARGB first);
// false, with the image untouched, for an effect type that has no colour rule.
bool applyColourEffect(morvel::Image& image, const Effect& effect, std::int64_t frame);

// The values the GPU pass of "Posterize", "Tint" and "Flip" takes: mode (1, 2, 3; 0 for any
// other type), the levels, amount or direction, the target width and height, then the black
// and the white colour (r, g, b, 1) of "Tint".
using ColourFxUniform = std::array<float, 12>;
ColourFxUniform colourFxUniform(const Effect& effect, std::int64_t frame, int width, int height);

}  // namespace ardel
