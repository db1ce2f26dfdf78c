#include "framework/system/HttpSyntax.h"

#include <cstring>

namespace morvel::detail {

namespace {

bool isTokenChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

}  // namespace

bool isHttpToken(std::string_view text) {
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

bool isSafeHttpFieldValue(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace morvel::detail
