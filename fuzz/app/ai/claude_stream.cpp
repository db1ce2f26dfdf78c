// Any claude output, fed whole and in pieces.
#include "fuzz/app/ai/StreamHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ardel::fuzz::feedBothWays(ardel::Claude, data, size);
    return 0;
}
