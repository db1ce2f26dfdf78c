// Any failed answer gets a one-line text; a body of valid UTF-8 gives valid UTF-8.
#include <cstdlib>

#include "app/ai/internal/GenRequests.h"
#include "framework/core/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    morvel::HttpResponse response;
    response.status = data[0] == 0 ? 0 : 100 + data[0];
    response.body = morvel::MemoryBlock(data + 1, size - 1);
    response.error = "refused";
    const auto text = ardel::gen::detail::apiError("Service", response);
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text.isEmpty() || (morvel::unicode::isValidUTF8(body) && !morvel::unicode::isValidUTF8(text.toStringView())))
        std::abort();
    return 0;
}
