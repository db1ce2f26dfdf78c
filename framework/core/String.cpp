#include "framework/core/String.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/core/NumberFormat.h"
#include "framework/core/Unicode.h"

namespace morvel {

namespace {

using unicode::decodeUTF8;

constexpr bool isContinuation(char b) noexcept {
    return (static_cast<unsigned char>(b) & 0xC0) == 0x80;
}

constexpr bool isQuote(char b) noexcept {
    return b == '"' || b == '\'';
}

int clampToInt(std::size_t n) noexcept {
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

std::size_t startOffset(int startByte) noexcept {
    return startByte < 0 ? 0 : static_cast<std::size_t>(startByte);
}

// The UTF-8 form of one code point, after the replacement rule.
struct Encoded {
    char bytes[4];
    std::size_t size;
    std::string_view view() const noexcept { return {bytes, size}; }
};

Encoded encode(char32_t c) noexcept {
    std::string s;  // short-string storage, no allocation
    unicode::appendUTF8(s, c);
    Encoded e{};
    e.size = s.size();
    std::memcpy(e.bytes, s.data(), s.size());
    return e;
}

bool setContains(std::string_view set, char32_t c) noexcept {
    std::size_t offset = 0;
    while (offset < set.size())
        if (decodeUTF8(set, offset) == c)
            return true;
    return false;
}

// Offset of the byte that starts the last sequence, stepping back over continuation bytes.
std::size_t lastCharacterStart(std::string_view text, std::size_t end) noexcept {
    std::size_t p = end - 1;
    while (p > 0 && isContinuation(text[p]))
        --p;
    return p;
}

// Decodes, maps each character and re-encodes; malformed bytes come out as U+FFFD.
template <typename Map>
std::string recode(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        char32_t c = decodeUTF8(text, offset);
        if (auto mapped = map(c); mapped.has_value())
            unicode::appendUTF8(out, *mapped);
    }
    return out;
}

struct Optional32 {
    char32_t value;
    bool present;
    bool has_value() const noexcept { return present; }
    char32_t operator*() const noexcept { return value; }
};

inline Optional32 keep(char32_t c) noexcept {
    return {c, true};
}
inline Optional32 drop() noexcept {
    return {0, false};
}

}  // namespace

// ---- Construction and conversion ----

String::String(std::u16string_view utf16) : bytes_(unicode::utf16ToUTF8(utf16)) {}

String::String(std::u32string_view utf32) : bytes_(unicode::utf32ToUTF8(utf32)) {}

String::String(const wchar_t* wide) {
    if (wide != nullptr)
        bytes_ = unicode::wideToUTF8(wide);
}

String String::fromCodepoint(char32_t codePoint) {
    std::string s;
    unicode::appendUTF8(s, codePoint);
    return String(std::move(s));
}

String String::fromNumber(std::int64_t value) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return String(buffer, static_cast<std::size_t>(end - buffer));
}

String String::fromNumber(std::uint64_t value) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return String(buffer, static_cast<std::size_t>(end - buffer));
}

String String::fromNumber(double value, int decimals) {
    return String(numfmt::formatDouble(value, decimals));
}

String String::fromNumber(float value, int decimals) {
    if (decimals < 0)
        return String(numfmt::formatFloatShortest(value));
    return String(numfmt::formatDouble(static_cast<double>(value), decimals));
}

