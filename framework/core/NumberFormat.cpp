#include "framework/core/NumberFormat.h"

#include "framework/core/Unicode.h"

#include <locale.h>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace morvel::numfmt {

namespace {

// Every digit of a double after the point beyond this position is zero (2^-1074 has 1074).
constexpr int kMaxSignificantDecimals = 1074;

// The C locale, for the rare texts that std::from_chars does not read (hexadecimal floats,
// overflow and underflow), so strtod's answers never depend on the process locale.
locale_t cLocale() noexcept {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::size_t writeSpecial(double value, char* out) noexcept {
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    if (value > 0) {
        std::memcpy(out, "inf", 3);
        return 3;
    }
    std::memcpy(out, "-inf", 4);
    return 4;
}

// Re-lays a shortest scientific text ("-d.ddde+XX", as std::to_chars writes it) in plain form
// when that is not longer; the exponent form is kept only when strictly shorter.
std::size_t layoutShortest(char* text, std::size_t length) noexcept {
    const std::size_t sign = text[0] == '-' ? 1 : 0;
    const char* e = static_cast<const char*>(std::memchr(text, 'e', length));
    const std::size_t mantissa = static_cast<std::size_t>(e - text) - sign;  // "d" or "d.ddd"
    const std::size_t count = mantissa > 1 ? mantissa - 1 : 1;
    int exponent = 0;
    for (const char* p = e + 2; p < text + length; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (e[1] == '-')
        exponent = -exponent;

    std::size_t plainLength;
    if (exponent < 0)
        plainLength = sign + 2 + static_cast<std::size_t>(-exponent - 1) + count;
    else if (static_cast<std::size_t>(exponent) + 1 < count)
        plainLength = sign + count + 1;
    else
        plainLength = sign + static_cast<std::size_t>(exponent) + 1;
    if (length < plainLength)
        return length;

    char digits[24];
    digits[0] = text[sign];
    std::memcpy(digits + 1, text + sign + 2, count - 1);
    char* out = text + sign;
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', static_cast<std::size_t>(-exponent - 1));
        std::memcpy(out + (-exponent - 1), digits, count);
    } else if (static_cast<std::size_t>(exponent) + 1 < count) {
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        std::memcpy(out, digits, whole);
        out[whole] = '.';
        std::memcpy(out + whole + 1, digits + whole, count - whole);
    } else {
        std::memcpy(out, digits, count);
        std::memset(out + count, '0', static_cast<std::size_t>(exponent) + 1 - count);
    }
    return plainLength;
}

// Below 2^53 (2^24 for floats) std::to_chars without a format makes the same choice with
// the same digits: fixed unless scientific is strictly shorter. Above it, its fixed form of an
// integer is the exact value rather than the shortest digits padded with zeros, so the layout
// is done here; from 1e22 up the exponent form is always the shorter one, and std::to_chars
// picks it too. Scientific texts
// are at most "-d.dddddddddddddddde-308" long and the plain form the layout picks is never
// longer, so one buffer serves both.
template <typename Float>
std::size_t writeShortestOf(Float value, char* out) noexcept {
    if (!std::isfinite(value))
        return writeSpecial(static_cast<double>(value), out);
    char* const end = out + kMaxShortestLength;
    const Float magnitude = std::fabs(value);
    constexpr Float exactIntegers = static_cast<Float>(std::uint64_t(1) << std::numeric_limits<Float>::digits);
    if (magnitude < exactIntegers || magnitude >= static_cast<Float>(1e22))
        return static_cast<std::size_t>(std::to_chars(out, end, value).ptr - out);
    const auto length =
        static_cast<std::size_t>(std::to_chars(out, end, value, std::chars_format::scientific).ptr - out);
    return layoutShortest(out, length);
}

}  // namespace

std::size_t writeShortest(double value, char* out) noexcept {
    return writeShortestOf(value, out);
}

void appendShortest(std::string& out, double value) {
    char buffer[kMaxShortestLength];
    out.append(buffer, writeShortest(value, buffer));
}

std::string formatDouble(double value, int decimals) {
    if (decimals < 0 || !std::isfinite(value)) {
        char buffer[kMaxShortestLength];
        return std::string(buffer, writeShortest(value, buffer));
    }
    // Fixed notation of any length: the integer part has at most 309 digits.
    const int exact = decimals < kMaxSignificantDecimals ? decimals : kMaxSignificantDecimals;
    std::string text(static_cast<std::size_t>(exact) + 320, '\0');
    auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, exact);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    text.append(static_cast<std::size_t>(decimals - exact), '0');
    return text;
}

