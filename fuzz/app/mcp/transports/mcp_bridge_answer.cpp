// Any answer of a running editor: the bridge's output is empty or whole lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/mcp/transports/internal/BridgeAnswer.h"
#include "framework/core/JSON.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const int status = data[0] * 3;  // 0 to 765: none, success, client and server errors
    const std::string_view types[] = {"application/json", "text/event-stream", "text/event-stream; x", "text/plain"};
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto split = rest.find('\0');
    const std::string_view body = rest.substr(0, split);
    const morvel::Var message =
        morvel::JSON::fromString(split == std::string_view::npos ? std::string_view() : rest.substr(split + 1));
    const std::string out = ardel::mcp::detail::bridgeOutput({status, types[data[1] % 4], body, "refused"}, message);
    if (!out.empty() && out.back() != '\n')
        std::abort();
    return 0;
}
