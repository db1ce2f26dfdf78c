// Any bytes as an MPEG audio file (ID3v2, ID3v1 and APE tags included), read at ranges chosen
// from the input, forwards and backwards, so that the index, the window, the pre-roll and the
// unindexed restarts are all walked: nothing may crash or hang, no count may exceed the request.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/audioformats/mp3/Mp3Format.h"
#include "framework/system/MemoryInputStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto stream = std::make_unique<morvel::formats::CoreInputStreamAdapter>(
        std::make_unique<morvel::MemoryInputStream>(data, size, false));
    auto result = morvel::Mp3Reader::open(std::move(stream));
    if (!result)
        return 0;
    auto& reader = *result.getValue();
    if (reader.numChannels < 1 || reader.numChannels > 2 || reader.sampleRate < 8000)
        std::abort();
    constexpr size_t kMaxFrames = 3000;
    std::vector<float> left(kMaxFrames), right(kMaxFrames);
    float* dest[2] = {left.data(), right.data()};
    std::uint64_t seed = size;
    for (size_t i = 0; i < size && i < 64; ++i)
        seed = seed * 131 + data[i];
    const std::uint64_t span = reader.lengthInSamples + 5000;
    for (int round = 0; round < 8; ++round) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const std::uint64_t start = (seed >> 16) % span;
        const size_t frames = size_t((seed >> 40) % (kMaxFrames + 1));
        if (reader.readPlanarFloat(dest, start, frames) > frames)
            std::abort();
    }
    return 0;
}
