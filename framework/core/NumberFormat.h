#pragma once
// The number texts of the system, locale-free: "." is always the decimal point and nothing is
// grouped unless asked for, whatever the C library's locale is set to. Pure and thread-safe.
//
// Shortest form of a finite double: the fewest significant digits that read back to the same
// value, written plain (123456, 0.001) or in exponent form (1e+05, 1.5e-07, two exponent digits
// at least), whichever is shorter, plain on a tie. NaN is "nan", the infinities "inf", "-inf".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvel::numfmt {

// Room for any shortest form ("-2.2250738585072014e-308" is 24 characters).
inline constexpr std::size_t kMaxShortestLength = 32;

// decimals < 0: the shortest form; else "%.*f" (correctly rounded, any length, "-0.00" kept).
std::string formatDouble(double value, int decimals);
// The shortest form of a float (at most 9 significant digits).
std::string formatFloatShortest(float value);
// formatDouble (6 decimals when negative), then trailing zeros and point dropped; "-0" is "0".
std::string formatDoubleTrimmed(double value, int decimals);
// Appends the shortest form of value (no allocation beyond the string's growth).
void appendShortest(std::string& out, double value);
// Writes the shortest form into out (at least kMaxShortestLength bytes); returns its length.
std::size_t writeShortest(double value, char* out) noexcept;

// Digits of the magnitude with the separator between groups of three, "-" for negatives.
std::string withThousandsSeparator(std::int64_t value, char32_t separator);
// "512 bytes", "1.5 KB", "10 MB", "2.25 GB" (powers of 1024, up to TB).
std::string formatByteSize(std::uint64_t bytes);

// strtod in the C locale: leading whitespace, sign, decimal or hexadecimal floating point,
// inf, infinity, nan in any case. Sets consumed to the bytes read (0 and returns 0.0 without
// a number). Overflow gives +-inf, underflow the correctly rounded tiny value or +-0.
double scanDouble(std::string_view text, std::size_t& consumed) noexcept;
// Skips spaces and tabs and one "+", then scanDouble; no value without a number.
std::optional<double> parseDouble(std::string_view text) noexcept;
// Skips spaces and tabs, one "+" or "-", reads digits of base 2..36 (no prefix); no value
// without digits or outside the signed 64-bit range.
std::optional<std::int64_t> parseInt(std::string_view text, int base = 10) noexcept;

}  // namespace morvel::numfmt
