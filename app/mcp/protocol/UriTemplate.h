#pragma once
// Matching a URI against a template such as "ardel://clip/{id}". A variable takes the text up
// to the next "/" or the template character that follows it, never empty; values are taken as
// they stand, without percent-decoding.
#include <optional>
#include <string_view>

#include "app/mcp/protocol/Records.h"

namespace ardel::mcp {

// The variables when the whole URI matches the whole template, else nothing. A name used twice
// keeps its last value; an empty template matches only an empty URI.
std::optional<TextMap> matchUriTemplate(std::string_view uriTemplate, std::string_view uri);

}  // namespace ardel::mcp
