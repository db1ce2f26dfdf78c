#pragma once
// What makes a title or shape layer's pixels, as one text: its kind, every parameter of its
// enabled graphics-style effects at the frame (and the Typewriter's cursor phase), and every
// style field. Equal keys draw identical layers at one size and scale; motion, opacity, blend,
// masks and ordinary effects are applied outside the layer and left out.
#include <cstdint>

#include "app/model/values/Clip.h"
#include "framework/core/String.h"

namespace ardel {

// At a clip-relative frame; defined for every clip kind.
morvel::String graphicCacheKey(const Clip& clip, std::int64_t frame);

}  // namespace ardel
