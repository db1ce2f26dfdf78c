#pragma once
// Numbers the user types into fields, read the same way everywhere and in every locale.
#include <optional>
#include <string_view>

namespace ardel {

// The number at the start of the text: leading blanks, an optional sign, digits with at most
// one decimal point or comma ("29,97" is 29.97), then an optional exponent; whatever follows
// is ignored ("7 px" is 7, "0x10" is 0). No number for text that does not start with one,
// for "nan" and "inf", and for a value beyond the range of a double ("1e400"); a value too
// small for it reads as 0.
std::optional<double> readTypedNumber(std::string_view text);

}  // namespace ardel
