#pragma once
// UTF-8 decoding and encoding with a fixed replacement rule, conversions to and from UTF-16,
// UTF-32 and wide text, a fixed one-to-one case mapping and the character classes of every
// text operation. Pure functions: no state, no locale, no allocation beyond their results.
//
// Decoding: a lead byte C0-DF, E0-EF or F0-F7 starts a 2, 3 or 4 byte sequence. A sequence cut
// off by the end, with a bad continuation byte, overlong, a surrogate or above U+10FFFF (and
// any byte 80-BF or F8-FF in lead position) reads as U+FFFD and consumes exactly ONE byte.
// Encoding: a surrogate or a value above U+10FFFF is written as U+FFFD (EF BF BD).
#include <cstddef>
#include <string>
#include <string_view>

namespace morvel::unicode {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr char32_t kMaxCodepoint = 0x10FFFF;

// Decodes at offset and advances it; at or beyond the end returns 0 and leaves it unchanged.
char32_t decodeUTF8(std::string_view text, std::size_t& offset) noexcept;
// Appends the shortest UTF-8 form of the code point (U+FFFD for surrogates and > U+10FFFF).
void appendUTF8(std::string& out, char32_t codePoint);
// True when every sequence is well formed; the empty text is valid.
bool isValidUTF8(std::string_view text) noexcept;
// Number of bytes that are not continuation bytes (80-BF); does not decode.
std::size_t countCodepoints(std::string_view text) noexcept;
// The longest prefix of at most maxBytes bytes that ends between two characters as decodeUTF8
// reads them (a malformed byte is a character of its own), so no character is split.
std::string_view truncateUTF8(std::string_view text, std::size_t maxBytes) noexcept;
// The text with U+FFFD for each malformed byte (as decodeUTF8 reads it); valid text unchanged.
std::string toValidUTF8(std::string_view text);

// Each decoded value (U+FFFD per malformed byte); above U+FFFF as a surrogate pair.
std::u16string utf8ToUTF16(std::string_view text);
// Pairs combine; every other surrogate unit becomes U+FFFD and consumes one unit.
std::string utf16ToUTF8(std::u16string_view text);
// The decoded values in order, U+FFFD per malformed byte.
std::u32string utf8ToUTF32(std::string_view text);
std::string utf32ToUTF8(std::u32string_view text);
// As utf8ToUTF32, one 32-bit wide character each.
std::wstring utf8ToWide(std::string_view text);
std::string wideToUTF8(std::wstring_view text);

// The fixed simple case mapping; unlisted values map to themselves.
char32_t toLower(char32_t c) noexcept;
char32_t toUpper(char32_t c) noexcept;
// toLower(c) != c.
bool isUpperCase(char32_t c) noexcept;
// toUpper(c) != c, or c is U+00DF.
bool isLowerCase(char32_t c) noexcept;
// "0" to "9" only.
bool isDigit(char32_t c) noexcept;
// The value of an ASCII hexadecimal digit ("0"-"9", "a"-"f", "A"-"F"), else -1.
constexpr int hexDigitValue(char32_t c) noexcept {
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return int(c - 'A') + 10;
    return -1;
}
// The framework's letter ranges (Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, kana, CJK, Hangul).
bool isLetter(char32_t c) noexcept;
bool isLetterOrDigit(char32_t c) noexcept;
// U+0009-000D, U+0020, U+0085, U+00A0, U+1680, U+2000-200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool isWhitespace(char32_t c) noexcept;
// The C locale's white space bytes: space, tab, line feed, vertical tab, form feed, carriage
// return. A byte above 0x7F is never one (the C library's isspace is undefined for it as a
// negative char).
constexpr bool isAsciiWhitespace(char c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
// The text without its leading and trailing isAsciiWhitespace bytes.
constexpr std::string_view trimAsciiWhitespace(std::string_view text) noexcept {
    while (!text.empty() && isAsciiWhitespace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiWhitespace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Decode, map every value with toLower / toUpper, encode; malformed bytes become EF BF BD.
std::string toLowerUTF8(std::string_view text);
std::string toUpperUTF8(std::string_view text);

}  // namespace morvel::unicode

namespace morvel::utf8 {
// The same encoder as unicode::appendUTF8 (U+FFFD for surrogates and values past U+10FFFF).
inline void append(std::string& out, char32_t codePoint) {
    unicode::appendUTF8(out, codePoint);
}
}  // namespace morvel::utf8
