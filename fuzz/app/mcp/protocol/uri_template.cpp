// Any template and URI (split at the first zero byte): matching ends, and a match whose names
// are all different puts the URI back together when each variable is replaced by its value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "app/mcp/protocol/UriTemplate.h"

namespace {

// The template with each "{name}" replaced by its value; false when a name repeats.
bool fill(std::string_view uriTemplate, const ardel::mcp::TextMap& variables, std::string& out) {
    std::set<std::string_view> seen;
    for (size_t t = 0; t < uriTemplate.size();) {
        const size_t close = uriTemplate[t] == '{' ? uriTemplate.find('}', t + 1) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out += uriTemplate[t++];
            continue;
        }
        const std::string_view name = uriTemplate.substr(t + 1, close - t - 1);
        if (!seen.insert(name).second)
            return false;
        const auto& value = variables.find(name)->second;
        if (value.isEmpty() || value.contains("/"))
            std::abort();
        out += value.toStringView();
        t = close + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view uriTemplate = input.substr(0, split);
    const std::string_view uri = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const auto variables = ardel::mcp::matchUriTemplate(uriTemplate, uri);
    std::string filled;
    if (variables && fill(uriTemplate, *variables, filled) && filled != uri)
        std::abort();
    return 0;
}