std::string formatFloatShortest(float value) {
    char buffer[kMaxShortestLength];
    return std::string(buffer, writeShortestOf(value, buffer));
}

std::string formatDoubleTrimmed(double value, int decimals) {
    std::string text = formatDouble(value, decimals < 0 ? 6 : decimals);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    if (text == "-0")
        text = "0";
    return text;
}

std::string withThousandsSeparator(std::int64_t value, char32_t separator) {
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const std::size_t count = static_cast<std::size_t>(end - digits);

    std::string sep;
    unicode::appendUTF8(sep, separator);

    std::string text;
    if (value < 0)
        text.push_back('-');
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0)
            text += sep;
        text.push_back(digits[i]);
    }
    return text;
}

std::string formatByteSize(std::uint64_t bytes) {
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    static constexpr const char* units[] = {"KB", "MB", "GB", "TB"};
    double x = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (x >= 1024.0 && unit + 1 < std::size(units)) {
        x /= 1024.0;
        ++unit;
    }
    return formatDoubleTrimmed(x, x < 10.0 ? 2 : 1) + " " + units[unit];
}

double scanDouble(std::string_view text, std::size_t& consumed) noexcept {
    consumed = 0;
    std::size_t i = 0;
    while (i < text.size() && unicode::isAsciiWhitespace(text[i]))
        ++i;
    const std::size_t numberStart = i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] == '+' || text[i] == '-')
        return 0.0;
    const bool hexadecimal = text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X');
    if (!hexadecimal) {
        double value = 0.0;
        auto result = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
        if (result.ec == std::errc()) {
            consumed = static_cast<std::size_t>(result.ptr - text.data());
            return negative ? -value : value;
        }
        if (result.ec == std::errc::invalid_argument)
            return 0.0;
        // Out of range: strtod's answer (infinity or the rounded tiny value) below.
    }
    // strtod needs a terminated text; numbers longer than this buffer are read from a copy.
    char local[128];
    std::string copy;
    const std::size_t length = text.size() - numberStart;
    const char* start;
    if (length < sizeof local) {
        std::memcpy(local, text.data() + numberStart, length);
        local[length] = '\0';
        start = local;
    } else {
        copy.assign(text.substr(numberStart));
        start = copy.c_str();
    }
    char* end = nullptr;
    const double value = strtod_l(start, &end, cLocale());
    if (end == start)
        return 0.0;
    consumed = numberStart + static_cast<std::size_t>(end - start);
    return value;
}

std::optional<double> parseDouble(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    std::size_t consumed = 0;
    const double value = scanDouble(text.substr(i), consumed);
    if (consumed == 0)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInt(std::string_view text, int base) noexcept {
    if (base < 2 || base > 36)
        return std::nullopt;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    std::uint64_t magnitude = 0;
    std::size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            digit = c - 'A' + 10;
        else
            break;
        if (digit >= base)
            break;
        const auto b = static_cast<std::uint64_t>(base);
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(digit)) / b)
            return std::nullopt;
        magnitude = magnitude * b + static_cast<std::uint64_t>(digit);
    }
    if (digits == 0)
        return std::nullopt;
    constexpr std::uint64_t limit = std::uint64_t(1) << 63;
    if (negative) {
        if (magnitude > limit)
            return std::nullopt;
        return static_cast<std::int64_t>(0 - magnitude);
    }
    if (magnitude >= limit)
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace morvel::numfmt
