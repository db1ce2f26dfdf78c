#pragma once
// Compositing a layer onto the canvas with a separable blend mode: the general formula of the
// W3C Compositing and Blending recommendation on straight colours, in single precision.
#include <cstdint>

#include "framework/graphics/image/Image.h"

namespace ardel {

// 0 .. 8 are the choices of the "Blend Mode" parameter; 9 is the "Film Dissolve" transition's
// mix in gamma 2.2 light. Any other value blends as normal.
enum class BlendMode : std::int32_t {
    normal = 0,
    multiply = 1,
    screen = 2,
    overlay = 3,
    add = 4,
    darken = 5,
    lighten = 6,
    difference = 7,
    softLight = 8,
    filmDissolve = 9,
};

// Composites the layer onto the canvas in place over the overlap of their top-left-aligned
// areas; both premultiplied ARGB (other formats are converted first). Transparent layer
// pixels leave the canvas alone.
void blendLayer(morvel::Image& canvas, const morvel::Image& layer, BlendMode mode);

}  // namespace ardel
