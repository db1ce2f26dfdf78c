#pragma once
// Base64 of RFC 4648: the standard alphabet ("+" "/") and the URL and file-name-safe one
// ("-" "_"); the decoder accepts both, mixed, and skips whitespace.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/core/String.h"

namespace morvel {

struct Base64 {
    // The Base64 text of the bytes; "=" padding to a multiple of four only when asked.
    static String encode(const void* data, size_t count, bool urlSafe = false, bool padding = true);

    // The bytes of a Base64 text, or no value when the text is not Base64: a character
    // outside both alphabets (whitespace aside), data after "=", or one lone final character.
    static std::optional<std::vector<uint8_t>> decode(std::string_view text);
};

}  // namespace morvel
