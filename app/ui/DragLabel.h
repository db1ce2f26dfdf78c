#pragma once
// The small picture that follows the mouse in an internal drag (a panel tab, a media item,
// an effect): a dark rounded label with a colour swatch, an optional badge and the name.
#include "framework/core/String.h"
#include "framework/graphics/colour/Colour.h"
#include "framework/graphics/image/Image.h"

namespace ardel {

inline constexpr int kDragLabelHeight = 26;
inline constexpr float kDragLabelMaxTextWidth = 320.0f;

// Transparent ARGB, 26 pixels high; the label is cut with an ellipsis past 320 pixels.
morvel::Image dragLabelImage(const morvel::String& label, morvel::Colour colour, const morvel::String& badge);

}  // namespace ardel
