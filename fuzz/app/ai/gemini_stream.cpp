// Any gemini output, fed whole and in pieces.
#include "fuzz/app/ai/StreamHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ardel::fuzz::feedBothWays(ardel::Gemini, data, size);
    return 0;
}
