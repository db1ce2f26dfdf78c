#pragma once
// The CPU blur of premultiplied ARGB pictures: a Gaussian approximated by three box passes in
// each direction with integer running sums, so its cost does not depend on the radius; and
// the "Gaussian Blur" and "Sharpen" effects built on it.
#include <cstdint>

#include "app/model/values/Effect.h"
#include "framework/graphics/image/Image.h"

namespace ardel {

// Blurs the image in place (converted to ARGB first); sigma in image pixels. Below 0.5 (or
// NaN) nothing changes. The box radius is round(0.58·sigma), at least 1, and held to what
// the image can use.
void blurImage(morvel::Image& image, double sigma);

// The box radius blurImage uses for a sigma on an image of that size; 0 for no blur.
std::uint32_t blurRadius(double sigma, int width, int height) noexcept;

// "Gaussian Blur": sigma = Blurriness × 0.5 × scale (image pixels per sequence pixel).
void applyGaussianBlur(morvel::Image& image, const Effect& effect, std::int64_t frame, double scale);

// "Sharpen": an unsharp mask of the image against its blur at sigma 1.5, by Amount / 100;
// each colour byte limited to the pixel's own alpha.
void applySharpen(morvel::Image& image, const Effect& effect, std::int64_t frame);

}  // namespace ardel
