#include "framework/system/HttpSyntax.h"

#include <cstring>

namespace morvel::detail {

namespace {

bool isTokenChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool isOptionalWhitespace(char c) {
    return c == ' ' || c == '\t';
}

void skipOptionalWhitespace(std::string_view& text) {
    while (!text.empty() && isOptionalWhitespace(text.front()))
        text.remove_prefix(1);
}

// The longest run of token characters at the front, removed from the text.
std::string_view takeToken(std::string_view& text) {
    size_t n = 0;
    while (n < text.size() && isTokenChar(static_cast<unsigned char>(text[n])))
        ++n;
    const std::string_view token = text.substr(0, n);
    text.remove_prefix(n);
    return token;
}

// A quoted-string at the front (its quotes, text and backslash pairs), removed from the text;
// false when there is none or it is not closed.
bool takeQuotedString(std::string_view& text) {
    if (text.empty() || text.front() != '"')
        return false;
    for (size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            text.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') {
            if (++i == text.size())
                return false;
            const auto quoted = static_cast<unsigned char>(text[i]);
            if (quoted != '\t' && (quoted < 0x20 || quoted == 0x7F))
                return false;
        } else if (c != '\t' && (c < 0x20 || c == 0x7F)) {
            return false;
        }
    }
    return false;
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

bool isHttpRequestTarget(std::string_view text) {
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    return true;
}

bool isChunkExtensionList(std::string_view text) {
    for (;;) {
        skipOptionalWhitespace(text);
        if (text.empty())
            return true;
        if (text.front() != ';')
            return false;
        text.remove_prefix(1);
        skipOptionalWhitespace(text);
        if (takeToken(text).empty())
            return false;
        std::string_view rest = text;
        skipOptionalWhitespace(rest);
        if (rest.empty() || rest.front() != '=')
            continue;
        rest.remove_prefix(1);
        skipOptionalWhitespace(rest);
        if (!takeQuotedString(rest) && takeToken(rest).empty())
            return false;
        text = rest;
    }
}

}  // namespace morvel::detail
