// Any port file text: read without a crash, and what is read writes back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/mcp/McpService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto contents = ardel::mcp::readPortFileText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!contents)
        return 0;
    const auto again = ardel::mcp::readPortFileText(ardel::mcp::portFileText(*contents).toStringView());
    if (!again || again->url != contents->url || again->port != contents->port || again->pid != contents->pid)
        std::abort();
    return 0;
}
