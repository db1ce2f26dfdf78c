#pragma once
// The colour mathematics of "Dadaduz Ozare" and "Color Wheels", stated once for both renderers:
// the effect's parameters at a frame as normalised values, the per-channel tone function, the
// colour stage (split toning and one HSL secondary), the wheel offsets and the hue direction.
// Values are straight (un-premultiplied) components in 0 .. 1. Pure functions, any thread.
#include <array>
#include <cstdint>

#include "app/model/values/Effect.h"

namespace ardel {

struct VovaravValues {
    double exposure = 0;  // stops
    double contrast = 0;  // the tone amounts, parameter / 100
    double highlights = 0;
    double shadows = 0;
    double temperature = 0;
    double tint = 0;
    double saturation = 1;  // 1 leaves the colour unchanged
    double vibrance = 0;
    double whites = 0;
    double blacks = 0;
    double faded = 0;
    std::array<float, 3> shadowTint{0, 0, 0};     // added to the shadows
    std::array<float, 3> highlightTint{0, 0, 0};  // added to the highlights
    float hslHue = 30;                            // centre of the selected hue band, degrees
    float hslRange = 0;                           // half-width of the fully selected band, degrees
    float hslSoftness = 20;                       // soft edge beyond the band, degrees
    float hslHueShift = 0;                        // degrees
    float hslSaturation = 0;                      // parameter / 100
    float hslLuminance = 0;                       // parameter / 100
    std::array<float, 3> gain{1, 1, 1};           // white-balance multipliers
};

// The "Dadaduz Ozare" effect's parameters at a clip-relative frame, normalised; parameters the
// effect does not hold read as neutral.
VovaravValues vovaravValues(const Effect& effect, std::int64_t frame);

namespace detail {
// x limited to 0 .. 1; NaN gives 0.
constexpr double clampUnit(double x) noexcept {
    return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0;
}
}  // namespace detail

// One channel, after exposure and white balance, through contrast, shadows, highlights,
// whites, blacks and faded film; the identity on 0 .. 1 when every tone amount is 0.
inline double vovaravTone(double x, const VovaravValues& v) noexcept {
    using detail::clampUnit;
    x = 0.5 + (x - 0.5) * (1.0 + v.contrast);
    if (v.shadows != 0) {
        const double w = clampUnit(1.0 - 2.0 * x);
        x = x + v.shadows * 0.35 * w * w;
    }
    if (v.highlights != 0) {
        const double w = clampUnit(2.0 * x - 1.0);
        x = x + v.highlights * 0.35 * w * w;
    }
    x = clampUnit(x);
    if (v.whites != 0)
        x = x + v.whites * 0.25 * x * x * (1.0 - 0.5 * x);
    if (v.blacks != 0) {
        const double u = 1.0 - x;
        x = x + v.blacks * 0.2 * u * u * u;
    }
    if (v.faded > 0)
        x = v.faded * 0.14 + x * (1.0 - v.faded * 0.24);
    return clampUnit(x);
}

// Whether vovaravColourStage would change anything: a tint component is not 0, or the HSL
// secondary has a range and something to do.
bool colourStageActive(const VovaravValues& v) noexcept;

// Split toning, then the HSL secondary, on one pixel in place (no final clamp).
void vovaravColourStage(const VovaravValues& v, float& r, float& g, float& b) noexcept;

// Red, green and blue offsets of the shadows, midtones and highlights wheels, in that order.
using WheelOffsets = std::array<float, 9>;

// The "Color Wheels" effect's offsets at a clip-relative frame (missing parameters read as
// their defaults).
WheelOffsets wheelOffsets(const Effect& effect, std::int64_t frame);

// The unit push towards a hue: (2/3)·cos(h − c·2π/3) for red, green, blue; sums to 0.
std::array<float, 3> hueDirection(double degrees) noexcept;

}  // namespace ardel
