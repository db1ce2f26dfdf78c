// Any interactions answer is walked without a crash; a found item has the asked type.
#include <cstdlib>

#include "app/ai/Generation.h"
#include "app/ai/internal/GenRequests.h"
#include "framework/core/JSON.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = morvel::JSON::fromString(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const char* type : {"image", "video"}) {
        const auto& item = ardel::gen::findContent(value, type);
        if (!item.isNull() && ardel::gen::detail::str(item["type"]) != type)
            std::abort();
    }
    return 0;
}
