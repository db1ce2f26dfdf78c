// A file's bytes as a drawable: pictures through the codecs, SVG text through the reader;
// what reads must draw.
#include <cstddef>
#include <cstdint>

#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/drawables/Drawable.h"
#include "fuzz/framework/imageformats/FuzzLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (fuzzlimits::gifTooLarge(data, size) || fuzzlimits::bitmapTooLarge(data, size))
        return 0;
    const auto drawable = morvel::Drawable::createFromImageData(data, size);
    if (drawable == nullptr)
        return 0;
    morvel::Image image(morvel::Image::ARGB, 16, 16, true);
    morvel::Graphics g(image);
    drawable->drawWithin(g, {0, 0, 16, 16}, morvel::Justification::centred, 1.0f);
    return 0;
}
