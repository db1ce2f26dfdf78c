#pragma once
// Steps through UTF-8 by code points as the text widgets count them: a code point is a byte
// that is not a continuation byte (80-BF) together with the continuation bytes after it.
#include <cstddef>
#include <string_view>

namespace morvel::textbytes {

inline bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The start of the code point after the one at `at` (the end at most).
inline std::size_t next(std::string_view text, std::size_t at) {
    for (++at; at < text.size() && isContinuation(text[at]); ++at) {
    }
    return at;
}

// The start of the code point before `at` (0 at least).
inline std::size_t previous(std::string_view text, std::size_t at) {
    do
        --at;
    while (at > 0 && isContinuation(text[at]));
    return at;
}

// The bytes of the first n code points of a text.
inline std::size_t leadingBytes(std::string_view text, int n) {
    std::size_t at = 0;
    for (int k = 0; k < n && at < text.size(); ++k)
        at = next(text, at);
    return at;
}

// The bytes of the last n code points of a text.
inline std::size_t trailingBytes(std::string_view text, int n) {
    std::size_t at = text.size();
    for (int k = 0; k < n && at > 0; ++k)
        at = previous(text, at);
    return text.size() - at;
}

}  // namespace morvel::textbytes
