// Any text: the reader never crashes, reserves no more than the text can hold (the fuzzer's
// malloc limit catches a reservation that trusts the size line), and what it accepts is a
// complete table that can be sampled anywhere.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/render/colour/CubeLut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    morvel::String error;
    const auto lut = ardel::parseCubeLut(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (lut == nullptr) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (!lut->isComplete())
        std::abort();
    float out[3];
    for (float v : {-1.0f, 0.0f, 0.37f, 1.0f, 2.0f})
        lut->sample(v, 1 - v, v * v, out);
    return 0;
}
