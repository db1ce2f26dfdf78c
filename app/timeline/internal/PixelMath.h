#pragma once
// Conversions from the panel's doubles to whole frames and pixels. Saturating, with NaN as 0,
// so that no zoom, scroll or file at the model's limits makes an out-of-range conversion.
#include <cmath>
#include <cstdint>

namespace ardel::timeline {

inline constexpr double kFrameLimit = 4.0e18;  // inside the 64-bit range
inline constexpr double kPixelLimit = 1.0e8;   // far outside any window, inside float and int

inline double clampFinite(double v, double limit) {
    if (!(v == v))
        return 0.0;
    return v < -limit ? -limit : v > limit ? limit : v;
}

// Nearest whole frame, halves away from zero.
inline std::int64_t roundFrame(double f) {
    return std::int64_t(std::round(clampFinite(f, kFrameLimit)));
}
inline std::int64_t floorFrame(double f) {
    return std::int64_t(std::floor(clampFinite(f, kFrameLimit)));
}
inline std::int64_t ceilFrame(double f) {
    return std::int64_t(std::ceil(clampFinite(f, kFrameLimit)));
}
// A position narrowed to a float pixel.
inline float pixel(double x) {
    return float(clampFinite(x, kPixelLimit));
}
inline int nearestPixel(double x) {
    return int(std::round(clampFinite(x, kPixelLimit)));
}

}  // namespace ardel::timeline
