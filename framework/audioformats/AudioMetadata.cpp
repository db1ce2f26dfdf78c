#include "framework/audioformats/AudioMetadata.h"

#include "framework/core/AsciiCase.h"

namespace morvel {

void AudioMetadata::set(std::string key, std::string value) {
    for (auto& [k, v] : tags)
        if (equalsIgnoringAsciiCase(k, key)) {
            v = std::move(value);
            return;
        }
    tags.emplace_back(std::move(key), std::move(value));
}

const std::string* AudioMetadata::find(std::string_view key) const {
    for (const auto& [k, v] : tags)
        if (equalsIgnoringAsciiCase(k, key))
            return &v;
    return nullptr;
}

void AudioMetadata::ensureInstrument() {
    if (hasInstrument)
        return;
    unityNote = 60;
    fineTune = 0;
    gain = 0;
    lowNote = 0;
    highNote = 127;
    lowVel = 1;
    highVel = 127;
    hasInstrument = true;
}

}  // namespace morvel
