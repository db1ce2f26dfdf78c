#pragma once
// Case folding of the ASCII letters A to Z only, as file extensions, format names, metadata
// keys and searches typed by the user are compared; other bytes, UTF-8 included, stay as they are.
#include <string>
#include <string_view>

namespace morvel {

constexpr char toLowerAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

inline std::string toLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = toLowerAscii(c);
    return out;
}

constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (toLowerAscii(a[i]) != toLowerAscii(b[i]))
            return false;
    return true;
}

}  // namespace morvel
