// Any bytes handed to the system audio decoder, through our I/O callbacks into FFmpeg's
// demuxers and decoders, then a sequential read and a jump back: nothing may crash or hang,
// and a failure must carry its text.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/audioformats/CoreAudioFormat.h"
#include "framework/system/MemoryInputStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto stream = std::make_unique<morvel::formats::CoreInputStreamAdapter>(
        std::make_unique<morvel::MemoryInputStream>(data, size, false));
    auto result = morvel::CoreAudioFormat().createReader(std::move(stream));
    if (!result) {
        if (result.getError().isEmpty())
            std::abort();
        return 0;
    }
    auto& reader = *result.getValue();
    if (reader.numChannels < 1 || reader.numChannels > 64 || reader.sampleRate <= 0)
        std::abort();
    constexpr size_t kFrames = 4096;
    std::vector<std::vector<float>> planes(size_t(reader.numChannels), std::vector<float>(kFrames));
    std::vector<float*> dest;
    for (auto& plane : planes)
        dest.push_back(plane.data());
    const std::uint64_t starts[] = {0, kFrames, reader.lengthInSamples / 2, 7};
    for (std::uint64_t start : starts)
        if (reader.read(dest.data(), reader.numChannels, start, kFrames) > kFrames)
            std::abort();
    return 0;
}
