#include "framework/core/Unicode.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvel::unicode {

namespace {

constexpr bool isContinuation(unsigned char b) noexcept {
    return (b & 0xC0) == 0x80;
}

constexpr bool isSurrogate(char32_t c) noexcept {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Counts the continuation bytes of one 8-byte word: bit 7 set and bit 6 clear.
inline std::size_t continuationBytesIn(std::uint64_t word) noexcept {
    std::uint64_t marks = word & ~(word << 1) & 0x8080808080808080ull;
    // Fold the marks (one bit per byte, at bit 7) into a byte count without popcnt.
    marks >>= 7;
    return static_cast<std::size_t>((marks * 0x0101010101010101ull) >> 56);
}

inline std::uint64_t load64(const unsigned char* p) noexcept {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// In a range of pairs (upper, upper + 1) whose upper member has the given parity.
constexpr bool isPairUpper(char32_t c, char32_t first, char32_t last, bool evenUpper) noexcept {
    return c >= first && c <= last && ((c & 1) == 0) == evenUpper;
}

}  // namespace

char32_t decodeUTF8(std::string_view text, std::size_t& offset) noexcept {
    const std::size_t size = text.size();
    if (offset >= size)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + offset;
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        ++offset;
        return lead;
    }
    std::size_t length;
    char32_t value;
    char32_t smallest;
    if (lead >= 0xC0 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        ++offset;
        return kReplacementCharacter;
    }
    if (size - offset < length) {
        ++offset;
        return kReplacementCharacter;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(p[i])) {
            ++offset;
            return kReplacementCharacter;
        }
        value = (value << 6) | (p[i] & 0x3F);
    }
    if (value < smallest || isSurrogate(value) || value > kMaxCodepoint) {
        ++offset;
        return kReplacementCharacter;
    }
    offset += length;
    return value;
}

void appendUTF8(std::string& out, char32_t c) {
    if (isSurrogate(c) || c > kMaxCodepoint)
        c = kReplacementCharacter;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        const char bytes[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 2);
    } else if (c < 0x10000) {
        const char bytes[3] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                               static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 3);
    } else {
        const char bytes[4] = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                               static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 4);
    }
}

bool isValidUTF8(std::string_view text) noexcept {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t offset = 0;
    while (offset < text.size()) {
        // ASCII runs, eight bytes at a time.
        while (offset + 8 <= text.size() && (load64(bytes + offset) & 0x8080808080808080ull) == 0)
            offset += 8;
        if (offset >= text.size())
            break;
        if (bytes[offset] < 0x80) {
            ++offset;
            continue;
        }
        const std::size_t start = offset;
        // A well-formed sequence decodes to a value other than U+FFFD, or is EF BF BD itself.
        if (decodeUTF8(text, offset) == kReplacementCharacter && offset - start != 3)
            return false;
    }
    return true;
}

std::string toValidUTF8(std::string_view text) {
    if (isValidUTF8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (std::size_t offset = 0; offset < text.size();)
        appendUTF8(out, decodeUTF8(text, offset));
    return out;
}

std::string_view truncateUTF8(std::string_view text, std::size_t maxBytes) noexcept {
    if (text.size() <= maxBytes)
        return text;
    // The text is longer than maxBytes, so the walk passes maxBytes before it ends.
    std::size_t end = 0, next = 0;
    while (true) {
        decodeUTF8(text, next);
        if (next > maxBytes)
            return text.substr(0, end);
        end = next;
    }
}

std::size_t countCodepoints(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    std::size_t continuations = 0;
#if defined(__SSE2__)
    // 32 bytes a step: a byte is a continuation byte when, read signed, it is below -64.
    // Per-lane counters of at most 2 a step are folded every 127 steps, before they overflow.
    const __m128i threshold = _mm_set1_epi8(-64);
    while (size - i >= 32) {
        std::size_t steps = (size - i) / 32;
        if (steps > 127)
            steps = 127;
        __m128i counts = _mm_setzero_si128();
        for (std::size_t s = 0; s < steps; ++s, i += 32) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
            counts = _mm_sub_epi8(counts, _mm_cmplt_epi8(a, threshold));
            counts = _mm_sub_epi8(counts, _mm_cmplt_epi8(b, threshold));
        }
        __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        continuations += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                         static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#else
    for (; size - i >= 32; i += 32)
        continuations += continuationBytesIn(load64(p + i)) + continuationBytesIn(load64(p + i + 8)) +
                         continuationBytesIn(load64(p + i + 16)) + continuationBytesIn(load64(p + i + 24));
#endif
    for (; size - i >= 8; i += 8)
        continuations += continuationBytesIn(load64(p + i));
    for (; i < size; ++i)
        continuations += isContinuation(p[i]) ? 1 : 0;
    return size - continuations;
}

std::u16string utf8ToUTF16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        char32_t c = decodeUTF8(text, offset);
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
    }
    return out;
}

