// SVG colours: any text gives a colour; trimming removes ASCII white space and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/core/Unicode.h"
#include "framework/widgets/drawables/internal/SvgValues.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)morvel::svg::parseColour(text);
    const std::string_view trimmed = morvel::svg::trim(text);
    const std::size_t start = std::size_t(trimmed.data() - text.data());
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((i < start || i >= start + trimmed.size()) && !morvel::unicode::isAsciiWhitespace(text[i]))
            std::abort();
    return 0;
}
