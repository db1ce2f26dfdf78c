// Any text-to-speech answer (audio of any text, alignment arrays of any lengths and types)
// reads without a crash into segments that are never empty.
#include <cstdlib>

#include "app/ai/internal/GenRequests.h"
#include "framework/core/JSON.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = morvel::JSON::fromString(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto speech = ardel::gen::detail::readSpeechAnswer(value);
    for (const auto& segment : speech.segments)
        if (segment.text.isEmpty())
            std::abort();
    return 0;
}
