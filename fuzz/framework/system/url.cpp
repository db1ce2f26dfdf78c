// Any text: parsing never crashes, encoding round-trips, and a URL with a scheme and a plain
// host reads back from its own text unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/system/Url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool plus : {false, true})
        if (morvel::Url::decode(morvel::Url::encode(text, plus), plus) != text)
            std::abort();
    const morvel::Url url(text);
    const morvel::String written = url.toString();
    if (url.scheme.isNotEmpty() && !url.host.containsAnyOf("[]") && morvel::Url(written).toString() != written)
        std::abort();
    return 0;
}
