// Any Claude reply, stored or refused, leaves a history the API accepts.
#include <cstddef>
#include <cstdint>

#include "fuzz/app/ai/ReplyHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ardel::fuzz::runReply(ardel::Claude, std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
