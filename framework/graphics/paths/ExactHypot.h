#pragma once
// std::hypot for floats without the library call: for finite arguments glibc's hypotf is the
// double-precision square root of the exact double sum of squares, rounded once to float, so
// this gives the same bits; non-finite arguments go to the library for its special cases.
#include <cmath>

namespace morvel::detail {

inline float exactHypot(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) [[unlikely]]
        return std::hypot(x, y);
    const double dx = x, dy = y;
    return float(std::sqrt(dx * dx + dy * dy));
}

}  // namespace morvel::detail
