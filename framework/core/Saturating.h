#pragma once
// Saturating and rounding arithmetic, the one home of these helpers. Values that may come from
// outside (files, SVG data, MCP arguments, huge coordinates, NaN) go through them: a plain cast
// of an out-of-range floating value, or a signed overflow, is undefined behaviour, so each
// function clamps first and says what NaN gives.
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace morvel {

// v truncated towards zero and clamped to [lo, hi]; NaN gives lo.
constexpr int clampToInt(double v, int lo = INT_MIN, int hi = INT_MAX) noexcept {
    if (!(v > double(lo)))
        return lo;
    if (!(v < double(hi)))
        return hi;
    return int(v);
}

// v held within the finite doubles: an infinity becomes the largest double of its sign, NaN stays.
constexpr double clampToFinite(double v) noexcept {
    constexpr double limit = std::numeric_limits<double>::max();
    return v > limit ? limit : v < -limit ? -limit : v;
}

// v rounded to single precision; magnitudes beyond float's range become ±infinity, NaN stays.
constexpr float toFloatSaturating(double v) noexcept {
    constexpr double limit = double(std::numeric_limits<float>::max());
    if (v > limit)
        return std::numeric_limits<float>::infinity();
    if (v < -limit)
        return -std::numeric_limits<float>::infinity();
    return float(v);
}

// A floating value going to an integer type truncates and saturates (NaN gives 0); every other
// conversion is the plain one.
template <typename To, typename From>
constexpr To convertSaturating(From v) noexcept {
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

// floor(v) held at the ends of the 64-bit range; NaN gives 0.
inline std::int64_t floorToInt64(double v) noexcept {
    if (std::isnan(v))
        return 0;
    const double floored = std::floor(v);
    // 2^63 is the first double past the range; -2^63 is in it.
    if (floored >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (floored <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(floored);
}

// round(v) (halves away from zero) held at the ends of the 64-bit range; NaN gives 0.
inline std::int64_t roundToInt64(double v) noexcept {
    if (std::isnan(v))
        return 0;
    const double rounded = std::round(v);
    if (rounded >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (rounded <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(rounded);
}

// floor(v) clamped to ±2^62, so that the sum of two such values cannot overflow; NaN gives 0.
// For coordinates that are added to offsets afterwards.
inline std::int64_t floorToInt64WithHeadroom(double v) noexcept {
    constexpr double limit = 4611686018427387904.0;
    if (!(v == v))
        return 0;
    if (v <= -limit)
        return -(std::int64_t(1) << 62);
    if (v >= limit)
        return std::int64_t(1) << 62;
    return std::int64_t(std::floor(v));
}

// a + b held at the ends of the 64-bit range instead of overflowing.
constexpr std::int64_t addSaturated(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// a − b held at the ends of the 64-bit range instead of overflowing.
constexpr std::int64_t subtractSaturated(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return difference;
}

// a × b, or the largest value when the product does not fit.
constexpr std::uint64_t multiplySaturated(std::uint64_t a, std::uint64_t b) noexcept {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

}  // namespace morvel
