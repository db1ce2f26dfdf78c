#pragma once
// Colour match: curves that map a frame's per-channel tonal distribution onto a reference
// frame's, and the mean level of each channel.
#include <array>

#include "app/render/colour/ToneCurves.h"
#include "framework/graphics/image/Image.h"

namespace ardel {

// Red, green and blue curves through the frame's channel quantiles (x) and the reference's
// (y); the master curve stays the identity. Both images ARGB, their stored bytes counted as
// they are; anything else gives the identity.
CurveSet matchCurves(const morvel::Image& image, const morvel::Image& reference);

// The mean red, green and blue byte values (0 .. 255); zeros for an empty or non-ARGB image.
std::array<double, 3> channelMeans(const morvel::Image& image);

}  // namespace ardel
