/*
 * Scans sign, digits, fraction and exponent by hand with one advancing index, then converts only
 * the copied prefix.
 */
#include "app/ui/TypedNumber.h"

#include <cmath>
#include <string>

#include "framework/core/NumberFormat.h"

namespace ardel {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<double> readTypedNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // The accepted prefix, copied with "." for a comma, so that only decimal text reaches the
    // C-locale reader (which alone would take "inf" and hexadecimal).
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        number += text[i++];
    std::size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++digits)
        number += text[i];
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        number += '.';
        for (++i; i < text.size() && isDigit(text[i]); ++i, ++digits)
            number += text[i];
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "-" and "." do
    // not.
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // Looks ahead with j, so the exponent is copied only once a digit is found: "2e-3" gives
        // 0.002, but "2em" stays 2.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && isDigit(text[j])) {
            number.append(text.substr(i, j - i));
            for (; j < text.size() && isDigit(text[j]); ++j)
                number += text[j];
        }
    }
    std::size_t consumed = 0;
    const double value = morvel::numfmt::scanDouble(number, consumed);
    // An overflowing exponent passes the scan above and is refused here as not finite.
    if (consumed != number.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace ardel
