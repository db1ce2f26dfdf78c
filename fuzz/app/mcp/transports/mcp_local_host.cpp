// Any Host or Origin authority: a local one names exactly this machine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/mcp/McpService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!ardel::mcp::isLocalHostName(text) || text.empty())
        return 0;
    const bool named =
        text.rfind("localhost", 0) == 0 || text.rfind("127.0.0.1", 0) == 0 || text.rfind("[::1]", 0) == 0;
    if (!named)
        std::abort();
    return 0;
}
