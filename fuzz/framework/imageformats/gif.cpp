// Any bytes: decode never crashes, and an image that comes back is well formed.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "framework/imageformats/GifFormat.h"
#include "fuzz/framework/imageformats/FuzzLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (fuzzlimits::gifTooLarge(data, size))
        return 0;
    morvel::String error;
    const morvel::Image image = morvel::GifFormat().decode(std::span<const uint8_t>(data, size), &error);
    if (image.isNull() ? error.isEmpty() : image.getWidth() < 1 || image.getHeight() < 1)
        std::abort();
    return 0;
}
