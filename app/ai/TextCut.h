#pragma once
// Shortening texts for display: cut at a byte budget, backed off to a character boundary so
// that the result stays valid UTF-8, and marked with "…".
#include <cstddef>
#include <string_view>

#include "framework/core/String.h"

namespace ardel {

// The text itself when it has at most maxBytes bytes; else its longest prefix of whole UTF-8
// characters within maxBytes, followed by "…" (for ASCII text exactly maxBytes bytes and "…").
morvel::String cutText(std::string_view text, std::size_t maxBytes);

}  // namespace ardel
