// SVG text: read hostile documents; what reads must measure, copy and draw.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/drawables/internal/SvgReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto read = morvel::svg::read({reinterpret_cast<const char*>(data), size});
    if (!read)
        return 0;
    const auto document = read.takeValue();
    (void)document->getDrawableBounds();
    (void)document->createCopy();
    morvel::Image image(morvel::Image::ARGB, 24, 24, true);
    morvel::Graphics g(image);
    document->draw(g, 0.75f);
    document->drawWithin(g, {0, 0, 24, 24}, morvel::Justification::centred, 1.0f);
    return 0;
}
