// SVG transform lists and number lists: any text gives a transform (UBSan watches the maths).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/widgets/drawables/internal/SvgValues.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const morvel::AffineTransform t = morvel::svg::parseTransform(text);
    (void)t.transformPoint(morvel::Point<float>{1.0f, 2.0f});
    (void)morvel::svg::numbers(text);
    (void)morvel::svg::length(text, 1.0f);
    return 0;
}