String String::toHexString(std::uint64_t value, int minimumDigits) {
    static constexpr char digits[] = "0123456789abcdef";
    char buffer[16];
    std::size_t count = 0;
    do {
        buffer[15 - count++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string text;
    if (minimumDigits > static_cast<int>(count))
        text.assign(static_cast<std::size_t>(minimumDigits) - count, '0');
    text.append(buffer + 16 - count, count);
    return String(std::move(text));
}

String String::toHexString(const void* bytes, std::size_t count, int groupSize) {
    static constexpr char digits[] = "0123456789abcdef";
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::string text;
    if (count == 0 || p == nullptr)
        return String();
    const std::size_t group = groupSize > 0 ? static_cast<std::size_t>(groupSize) : 0;
    text.reserve(count * 2 + (group > 0 ? count / group : 0));
    for (std::size_t i = 0; i < count; ++i) {
        if (group > 0 && i > 0 && i % group == 0)
            text.push_back(' ');
        text.push_back(digits[p[i] >> 4]);
        text.push_back(digits[p[i] & 0xF]);
    }
    return String(std::move(text));
}

String String::formatted(const char* format, ...) {
    if (format == nullptr)
        return String();
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    char local[256];
    const int needed = std::vsnprintf(local, sizeof local, format, args);
    va_end(args);
    String result;
    if (needed > 0) {
        if (static_cast<std::size_t>(needed) < sizeof local) {
            result = String(local, static_cast<std::size_t>(needed));
        } else {
            std::string text(static_cast<std::size_t>(needed) + 1, '\0');
            std::vsnprintf(text.data(), text.size(), format, again);
            text.resize(static_cast<std::size_t>(needed));
            result = String(std::move(text));
        }
    }
    va_end(again);
    return result;
}

String String::repeatedString(std::string_view text, int count) {
    std::string out;
    if (count <= 0 || text.empty())
        return String();
    out.reserve(text.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out.append(text);
    return String(std::move(out));
}

std::u16string String::toUTF16() const {
    return unicode::utf8ToUTF16(bytes_);
}

std::u32string String::toUTF32() const {
    return unicode::utf8ToUTF32(bytes_);
}

std::wstring String::toWideString() const {
    return unicode::utf8ToWide(bytes_);
}

String& String::operator+=(char32_t codePoint) {
    unicode::appendUTF8(bytes_, codePoint);
    return *this;
}

// ---- Length and character access ----

int String::length() const noexcept {
    return clampToInt(unicode::countCodepoints(bytes_));
}

char32_t String::operator[](int index) const noexcept {
    if (index < 0)
        return 0;
    std::size_t offset = 0;
    for (int i = 0; i < index && offset < bytes_.size(); ++i)
        decodeUTF8(bytes_, offset);
    return decodeUTF8(bytes_, offset);
}

char32_t String::getLastCharacter() const noexcept {
    if (bytes_.empty())
        return 0;
    std::size_t offset = lastCharacterStart(bytes_, bytes_.size());
    return decodeUTF8(bytes_, offset);
}

// ---- Comparison and hashing ----

int String::compare(std::string_view other) const noexcept {
    const int c = toStringView().compare(other);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int String::compareIgnoreCase(std::string_view other) const noexcept {
    std::size_t a = 0, b = 0;
    while (a < bytes_.size() && b < other.size()) {
        const char32_t ca = unicode::toLower(decodeUTF8(bytes_, a));
        const char32_t cb = unicode::toLower(decodeUTF8(other, b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a < bytes_.size())
        return 1;
    return b < other.size() ? -1 : 0;
}

int String::compareNatural(std::string_view other) const noexcept {
    const std::string_view a = bytes_;
    const std::string_view& b = other;
    if (a.empty())
        return b.empty() ? 0 : -1;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // The bytes both start with compare equal; the walk starts after them, backed up to the start
    // of the character and of the digit run that they end in (paths share long prefixes).
    std::size_t same = std::size_t(
        std::mismatch(a.begin(), a.begin() + std::ptrdiff_t(std::min(a.size(), b.size())), b.begin()).first -
        a.begin());
    const auto continues = [](std::string_view s, std::size_t at) {
        return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
    };
    while (same > 0 && (continues(a, same) || continues(b, same)))
        --same;
    while (same > 0 && isDigit(a[same - 1]))
        --same;
    if (same == a.size())
        return same < b.size() ? -1 : 0;
    std::size_t i = same, j = same;
    while (j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            std::size_t runA = i, runB = j;
            while (runA < a.size() && isDigit(a[runA]))
                ++runA;
            while (runB < b.size() && isDigit(b[runB]))
                ++runB;
            const std::size_t lengthA = runA - i, lengthB = runB - j;
            if (lengthA != lengthB)
                return lengthA < lengthB ? -1 : 1;
            const int c = a.substr(i, lengthA).compare(b.substr(j, lengthB));
            if (c != 0)
                return c < 0 ? -1 : 1;
            i = runA;
            j = runB;
        } else {
            const char32_t ca = unicode::toLower(decodeUTF8(a, i));
            const char32_t cb = unicode::toLower(decodeUTF8(b, j));
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        if (i >= a.size())
            return j < b.size() ? -1 : 0;
    }
    return 1;
}

std::uint64_t String::hash() const noexcept {
    constexpr std::uint64_t prime = 0x100000001B3ull;
    std::uint64_t h = 0x14650FB0739D0383ull;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data());
    const std::size_t size = bytes_.size();
    std::size_t i = 0;
    // FNV-1a is a chain of dependent multiplies; loading a word at a time keeps the loads off it.
    for (; size - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        for (int k = 0; k < 8; ++k) {
            h = (h ^ (word & 0xFF)) * prime;
            word >>= 8;
        }
    }
    for (; i < size; ++i)
        h = (h ^ p[i]) * prime;
    return h;
}

// ---- Byte-wise search ----

int String::indexOf(std::string_view text, int startByte) const noexcept {
    const std::size_t start = startOffset(startByte);
    if (start > bytes_.size())
        return -1;
    const std::size_t found = toStringView().find(text, start);
    return found == std::string_view::npos ? -1 : clampToInt(found);
}

int String::lastIndexOf(std::string_view text) const noexcept {
    const std::size_t found = toStringView().rfind(text);
    return found == std::string_view::npos ? -1 : clampToInt(found);
}

// ---- Searching and testing ----

bool String::containsChar(char32_t codePoint) const noexcept {
    // Any other value is only ever decoded from its own well-formed bytes, which begin at a
    // decoding boundary wherever they occur; U+FFFD also comes from malformed bytes.
    if (codePoint != unicode::kReplacementCharacter) {
        if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > unicode::kMaxCodepoint)
            return false;
        return toStringView().find(encode(codePoint).view()) != std::string_view::npos;
    }
    std::size_t offset = 0;
    while (offset < bytes_.size())
        if (decodeUTF8(bytes_, offset) == codePoint)
            return true;
    return false;
}

bool String::containsAnyOf(std::string_view set) const noexcept {
    std::size_t offset = 0;
    while (offset < bytes_.size())
        if (setContains(set, decodeUTF8(bytes_, offset)))
            return true;
    return false;
}

bool String::containsOnly(std::string_view set) const noexcept {
    std::size_t offset = 0;
    while (offset < bytes_.size())
        if (!setContains(set, decodeUTF8(bytes_, offset)))
            return false;
    return true;
}

bool String::containsNonWhitespaceChars() const noexcept {
    std::size_t offset = 0;
    while (offset < bytes_.size())
        if (!unicode::isWhitespace(decodeUTF8(bytes_, offset)))
            return true;
    return false;
}

bool String::containsIgnoreCase(std::string_view text) const {
    return indexOfIgnoreCase(text, 0) != -1;
}

int String::indexOfIgnoreCase(std::string_view text, int startByte) const {
    const std::size_t start = startOffset(startByte);
    if (text.empty())
        return start <= bytes_.size() ? clampToInt(start) : -1;
    if (start >= bytes_.size())
        return -1;
    const std::u32string needle = unicode::utf8ToUTF32(unicode::toLowerUTF8(text));
    // Naive scan over decoding boundaries: every candidate start decodes forward; no copy of
    // the text is made, so repeated calls (replace, last occurrence) stay linear per match.
    std::size_t candidate = start;
    while (candidate < bytes_.size()) {
        std::size_t offset = candidate;
        const char32_t first = unicode::toLower(decodeUTF8(bytes_, offset));
        const std::size_t next = offset;
        if (first == needle[0]) {
            std::size_t k = 1;
            while (k < needle.size() && offset < bytes_.size() &&
                   unicode::toLower(decodeUTF8(bytes_, offset)) == needle[k])
                ++k;
            if (k == needle.size())
                return clampToInt(candidate);
            // The text ran out inside the needle; later candidates decode a suffix of this
            // same run of characters, so none of them can match either.
            if (offset >= bytes_.size())
                return -1;
        }
        candidate = next;
    }
    return -1;
}

int String::indexOfAnyOf(std::string_view set, int startByte) const noexcept {
    std::size_t offset = startOffset(startByte);
    while (offset < bytes_.size()) {
        const std::size_t at = offset;
        if (setContains(set, decodeUTF8(bytes_, offset)))
            return clampToInt(at);
    }
    return -1;
}

bool String::startsWithIgnoreCase(std::string_view text) const {
    // Both lower-cased texts are well-formed UTF-8, so their byte-wise prefix test is the
    // character-wise one done here without building them.
    std::size_t a = 0, b = 0;
    while (b < text.size()) {
        if (a >= bytes_.size())
            return false;
        if (unicode::toLower(decodeUTF8(bytes_, a)) != unicode::toLower(decodeUTF8(text, b)))
            return false;
    }
    return true;
}

bool String::endsWithIgnoreCase(std::string_view text) const {
    return std::string_view(unicode::toLowerUTF8(bytes_)).ends_with(unicode::toLowerUTF8(text));
}

bool String::startsWithChar(char32_t codePoint) const noexcept {
    return !bytes_.empty() && toStringView().starts_with(encode(codePoint).view());
}

bool String::endsWithChar(char32_t codePoint) const noexcept {
    return !bytes_.empty() && toStringView().ends_with(encode(codePoint).view());
}

bool String::matchesWildcard(std::string_view pattern, bool ignoreCase) const {
    if (ignoreCase)
        return wildcardMatch(unicode::utf8ToUTF32(unicode::toLowerUTF8(bytes_)),
                             unicode::utf8ToUTF32(unicode::toLowerUTF8(pattern)));
    return wildcardMatch(unicode::utf8ToUTF32(bytes_), unicode::utf8ToUTF32(pattern));
}

bool String::isQuotedString() const noexcept {
    std::size_t offset = 0;
    while (offset < bytes_.size()) {
        std::size_t next = offset;
        if (!unicode::isWhitespace(decodeUTF8(bytes_, next)))
            return isQuote(bytes_[offset]);
        offset = next;
    }
    return false;
}

bool wildcardMatch(std::u32string_view text, std::u32string_view pattern) noexcept {
    // Greedy matching that returns to the last star on a mismatch. Whether a match exists
    // does not depend on the order in which star lengths are tried, and one saved star is
    // enough: later stars subsume every choice of earlier ones.
    std::size_t t = 0, p = 0;
    std::size_t starPattern = std::u32string_view::npos, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            starPattern = p++;
            starText = t;
        } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starPattern != std::u32string_view::npos) {
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

// ---- Substrings ----

String String::substring(int startByte, int endByte) const {
    const std::size_t start = startOffset(startByte);
    if (endByte <= 0 || static_cast<std::size_t>(endByte) <= start || start >= bytes_.size())
        return String();
    const std::size_t end = std::min(static_cast<std::size_t>(endByte), bytes_.size());
    return String(bytes_.substr(start, end - start));
}

String String::substring(int startByte) const {
    const std::size_t start = startOffset(startByte);
    if (start >= bytes_.size())
        return String();
    return String(bytes_.substr(start));
}

String String::substringChars(int firstChar, int count) const {
    if (count <= 0)
        return String();
    std::size_t start = 0;
    for (int i = 0; i < firstChar && start < bytes_.size(); ++i)
        decodeUTF8(bytes_, start);
    std::size_t end = start;
    for (int i = 0; i < count && end < bytes_.size(); ++i)
        decodeUTF8(bytes_, end);
    return String(bytes_.substr(start, end - start));
}

String String::dropLastCharacters(int count) const {
    if (count <= 0)
        return *this;
    if (count >= length())
        return String();
    std::size_t end = bytes_.size();
    for (int i = 0; i < count; ++i)
        end = lastCharacterStart(bytes_, end);
    return String(bytes_.substr(0, end));
}

String String::getLastCharacters(int count) const {
    if (count <= 0)
        return String();
    if (count >= length())
        return *this;
    std::size_t start = bytes_.size();
    for (int i = 0; i < count; ++i)
        start = lastCharacterStart(bytes_, start);
    return String(bytes_.substr(start));
}

namespace {

int firstMatch(const String& s, std::string_view text, bool ignoreCase) {
    return ignoreCase ? s.indexOfIgnoreCase(text, 0) : s.indexOf(text, 0);
}

int lastMatch(const String& s, std::string_view text, bool ignoreCase) {
    if (!ignoreCase)
        return s.lastIndexOf(text);
    int last = -1;
    for (int found = s.indexOfIgnoreCase(text, 0); found != -1; found = s.indexOfIgnoreCase(text, found + 1))
        last = found;
    return last;
}

int matchEnd(int found, std::string_view text) {
    return clampToInt(static_cast<std::size_t>(found) + text.size());
}

}  // namespace

String String::fromFirstOccurrenceOf(std::string_view text, bool includeSubString, bool ignoreCase) const {
    if (text.empty())
        return *this;
    const int found = firstMatch(*this, text, ignoreCase);
    if (found < 0)
        return String();
    return substring(includeSubString ? found : matchEnd(found, text));
}

String String::fromLastOccurrenceOf(std::string_view text, bool includeSubString, bool ignoreCase) const {
    if (text.empty())
        return String();
    const int found = lastMatch(*this, text, ignoreCase);
    if (found < 0)
        return *this;
    return substring(includeSubString ? found : matchEnd(found, text));
}

String String::upToFirstOccurrenceOf(std::string_view text, bool includeSubString, bool ignoreCase) const {
    if (text.empty())
        return String();
    const int found = firstMatch(*this, text, ignoreCase);
    if (found < 0)
        return *this;
    return substring(0, includeSubString ? matchEnd(found, text) : found);
}

String String::upToLastOccurrenceOf(std::string_view text, bool includeSubString, bool ignoreCase) const {
    if (text.empty())
        return *this;
    const int found = lastMatch(*this, text, ignoreCase);
    if (found < 0)
        return *this;
    return substring(0, includeSubString ? matchEnd(found, text) : found);
}

// ---- Replacing and removing ----

String String::replace(std::string_view find, std::string_view replacement, bool ignoreCase) const {
    if (find.empty())
        return *this;
    const std::size_t findCharacters = unicode::countCodepoints(find);
    std::string out;
    std::size_t b = 0;
    while (b <= bytes_.size()) {
        std::size_t match;
        if (ignoreCase) {
            const int found = indexOfIgnoreCase(find, clampToInt(b));
            match = found < 0 ? std::string::npos : static_cast<std::size_t>(found);
        } else {
            match = bytes_.find(find, b);
        }
        if (match == std::string::npos)
            break;
        out.append(bytes_, b, match - b);
        out.append(replacement);
        if (ignoreCase) {
            // A find text of only continuation bytes counts no characters yet matches U+FFFD:
            // step at least one character so the scan always moves on.
            std::size_t next = match;
            const std::size_t steps = std::max<std::size_t>(findCharacters, 1);
            for (std::size_t i = 0; i < steps && next < bytes_.size(); ++i)
                decodeUTF8(bytes_, next);
            b = next;
        } else {
            b = match + find.size();
        }
    }
    if (b < bytes_.size())
        out.append(bytes_, b, std::string::npos);
    return String(std::move(out));
}

String String::replaceCharacter(char32_t from, char32_t to) const {
    return String(recode(bytes_, [&](char32_t c) { return keep(c == from ? to : c); }));
}

String String::replaceCharacters(std::string_view from, std::string_view to) const {
    const std::u32string fromChars = unicode::utf8ToUTF32(from);
    const std::u32string toChars = unicode::utf8ToUTF32(to);
    return String(recode(bytes_, [&](char32_t c) {
        const std::size_t i = fromChars.find(c);
        return keep(i != std::u32string::npos && i < toChars.size() ? toChars[i] : c);
    }));
}

String String::removeCharacters(std::string_view set) const {
    return String(recode(bytes_, [&](char32_t c) { return setContains(set, c) ? drop() : keep(c); }));
}

String String::retainCharacters(std::string_view set) const {
    return String(recode(bytes_, [&](char32_t c) { return setContains(set, c) ? keep(c) : drop(); }));
}

// ---- Trimming, case, padded copies, quoting, reversing ----

namespace {

template <typename Drop>
std::size_t trimmedStart(std::string_view text, Drop dropThis) noexcept {
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t next = offset;
        if (!dropThis(decodeUTF8(text, next)))
            break;
        offset = next;
    }
    return offset;
}

template <typename Drop>
std::size_t trimmedEnd(std::string_view text, std::size_t start, Drop dropThis) noexcept {
    std::size_t end = text.size();
    while (end > start) {
        std::size_t last = lastCharacterStart(text, end);
        if (last < start)
            last = start;
        std::size_t offset = last;
        if (!dropThis(decodeUTF8(text.substr(0, end), offset)))
            break;
        end = last;
    }
    return end;
}

bool whitespace(char32_t c) noexcept {
    return unicode::isWhitespace(c);
}

}  // namespace

String String::trimStart() const {
    return substring(clampToInt(trimmedStart(bytes_, whitespace)));
}

String String::trimEnd() const {
    return String(bytes_.substr(0, trimmedEnd(bytes_, 0, whitespace)));
}

String String::trim() const {
    const std::size_t start = trimmedStart(bytes_, whitespace);
    const std::size_t end = trimmedEnd(bytes_, start, whitespace);
    return String(bytes_.substr(start, end - start));
}

String String::trimCharactersAtStart(std::string_view set) const {
    if (set.empty())
        return *this;
    return substring(clampToInt(trimmedStart(bytes_, [&](char32_t c) { return setContains(set, c); })));
}

String String::trimCharactersAtEnd(std::string_view set) const {
    if (set.empty())
        return *this;
    return String(bytes_.substr(0, trimmedEnd(bytes_, 0, [&](char32_t c) { return setContains(set, c); })));
}

String String::toUpperCase() const {
    return String(unicode::toUpperUTF8(bytes_));
}

String String::toLowerCase() const {
    return String(unicode::toLowerUTF8(bytes_));
}

String String::paddedLeft(char32_t padding, int minimumLength) const {
    const int missing = minimumLength - length();
    if (missing <= 0)
        return *this;
    const Encoded pad = encode(padding);
    std::string out;
    out.reserve(pad.size * static_cast<std::size_t>(missing) + bytes_.size());
    for (int i = 0; i < missing; ++i)
        out.append(pad.view());
    out.append(bytes_);
    return String(std::move(out));
}

String String::paddedRight(char32_t padding, int minimumLength) const {
    const int missing = minimumLength - length();
    if (missing <= 0)
        return *this;
    const Encoded pad = encode(padding);
    std::string out;
    out.reserve(pad.size * static_cast<std::size_t>(missing) + bytes_.size());
    out.append(bytes_);
    for (int i = 0; i < missing; ++i)
        out.append(pad.view());
    return String(std::move(out));
}

String String::quoted(char quote) const {
    std::string out;
    out.reserve(bytes_.size() + 2);
    out.push_back(quote);
    out.append(bytes_);
    out.push_back(quote);
    return String(std::move(out));
}

String String::unquoted() const {
    if (bytes_.empty())
        return String();
    const std::size_t start = isQuote(bytes_.front()) ? 1 : 0;
    const std::size_t end = bytes_.size() - (isQuote(bytes_.back()) ? 1 : 0);
    if (end <= start)
        return String();
    return String(bytes_.substr(start, end - start));
}

String String::reversed() const {
    std::u32string chars = unicode::utf8ToUTF32(bytes_);
    std::reverse(chars.begin(), chars.end());
    return String(unicode::utf32ToUTF8(chars));
}

// ---- Splitting ----

StringArray String::split(std::string_view breakCharacters, std::string_view quoteCharacters) const {
    return StringArray::fromTokens(bytes_, breakCharacters, quoteCharacters);
}

StringArray String::splitLines() const {
    return StringArray::fromLines(bytes_);
}

// ---- Number parsing ----

std::int64_t String::getLargeIntValue() const noexcept {
    std::size_t i = 0;
    while (i < bytes_.size() && unicode::isWhitespace(static_cast<unsigned char>(bytes_[i])))
        ++i;
    bool negative = false;
    if (i < bytes_.size() && (bytes_[i] == '+' || bytes_[i] == '-')) {
        negative = bytes_[i] == '-';
        ++i;
    }
    std::uint64_t value = 0;  // wraps modulo 2^64
    for (; i < bytes_.size() && bytes_[i] >= '0' && bytes_[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::uint64_t>(bytes_[i] - '0');
    return static_cast<std::int64_t>(negative ? 0 - value : value);
}

int String::getIntValue() const noexcept {
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(getLargeIntValue())));
}

double String::getDoubleValue() const noexcept {
    std::size_t consumed = 0;
    return numfmt::scanDouble(bytes_, consumed);
}

std::uint64_t String::getHexValue64() const noexcept {
    std::uint64_t value = 0;
    for (char c : bytes_) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            continue;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

int String::getTrailingIntValue() const noexcept {
    std::size_t start = bytes_.size();
    while (start > 0 && bytes_[start - 1] >= '0' && bytes_[start - 1] <= '9')
        --start;
    if (start == bytes_.size())
        return 0;
    const auto magnitude = static_cast<std::uint64_t>(String(bytes_.substr(start)).getLargeIntValue());
    const std::uint64_t value = (start > 0 && bytes_[start - 1] == '-') ? 0 - magnitude : magnitude;
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

bool String::isIntegerString() const {
    const String t = trim();
    std::string_view s = t.toStringView();
    if (!s.empty() && (s[0] == '+' || s[0] == '-'))
        s.remove_prefix(1);
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool String::isNumberString() const {
    const String t = trim();
    if (t.isEmpty())
        return false;
    std::size_t consumed = 0;
    numfmt::scanDouble(t.toStringView(), consumed);
    return consumed == t.sizeInBytes();
}

// ---- Concatenation ----

String operator+(const String& a, const String& b) {
    std::string out;
    out.reserve(a.sizeInBytes() + b.sizeInBytes());
    out.append(a.toStringView()).append(b.toStringView());
    return String(std::move(out));
}

String operator+(String&& a, const String& b) {
    a += b;
    return std::move(a);
}

}  // namespace morvel
