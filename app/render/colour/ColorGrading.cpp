#include "app/render/colour/ColorGrading.h"

#include <cmath>
#include <numbers>

#include "app/render/EffectParams.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

using morvel::toFloatSaturating;

float clampUnitF(float x) noexcept {
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

std::array<float, 3> tintFrom(double amount, double hue) noexcept {
    if (!(amount > 0))
        return {0, 0, 0};
    const float s = toFloatSaturating(amount / 100) * 0.3f;
    const auto direction = hueDirection(hue);
    return {s * direction[0], s * direction[1], s * direction[2]};
}

}  // namespace

VovaravValues vovaravValues(const Effect& effect, std::int64_t frame) {
    double p[21] = {0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 210, 0, 40, 0, 30, 0, 20, 0, 0, 0};
    for (std::size_t i = 0; i < 21 && i < effect.params.size(); ++i)
        p[i] = effect.params[i].at(frame);

    VovaravValues v;
    v.exposure = p[0];
    v.contrast = p[1] / 100;
    v.highlights = p[2] / 100;
    v.shadows = p[3] / 100;
    v.temperature = p[4] / 100;
    v.tint = p[5] / 100;
    v.saturation = p[6] / 100;
    v.vibrance = p[7] / 100;
    v.whites = p[8] / 100;
    v.blacks = p[9] / 100;
    v.faded = p[10] / 100;
    v.shadowTint = tintFrom(p[12], p[11]);
    v.highlightTint = tintFrom(p[14], p[13]);
    v.hslHue = toFloatSaturating(p[15]);
    v.hslRange = toFloatSaturating(p[16]);
    v.hslSoftness = toFloatSaturating(p[17]);
    v.hslHueShift = toFloatSaturating(p[18]);
    v.hslSaturation = toFloatSaturating(p[19] / 100);
    v.hslLuminance = toFloatSaturating(p[20] / 100);
    const double t = v.temperature, n = v.tint;
    v.gain = {toFloatSaturating(1 + 0.25 * t + 0.05 * n), toFloatSaturating(1 - 0.2 * n),
              toFloatSaturating(1 - 0.25 * t + 0.05 * n)};
    return v;
}

bool colourStageActive(const VovaravValues& v) noexcept {
    for (int c = 0; c < 3; ++c)
        if (v.shadowTint[c] != 0 || v.highlightTint[c] != 0)
            return true;
    return v.hslRange > 0 && (v.hslHueShift != 0 || v.hslSaturation != 0 || v.hslLuminance != 0);
}

void vovaravColourStage(const VovaravValues& v, float& r, float& g, float& b) noexcept {
    const bool toning = v.shadowTint[0] != 0 || v.shadowTint[1] != 0 || v.shadowTint[2] != 0 ||
                        v.highlightTint[0] != 0 || v.highlightTint[1] != 0 || v.highlightTint[2] != 0;
    if (toning) {
        const float l = clampUnitF(0.2126f * r + 0.7152f * g + 0.0722f * b);
        const float shadow = (1 - l) * (1 - l), highlight = l * l;
        r += v.shadowTint[0] * shadow + v.highlightTint[0] * highlight;
        g += v.shadowTint[1] * shadow + v.highlightTint[1] * highlight;
        b += v.shadowTint[2] * shadow + v.highlightTint[2] * highlight;
    }
    if (!(v.hslRange > 0) || (v.hslHueShift == 0 && v.hslSaturation == 0 && v.hslLuminance == 0))
        return;

    const float cr = clampUnitF(r), cg = clampUnitF(g), cb = clampUnitF(b);
    const float mx = std::max(cr, std::max(cg, cb)), mn = std::min(cr, std::min(cg, cb));
    const float chroma = mx - mn;
    const float sat = mx > 1e-6f ? chroma / mx : 0.0f;
    float hue = 0;
    if (chroma >= 1e-6f) {
        if (cr == mx)
            hue = 60 * std::fmod((cg - cb) / chroma + 6, 6.0f);
        else if (cg == mx)
            hue = 60 * ((cb - cr) / chroma + 2);
        else
            hue = 60 * ((cr - cg) / chroma + 4);
    }
    float d = std::fabs(hue - v.hslHue);
    d = std::min(d, 360 - d);
    float w = 0;
    if (d <= v.hslRange)
        w = 1;
    else if (v.hslSoftness > 0)
        w = clampUnitF(1 - (d - v.hslRange) / v.hslSoftness);
    w *= clampUnitF((sat - 0.04f) / 0.12f);
    if (!(w > 0)) {
        r = cr, g = cg, b = cb;
        return;
    }
    const float h2 = std::fmod(std::fmod(hue + v.hslHueShift * w, 360.0f) + 360, 360.0f);
    const float v2 = clampUnitF(mx * (1 + v.hslLuminance * 0.6f * w));
    const float s2 = clampUnitF(sat * (1 + v.hslSaturation * w));
    const float c2 = s2 * v2, h = h2 / 60;
    const float x = c2 * (1 - std::fabs(std::fmod(h, 2.0f) - 1)), m = v2 - c2;
    // A NaN hue (from a non-finite shift) falls to the last sector rather than an undefined cast.
    switch (h >= 0 && h < 6 ? int(h) : 5) {
        case 0:
            r = c2, g = x, b = 0;
            break;
        case 1:
            r = x, g = c2, b = 0;
            break;
        case 2:
            r = 0, g = c2, b = x;
            break;
        case 3:
            r = 0, g = x, b = c2;
            break;
        case 4:
            r = x, g = 0, b = c2;
            break;
        default:
            r = c2, g = 0, b = x;
            break;
    }
    r += m, g += m, b += m;
}

WheelOffsets wheelOffsets(const Effect& effect, std::int64_t frame) {
    WheelOffsets offsets{};
    for (std::size_t wheel = 0; wheel < 3; ++wheel) {
        const double hue = paramAt(effect, wheel * 3, frame);
        const double amount = paramAt(effect, wheel * 3 + 1, frame);
        const double level = paramAt(effect, wheel * 3 + 2, frame);
        const auto direction = hueDirection(hue);
        for (std::size_t c = 0; c < 3; ++c)
            offsets[wheel * 3 + c] = toFloatSaturating(level / 100 * 0.25 + amount / 100 * 0.25 * direction[c]);
    }
    return offsets;
}

std::array<float, 3> hueDirection(double degrees) noexcept {
    constexpr double pi = std::numbers::pi;
    const double h = degrees * pi / 180;
    return {toFloatSaturating(2.0 / 3.0 * std::cos(h)), toFloatSaturating(2.0 / 3.0 * std::cos(h - 2 * pi / 3)),
            toFloatSaturating(2.0 / 3.0 * std::cos(h - 4 * pi / 3))};
}

}  // namespace ardel
