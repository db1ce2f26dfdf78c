// Any bytes as an Ogg Vorbis file: opening never crashes and fails with a text; an opened
// stream is read through from the start and then at positions the input chooses, forwards and
// backwards, so that the decoder, the granule bookkeeping, the bisection and the restarts are
// all walked. Nothing may crash or hang, no count may exceed the request. Run it with a memory
// limit (-rss_limit_mb): a setup header may not make it allocate without bound.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/audioformats/vorbis/OggVorbisFormat.h"
#include "framework/system/MemoryInputStream.h"

namespace {

// Reading stops here, whatever length the granule positions claim.
constexpr std::uint64_t kReadLimit = 1 << 20;
constexpr std::size_t kChunk = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto stream = std::make_unique<morvel::formats::CoreInputStreamAdapter>(
        std::make_unique<morvel::MemoryInputStream>(data, size, false));
    auto result = morvel::OggVorbisFormat().createReader(std::move(stream));
    if (result.failed()) {
        if (result.getError().isEmpty())
            std::abort();
        return 0;
    }
    morvel::AudioFormatReader& reader = *result.getValue();
    if (reader.numChannels < 1 || reader.numChannels > 255 || reader.sampleRate <= 0)
        std::abort();
    std::vector<std::vector<float>> channels(std::size_t(reader.numChannels), std::vector<float>(kChunk));
    std::vector<float*> pointers;
    for (auto& channel : channels)
        pointers.push_back(channel.data());

    std::uint64_t end = 0;
    for (; end < kReadLimit;) {
        const std::size_t got = reader.readPlanarFloat(pointers.data(), end, kChunk);
        if (got > kChunk)
            std::abort();
        if (got == 0)
            break;
        end += got;
    }
    std::uint64_t seed = size;
    for (std::size_t i = 0; i < size && i < 64; ++i)
        seed = seed * 131 + data[size - 1 - i];
    for (int round = 0; round < 8; ++round) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const std::uint64_t at = (seed >> 16) % (end + 20000);
        if (reader.readPlanarFloat(pointers.data(), at, 1000) > 1000)
            std::abort();
    }
    reader.read(pointers.data(), reader.numChannels, end / 2, kChunk);
    return 0;
}
