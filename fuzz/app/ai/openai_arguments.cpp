// Any "arguments" text of an OpenAI function call: the tool gets an object, the turn goes on.
#include <cstddef>
#include <cstdint>

#include "fuzz/app/ai/ReplyHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const morvel::Var call =
        morvel::Var::object({{"type", "function_call"},
                             {"call_id", "c1"},
                             {"name", "get_timeline"},
                             {"arguments", morvel::String(reinterpret_cast<const char*>(data), size)}});
    const morvel::Var reply = morvel::Var::object({{"id", "resp_1"}, {"output", morvel::Var::array({call})}});
    ardel::fuzz::runReply(ardel::Codex, morvel::JSON::toString(reply).toStringView());
    return 0;
}