std::string utf16ToUTF8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            appendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
            ++i;
        } else {
            appendUTF8(out, unit);  // a lone surrogate becomes U+FFFD here
        }
    }
    return out;
}

std::u32string utf8ToUTF32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size())
        out.push_back(decodeUTF8(text, offset));
    return out;
}

std::string utf32ToUTF8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        appendUTF8(out, c);
    return out;
}

std::wstring utf8ToWide(std::string_view text) {
    static_assert(sizeof(wchar_t) == 4, "wide text holds UTF-32 code points");
    std::wstring out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size())
        out.push_back(static_cast<wchar_t>(decodeUTF8(text, offset)));
    return out;
}

std::string wideToUTF8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        appendUTF8(out, static_cast<char32_t>(c));
    return out;
}

char32_t toLower(char32_t c) noexcept {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    if (c < 0x100)
        return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 0x20 : c;
    if (c < 0x250) {
        if (c == 0x130)
            return 'i';
        if (c == 0x178)
            return 0xFF;
        if (c == 0x1C4 || c == 0x1C5 || c == 0x1C7 || c == 0x1C8 || c == 0x1CA || c == 0x1CB)
            return (c == 0x1C4 || c == 0x1C7 || c == 0x1CA) ? c + 2 : c + 1;
        if (c == 0x1F1 || c == 0x1F2)
            return 0x1F3;
        if (isPairUpper(c, 0x100, 0x12F, true) || isPairUpper(c, 0x132, 0x137, true) ||
            isPairUpper(c, 0x139, 0x148, false) || isPairUpper(c, 0x14A, 0x177, true) ||
            isPairUpper(c, 0x179, 0x17E, false) || isPairUpper(c, 0x1CD, 0x1DC, false) ||
            isPairUpper(c, 0x1DE, 0x1EF, true) || isPairUpper(c, 0x1F8, 0x21F, true) ||
            isPairUpper(c, 0x222, 0x233, true))
            return c + 1;
        return c;
    }
    if (c < 0x400) {
        if (c == 0x386)
            return 0x3AC;
        if (c >= 0x388 && c <= 0x38A)
            return c + 0x25;
        if (c == 0x38C)
            return 0x3CC;
        if (c == 0x38E || c == 0x38F)
            return c + 0x3F;
        if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3A9))
            return c + 0x20;
        return isPairUpper(c, 0x3D8, 0x3EF, true) ? c + 1 : c;
    }
    if (c < 0x530) {
        if (c <= 0x40F)
            return c + 0x50;
        if (c <= 0x42F)
            return c + 0x20;
        if (c == 0x4C0)
            return 0x4CF;
        if (isPairUpper(c, 0x460, 0x481, true) || isPairUpper(c, 0x48A, 0x4BF, true) ||
            isPairUpper(c, 0x4C1, 0x4CE, false) || isPairUpper(c, 0x4D0, 0x52F, true))
            return c + 1;
        return c;
    }
    if (c >= 0x531 && c <= 0x556)
        return c + 0x30;
    if (c >= 0x1E00 && c <= 0x1EFF) {
        if (c == 0x1E9E)
            return 0xDF;
        return (isPairUpper(c, 0x1E00, 0x1E95, true) || isPairUpper(c, 0x1EA0, 0x1EFF, true)) ? c + 1 : c;
    }
    if (c >= 0xFF21 && c <= 0xFF3A)
        return c + 0x20;
    return c;
}

