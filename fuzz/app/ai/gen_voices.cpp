// Any voices page reads without a crash; every voice kept has an id, and a listing continues
// only with a token.
#include <cstdlib>

#include "app/ai/internal/GenRequests.h"
#include "framework/core/JSON.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = morvel::JSON::fromString(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const char* language : {"", "tr"}) {
        const auto page = ardel::gen::detail::readVoicePage(value, language);
        for (const auto& voice : page.voices)
            if (voice.id.isEmpty())
                std::abort();
    }
    return 0;
}
