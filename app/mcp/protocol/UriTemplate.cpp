/*
 * Walks the template and the URI side by side in one pass, without backtracking: a literal
 * character must be equal in both, and a variable takes all it can up to its delimiter.
 */
#include "app/mcp/protocol/UriTemplate.h"

namespace ardel::mcp {

std::optional<TextMap> matchUriTemplate(std::string_view uriTemplate, std::string_view uri) {
    TextMap variables;
    size_t t = 0;
    size_t u = 0;
    while (t < uriTemplate.size()) {
        if (uriTemplate[t] != '{') {
            if (u == uri.size() || uri[u] != uriTemplate[t])
                return std::nullopt;
            ++t;
            ++u;
            continue;
        }
        const size_t close = uriTemplate.find('}', t + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        const std::string_view name = uriTemplate.substr(t + 1, close - t - 1);
        t = close + 1;
        // The value stops at a "/" or at the template's next character, if any.
        const char delimiter = t < uriTemplate.size() ? uriTemplate[t] : '/';
        size_t end = u;
        while (end < uri.size() && uri[end] != '/' && uri[end] != delimiter)
            ++end;
        if (end == u)
            return std::nullopt;
        variables.insert_or_assign(morvel::String(name), morvel::String(uri.substr(u, end - u)));
        u = end;
    }
    if (u != uri.size())
        return std::nullopt;
    return variables;
}

}  // namespace ardel::mcp