char32_t toUpper(char32_t c) noexcept {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    if (c < 0x100) {
        if (c == 0xB5)
            return 0x39C;
        if (c == 0xFF)
            return 0x178;
        return (c >= 0xE0 && c <= 0xFE && c != 0xF7) ? c - 0x20 : c;
    }
    if (c < 0x250) {
        if (c == 0x131)
            return 'I';
        if (c == 0x17F)
            return 'S';
        if (c == 0x1C5 || c == 0x1C6 || c == 0x1C8 || c == 0x1C9 || c == 0x1CB || c == 0x1CC)
            return (c == 0x1C6 || c == 0x1C9 || c == 0x1CC) ? c - 2 : c - 1;
        if (c == 0x1F2 || c == 0x1F3)
            return 0x1F1;
        // The lower member of a pair is upper + 1, so its parity is the opposite one.
        if (isPairUpper(c, 0x101, 0x12F, false) || isPairUpper(c, 0x133, 0x137, false) ||
            isPairUpper(c, 0x13A, 0x148, true) || isPairUpper(c, 0x14B, 0x177, false) ||
            isPairUpper(c, 0x17A, 0x17E, true) || isPairUpper(c, 0x1CE, 0x1DC, true) ||
            isPairUpper(c, 0x1DF, 0x1EF, false) || isPairUpper(c, 0x1F9, 0x21F, false) ||
            isPairUpper(c, 0x223, 0x233, false))
            return c - 1;
        return c;
    }
    if (c < 0x400) {
        if (c == 0x3AC)
            return 0x386;
        if (c >= 0x3AD && c <= 0x3AF)
            return c - 0x25;
        if (c == 0x3CC)
            return 0x38C;
        if (c == 0x3CD || c == 0x3CE)
            return c - 0x3F;
        if (c == 0x3C2)
            return 0x3A3;
        if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3C9))
            return c - 0x20;
        return isPairUpper(c, 0x3D9, 0x3EF, false) ? c - 1 : c;
    }
    if (c < 0x530) {
        if (c >= 0x430 && c <= 0x44F)
            return c - 0x20;
        if (c >= 0x450 && c <= 0x45F)
            return c - 0x50;
        if (c == 0x4CF)
            return 0x4C0;
        if (isPairUpper(c, 0x461, 0x481, false) || isPairUpper(c, 0x48B, 0x4BF, false) ||
            isPairUpper(c, 0x4C2, 0x4CE, true) || isPairUpper(c, 0x4D1, 0x52F, false))
            return c - 1;
        return c;
    }
    if (c >= 0x561 && c <= 0x586)
        return c - 0x30;
    if (c >= 0x1E00 && c <= 0x1EFF)
        return (isPairUpper(c, 0x1E01, 0x1E95, false) || isPairUpper(c, 0x1EA1, 0x1EFF, false)) ? c - 1 : c;
    if (c >= 0xFF41 && c <= 0xFF5A)
        return c - 0x20;
    return c;
}

bool isUpperCase(char32_t c) noexcept {
    return toLower(c) != c;
}

bool isLowerCase(char32_t c) noexcept {
    return toUpper(c) != c || c == 0xDF;
}

bool isDigit(char32_t c) noexcept {
    return c >= '0' && c <= '9';
}

bool isLetter(char32_t c) noexcept {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (c < 0xC0)
        return c == 0xAA || c == 0xB5 || c == 0xBA;
    if (c <= 0x24F)
        return c != 0xD7 && c != 0xF7;
    if (c < 0x370)
        return false;
    if (c <= 0x3FF)
        return c != 0x375 && c != 0x37E && c != 0x384 && c != 0x385 && c != 0x387;
    if (c <= 0x52F)
        return c < 0x482 || c > 0x489;
    if (c < 0x1E00)
        return (c >= 0x531 && c <= 0x587) || (c >= 0x5D0 && c <= 0x5EA) || (c >= 0x620 && c <= 0x64A) ||
               (c >= 0x671 && c <= 0x6D3);
    if (c <= 0x1FFF)
        return true;
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3);
}

bool isLetterOrDigit(char32_t c) noexcept {
    return isDigit(c) || isLetter(c);
}

bool isWhitespace(char32_t c) noexcept {
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85)
        return false;
    if (c < 0x1680)
        return c == 0x85 || c == 0xA0;
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

namespace {

template <char32_t (*map)(char32_t) noexcept>
std::string mapUTF8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[offset]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(map(b)));
            ++offset;
        } else {
            appendUTF8(out, map(decodeUTF8(text, offset)));
        }
    }
    return out;
}

}  // namespace

std::string toLowerUTF8(std::string_view text) {
    return mapUTF8<toLower>(text);
}

std::string toUpperUTF8(std::string_view text) {
    return mapUTF8<toUpper>(text);
}

}  // namespace morvel::unicode
