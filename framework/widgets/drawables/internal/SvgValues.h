#pragma once
// The SVG reader's value grammar: number lists, lengths, colours and transform lists, read
// without the C library's locale (a decimal comma never splits "0.5") and with ASCII white
// space only. Pure functions over outside text: any bytes give a value, never a failure.
#include <string_view>
#include <vector>

#include "framework/graphics/colour/Colour.h"
#include "framework/graphics/geometry/AffineTransform.h"

namespace morvel::svg {

// A number longer than this is read as its first this-many characters (no real document
// writes one; a bound keeps each read cheap).
inline constexpr std::size_t kMaxNumberLength = 127;

// Every number in the text as strtof reads one (sign, decimals, exponent, hexadecimal, inf,
// nan), white space and commas skipped, any other unreadable character skipped alone:
// "10px,20" gives 10 and 20, "1e2" gives 100.
std::vector<float> numbers(std::string_view text);
// The first of those numbers, or the default when there is none.
float length(std::string_view text, float defaultValue);
// The text without leading and trailing ASCII white space.
std::string_view trim(std::string_view text);

// "rgb(...)"/"rgba(...)" (percentages, an optional alpha), "#rgb", "#rrggbb", "#rrggbbaa"
// and the CSS names with "transparent"; opaque black for an rgb form without both
// parentheses or three values, transparent black for anything else unknown.
Colour parseColour(std::string_view text);
// A list of matrix, translate, scale, rotate, skewX and skewY, applied right to left to a
// point, as SVG reads it; an unknown command or one with too few numbers does nothing.
AffineTransform parseTransform(std::string_view text);

}  // namespace morvel::svg
