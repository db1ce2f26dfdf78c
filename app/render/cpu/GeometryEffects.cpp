/*
 * Crops, moves, stabilises and flips a layer image on the CPU. Each rule first brings the image to
 * ARGB and gives up if that fails, since the rows are then read as PixelARGB. Crop and flip
 * rewrite the rows in place, while transform and stabiliser draw the old picture into a new one of
 * equal size that replaces it.
 */
#include "app/render/cpu/GeometryEffects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/analysis/Stabilization.h"
#include "app/model/values/EffectParams.h"
#include "app/render/EffectParams.h"
#include "app/render/internal/PixelMath.h"
#include "framework/core/Saturating.h"
#include "framework/graphics/raster/Graphics.h"

namespace ardel {

namespace {

using morvel::Image;
using morvel::PixelARGB;

// round(percent × size / 100) held to 0 .. size.
int edgeCut(double percent, int size) {
    // Rounding in 64 bits and clamping before the cast keeps extreme percentages in range: 12.5 %
    // of 1080 cuts 135, and 150 % cuts all 1080.
    return int(std::clamp<std::int64_t>(morvel::roundToInt64(percent * size / 100), 0, size));
}

// The source drawn through the transform into a cleared picture of its size.
Image redrawn(const Image& source, const morvel::AffineTransform& transform, float opacity,
              morvel::Graphics::ResamplingQuality quality) {
    Image out(Image::ARGB, source.getWidth(), source.getHeight(), true);
    // Written as a negated test so that a NaN opacity also gives the empty picture. A scale of 0
    // ends here too, as its matrix is singular.
    if (!(opacity > 0) || transform.isSingular())
        return out;
    morvel::Graphics g(out);
    g.setImageResamplingQuality(quality);
    g.setOpacity(std::min(opacity, 1.0f));
    g.drawImageTransformed(source, transform, false);
    return out;
}

}  // namespace

void applyCrop(Image& image, const Effect& effect, std::int64_t frame) {
    if (!pixel::makeARGB(image))
        return;
    const int w = image.getWidth(), h = image.getHeight();
    const int x0 = edgeCut(paramAt(effect, CropParam::left, frame), w);
    // x1 and y1 are the first column and row cut away again, so the kept part is x0 .. x1 - 1 by
    // y0 .. y1 - 1.
    const int x1 = w - edgeCut(paramAt(effect, CropParam::right, frame), w);
    const int y0 = edgeCut(paramAt(effect, CropParam::top, frame), h);
    const int y1 = h - edgeCut(paramAt(effect, CropParam::bottom, frame), h);
    const auto bd = image.getBitmapData();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<PixelARGB*>(bd.getLinePointer(y));
        // Cuts of 60 % from both sides of 100 pixels give x0 = 60 and x1 = 40; nothing is left
        // between them, so the whole row clears.
        if (y < y0 || y >= y1 || x0 >= x1) {
            std::fill(row, row + w, PixelARGB(0));
            continue;
        }
        std::fill(row, row + x0, PixelARGB(0));
        std::fill(row + x1, row + w, PixelARGB(0));
    }
}

morvel::AffineTransform transformEffectMatrix(const Effect& effect, std::int64_t frame, int width, int height,
                                              double scale) {
    const float s = morvel::toFloatSaturating(std::max(paramAt(effect, TransformParam::scale, frame) / 100, 0.0));
    const auto theta = float(paramAt(effect, TransformParam::rotation, frame) * std::numbers::pi / 180);
    const float cx = float(width) / 2, cy = float(height) / 2;
    const float px = morvel::toFloatSaturating(scale * paramAt(effect, TransformParam::positionX, frame));
    const float py = morvel::toFloatSaturating(scale * paramAt(effect, TransformParam::positionY, frame));
    // The centre goes to the origin first, or the picture would scale and turn about its corner.
    // For 200x100 at 50 %, no rotation and a move of 10 to the right, the corner (0, 0) goes to
    // (-100, -50), (-50, -25) and then (60, 25).
    return morvel::AffineTransform::translation(-cx, -cy).scaled(s, s).rotated(theta).translated(cx + px, cy + py);
}

void applyTransform(Image& image, const Effect& effect, std::int64_t frame, double scale) {
    if (!pixel::makeARGB(image))
        return;
    const auto transform = transformEffectMatrix(effect, frame, image.getWidth(), image.getHeight(), scale);
    const float opacity = morvel::toFloatSaturating(paramAt(effect, TransformParam::opacity, frame) / 100);
    image = redrawn(image, transform, opacity, morvel::Graphics::mediumResamplingQuality);
}

void applyWarpStabilizer(Image& image, const Effect& effect, const Clip& clip, std::int64_t frame) {
    if (!pixel::makeARGB(image))
        return;
    const auto transform = stabilizeTransform(effect, clip, frame, image.getWidth(), image.getHeight());
    if (transform)
        image = redrawn(image, *transform, 1.0f, morvel::Graphics::highResamplingQuality);
}

void applyFlip(Image& image, const Effect& effect) {
    if (!pixel::makeARGB(image))
        return;
    const std::int64_t direction = morvel::roundToInt64(staticParam(effect, FlipParam::direction));
    const int w = image.getWidth(), h = image.getHeight();
    const auto bd = image.getBitmapData();
    const auto row = [&bd](int y) { return reinterpret_cast<PixelARGB*>(bd.getLinePointer(y)); };
    if ((direction == 0 || direction == 2) && h >= 1 && w >= 2)
        for (int y = 0; y < h; ++y)
            std::reverse(row(y), row(y) + w);
    // Rows are swapped in pairs from the outside in; with 5 rows, 0 and 4 then 1 and 3 change
    // places and row 2 stays.
    if ((direction == 1 || direction == 2) && h >= 2)
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(row(y), row(y) + w, row(h - 1 - y));
}

}  // namespace ardel
