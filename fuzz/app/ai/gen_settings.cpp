// Any "generation" section reads into limits within their bounds and survives a round trip.
#include <cstdlib>

#include "app/ai/Generation.h"
#include "framework/core/JSON.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using ardel::gen::Settings;
    const auto value = morvel::JSON::fromString(std::string_view(reinterpret_cast<const char*>(data), size));
    const Settings settings = Settings::fromVar(value);
    if (settings.maxImages < 0 || settings.maxImages > ardel::gen::kMaxImagesLimit || settings.maxVideos < 0 ||
        settings.maxVideos > ardel::gen::kMaxVideosLimit || settings.maxSpeechCharacters < 0 ||
        settings.maxSpeechCharacters > ardel::gen::kMaxSpeechCharactersLimit)
        std::abort();
    if (!(Settings::fromVar(settings.toVar()).toVar() == settings.toVar()))
        std::abort();
    return 0;
}
