#pragma once
// Conversions of values that may come from outside (hostile SVG data, huge coordinates,
// infinite radii, NaN). A plain cast of an out-of-range floating value is undefined
// behaviour, so every such conversion clamps in floating point first.
#include <climits>
#include <limits>
#include <type_traits>

namespace morvel::detail {

// v truncated towards zero and clamped to [lo, hi]; NaN gives lo.
constexpr int clampToInt(double v, int lo = INT_MIN, int hi = INT_MAX) {
    if (!(v > double(lo)))
        return lo;
    if (!(v < double(hi)))
        return hi;
    return int(v);
}

// v rounded to single precision; magnitudes beyond float's range become ±infinity, NaN stays.
constexpr float toFloatSaturating(double v) {
    constexpr double limit = double(std::numeric_limits<float>::max());
    if (v > limit)
        return std::numeric_limits<float>::infinity();
    if (v < -limit)
        return -std::numeric_limits<float>::infinity();
    return float(v);
}

// A numeric conversion that saturates (NaN to 0) when a floating value goes to an integer
// type, and is a plain conversion otherwise.
template <typename To, typename From>
constexpr To convertSaturating(From v) {
    if constexpr (std::is_integral_v<To> && std::is_floating_point_v<From>) {
        if (!(v == v))
            return To(0);
        if (double(v) <= double(std::numeric_limits<To>::lowest()))
            return std::numeric_limits<To>::lowest();
        if (double(v) >= double(std::numeric_limits<To>::max()))
            return std::numeric_limits<To>::max();
        return To(v);
    } else {
        return To(v);
    }
}

}  // namespace morvel::detail
